// The plcsim program as a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_client.h"
#include "plcsim/simulator_process.h"
#include "testsupport/wait.h"

namespace plcsim {
namespace {

using plcsim_test::LineClient;
using plcsim_test::open_serial;

// The child gets a pseudo-terminal, a TCP port chosen by the system (port 0, read back with
// tcp_port), a status with model 0x44, and a fault that refuses RD commands with error 61. So the
// refused reply starts "%01!61" and the RT reply starts "%01$RT44".
TEST(SimulatorProcess, RunsTheProgramWithFaultsAndReadsItsLog) {
  auto sim = SimulatorProcess::start({"--pty", "--tcp", "127.0.0.1:0", "--status", "model=0x44",
                                      "--fault", "error=61 command=RD"});
  ASSERT_TRUE(sim.ok()) << sim.error().message;
  ASSERT_FALSE(sim->pty_path().empty());
  ASSERT_NE(sim->tcp_port(), 0);

  LineClient serial(open_serial(sim->pty_path()));
  auto refused = serial.ask("%01#RDD0000000000");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->substr(0, 6), "%01!61");
  auto status = serial.ask("%01#RT");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->substr(0, 8), "%01$RT44");
  LineClient tcp(plcsim_test::connect_tcp(sim->tcp_port()));
  EXPECT_TRUE(tcp.ask("%01#RDD0000000000"));

  auto log = sim->frame_log();
  ASSERT_TRUE(log.ok()) << log.error().message;
  // There are six entries, a received and a sent one for each of the three asks. Entries 0 to 3
  // are the serial RD and RT. Entry 4 is the RD that came over TCP, so its channel differs from
  // entry 0's.
  ASSERT_EQ(log->size(), 6u);
  EXPECT_EQ((*log)[0].text, plcsim_test::pc_frame("%01#RDD0000000000"));
  EXPECT_NE((*log)[0].note.find("error"), std::string::npos);
  EXPECT_EQ((*log)[1].direction, Direction::sent);
  EXPECT_EQ((*log)[1].text, *refused);
  EXPECT_NE((*log)[4].channel, (*log)[0].channel);

  sim->stop();
  EXPECT_FALSE(sim->process().alive());
  // The frame log is still read from the simulator object after the child has ended.
  EXPECT_TRUE(sim->frame_log().ok()) << "the log stays readable after the stop";
}

TEST(SimulatorProcess, CountsAWordUpOnceASecond) {
  auto sim = SimulatorProcess::start({"--pty", "--count", "DT7"});
  ASSERT_TRUE(sim.ok()) << sim.error().message;
  LineClient serial(open_serial(sim->pty_path()));
  // DT7 of station 1, as its reply's four hexadecimal digits (low byte first).
  auto read = [&]() -> std::string {
    auto reply = serial.ask("%01#RDD0000700007");
    // "%01$RD" takes six characters and the word's four hex digits follow. A missing or short
    // reply gives an empty string, which the size check then rejects.
    return reply && reply->size() >= 10 ? reply->substr(6, 4) : std::string();
  };
  std::vector<std::string> seen = {read()};
  ASSERT_EQ(seen[0].size(), 4u);
  const bool counted = testsupport::eventually(
      [&] {
        const std::string now = read();
        if (now != seen.back()) seen.push_back(now);
        return seen.size() >= 3;
      },
      10000);
  EXPECT_TRUE(counted) << ::testing::PrintToString(seen);
  // It goes up ("0100", 1, after "0000", 0); a busy machine may look less
  // often than once a second.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    // The low byte comes first, so "0100" is reordered to "0001", which is 1.
    auto value = [](const std::string& hex) { return std::stoi(hex.substr(2, 2) + hex.substr(0, 2), nullptr, 16); };
    EXPECT_GT(value(seen[i]), value(seen[i - 1]));
  }
}

TEST(SimulatorProcess, ReportsAChildThatCannotStart) {
  // The child cannot come up with this TCP address, and start's error says it ended rather than
  // reporting success.
  auto bad = SimulatorProcess::start({"--tcp", "nowhere"});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("ended"), std::string::npos) << bad.error().message;
}

}  // namespace
}  // namespace plcsim
