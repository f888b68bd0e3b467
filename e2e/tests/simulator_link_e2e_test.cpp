// The simulator link from a private installation: the core library starts
// the bundled simulator in a slot, passes it texts and answers, refuses a
// busy slot, takes slot 0 as slot 1, and starts a simulator again in the
// slot of one that was killed.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plclink/codes.h"
#include "plclink/simulator_link.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;

// The simulators this installation runs: the processes whose program is
// its plcsim (the library keeps no handle of them).
std::vector<int> simulators_of(const std::filesystem::path& program) {
  std::vector<int> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first == program.string() && platform::process_alive(std::stoi(name))) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

class SimulatorLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("install");
    e2e::install_privately(dir_, "[SOFTNAME]\r\n");
  }
  void TearDown() override {
    for (int pid : simulators_of(program())) ::kill(pid, SIGKILL);
    EXPECT_TRUE(testsupport::eventually([&] { return simulators_of(program()).empty(); }));
  }
  std::filesystem::path program() const { return dir_ / "plcsim"; }

  static std::uint32_t window_of(int slot) {
    std::int32_t window = 0;
    QorGetdataForSmldata(static_cast<std::int16_t>(slot), &window, nullptr, nullptr, nullptr);
    return static_cast<std::uint32_t>(window);
  }

  std::filesystem::path dir_;
};

TEST_F(SimulatorLinkTest, StartsPassesTextsAndRestartsAKilledOne) {
  // Slot 0 is slot 1: the event, the -N option and the record are slot 1's.
  ASSERT_EQ(QorExecutePLCSml(0, 1, 0x52, 0x200), 0);
  ASSERT_NE(window_of(1), 0u);
  std::int32_t first = 0, second = 0;
  QorGetdataForSmldata(0, nullptr, &first, &second, nullptr);
  EXPECT_EQ(first, 0x52);
  EXPECT_EQ(second, 0x200);
  char name[40] = "untouched";
  QorGetPLCname(first, second, name);
  EXPECT_STREQ(name, "SIM-32K EXT") << "from the models file beside the simulator";

  char answer[kSlotTextSize] = {};
  std::uint16_t length = 0;
  ASSERT_EQ(QorSendToPLCSml(1, "%01#RT", nullptr, answer, nullptr, &length), 0);
  const std::string text(answer);
  EXPECT_EQ(text.substr(0, 8), "%01$RT52") << "the model it was started as";
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(text.back(), '\r');

  EXPECT_EQ(QorExecutePLCSml(1, 0, 0x40, 0x100), kErrSimulatorSlotBusy);
  EXPECT_EQ(simulators_of(program()).size(), 1u) << "nothing started for a busy slot";

  const std::string too_long(kSlotTextSize, 'x');
  EXPECT_EQ(QorSendToPLCSml(1, too_long.c_str(), nullptr, answer, nullptr, &length),
            kErrBadArgument);
  EXPECT_EQ(QorSendToPLCSml(100, "%01#RT", nullptr, answer, nullptr, &length), kErrBadArgument);
  EXPECT_EQ(QorSendToPLCSml(2, "%01#RT", nullptr, answer, nullptr, &length), kErrSimulatorAbsent);

  // A killed simulator leaves its window in the slot: the slot counts as
  // free, and a new one starts there.
  const auto pids = simulators_of(program());
  ASSERT_EQ(pids.size(), 1u);
  ::kill(pids[0], SIGKILL);
  ASSERT_TRUE(testsupport::eventually([&] { return !platform::process_alive(pids[0]); }));
  EXPECT_EQ(QorSendToPLCSml(1, "%01#RT", nullptr, answer, nullptr, &length), kErrSimulatorAbsent);
  ASSERT_EQ(QorExecutePLCSml(1, 0, 0x40, 0x100), 0);
  ASSERT_EQ(QorSendToPLCSml(1, "%01#RT", nullptr, answer, nullptr, &length), 0);
  EXPECT_EQ(std::string(answer).substr(0, 8), "%01$RT40");
}

TEST_F(SimulatorLinkTest, AnEndedSimulatorGivesItsSlotBack) {
  ASSERT_EQ(QorExecutePLCSml(3, 0, 0x40, 0x100), 0);
  const std::uint32_t window = window_of(3);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(platform::send_message(window, platform::kMsgClose, 0, 0, 5000).ok());
  ASSERT_TRUE(testsupport::eventually([&] { return simulators_of(program()).empty(); }));
  EXPECT_EQ(window_of(3), 0u);
  EXPECT_EQ(QorExecutePLCSml(3, 0, 0x70, 0x300), 0);
}

}  // namespace
