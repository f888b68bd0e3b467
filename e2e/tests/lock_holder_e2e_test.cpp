// The transaction lock of a 9600-baud port between programs, through the
// manager program and the simulator: a holder that is stopped (SIGSTOP)
// while the manager serves its read is found out soon after the manager
// has answered it, and another program's start ends with -10101 rather
// than waiting for as long as the holder's own request could have taken;
// a holder that keeps reading is waited for however long it holds the
// lock. How long the other program waited is printed, never asserted.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "e2e_fixture.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "plcsim/line_time.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using testsupport::Child;
using testsupport::Pipe;

// COM1 at 9600 baud (RATE 3), replies waited for ten seconds: a request
// may take the manager minutes with its tries and re-sends, and its holder
// may stay silent that long while it waits for the answer.
const char* const kSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nRATE=3\r\nTIMEOUT=10\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n"
    "[SLEEP0FF]\r\nSLPTIME=50\r\n";

constexpr int kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr int kWords = 24;
// How long the manager lets a holder that has its answer stay silent, made
// short for the test; long enough that a holder reading all the time is
// never silent for that long, however busy the machine.
constexpr const char* kHolderSilenceMs = "2000";
constexpr std::uint32_t kHolderSilence = 2000;

plcsim::SimulatorOptions paced_line() {
  plcsim::SimulatorOptions options = e2e_test::pty_only();
  options.baud = 9600;
  options.line_time = plcsim::LineTime{};
  return options;
}

class LockHolderTest : public ::testing::Test {
 protected:
  static bool no_manager() {
    return QorGetDataHandle(nullptr)->manager_windows[kManagerComFirst - 1] == 0;
  }
  // The port's manager is this test's own: one that an earlier test in
  // this process left behind ends first.
  void SetUp() override {
    ASSERT_TRUE(testsupport::eventually(no_manager, 30000));
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_HOLDER_SILENCE_MS", kHolderSilenceMs, 1);
    e2e::install_privately(testsupport::make_temp_dir("install"), kSettings, e2e_test::kPlcTable);
    ASSERT_TRUE(sim_.start().ok());
    e2e::point_com_port(1, sim_.pty_path());
  }
  // The port's manager ends once its tasks have gone.
  void TearDown() override {
    EXPECT_TRUE(testsupport::eventually(no_manager, 30000));
    ::unsetenv("PLCSUITE_TEST_MANAGER_HOLDER_SILENCE_MS");
  }

  // A task of "E2E" in this (child) process; 0 or the start's result.
  static int start_task(OpenRecord& record, std::unique_ptr<platform::LivenessToken>& token) {
    auto made = platform::LivenessToken::create();
    if (!made) return -1;
    token = std::move(made.value());
    if (const int read = QorFileOpen(&record, "E2E"); read != 0) return read;
    return QorStart(token->id(), &record);
  }
  static int read_words(OpenRecord& record) {
    std::array<std::int16_t, kWords> words{};
    return QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, kWords, words.data());
  }
  std::size_t reads_received() {
    std::size_t reads = 0;
    for (const plcsim::LogEntry& e : sim_.frame_log().entries(plcsim::Direction::received)) {
      if (e.text.find("#RD") != std::string::npos) ++reads;
    }
    return reads;
  }

  plcsim::Simulator sim_{paced_line()};
};

TEST_F(LockHolderTest, HolderStoppedDuringItsReadIsFoundOutSoonAfterTheAnswer) {
  ASSERT_TRUE(sim_.faults().add_text("delay=3000 command=RD").ok());
  Pipe taken;
  Child holder([&] {
    std::unique_ptr<platform::LivenessToken> token;
    OpenRecord record{};
    if (start_task(record, token) != 0) return 2;
    if (QorInterSetEvent(&record) != 0) return 3;
    taken.send(static_cast<char>(record.task_number));
    read_words(record);  // stopped while the manager serves it
    for (;;) platform::sleep_ms(1000);
  });
  const auto task = taken.receive(60000);
  ASSERT_TRUE(task);
  ASSERT_TRUE(testsupport::eventually([&] { return reads_received() > 0; }, 30000));
  ASSERT_EQ(::kill(holder.pid(), SIGSTOP), 0);

  const std::uint32_t began = platform::tick_count();
  Pipe result;
  Child other([&] {
    std::unique_ptr<platform::LivenessToken> token;
    OpenRecord record{};
    const int started = start_task(record, token);
    result.send(started == kErrLockTimeout ? 't' : started == 0 ? 'y' : 'n');
    return 0;
  });
  // The holder's own request could keep it silent for minutes: the start
  // must end long before that.
  const auto answer = result.receive(120000);
  const std::uint32_t waited = platform::ticks_since(began);
  ASSERT_TRUE(answer) << "the other program's start ends while the holder stays stopped";
  EXPECT_EQ(*answer, 't');
  std::printf("[ figures  ] the other program's start waited %u ms for the stopped holder\n",
              waited);
  EXPECT_EQ(QorMgrGetDataHandle(kManagerComFirst)->lock_owner, *task)
      << "the stopped holder is not robbed of the lock";
  EXPECT_EQ(other.wait(), 0);
  holder.kill();
  holder.wait();
}

TEST_F(LockHolderTest, HolderThatKeepsReadingIsWaitedFor) {
  Pipe taken;
  Pipe busy;
  Pipe release;
  Child holder([&] {
    std::unique_ptr<platform::LivenessToken> token;
    OpenRecord record{};
    if (start_task(record, token) != 0) return 2;
    if (QorInterSetEvent(&record) != 0) return 3;
    taken.send('!');
    const std::uint32_t since = platform::tick_count();
    bool told = false;
    for (;;) {
      if (read_words(record) != 0) return 4;
      if (!told && platform::ticks_since(since) > 3 * kHolderSilence) {
        busy.send('!');  // reading all along for three times its silence
        told = true;
      }
      if (told && release.receive(10)) break;
    }
    QorInterEventSignal(&record);
    return QorClose(&record) == 0 ? 0 : 5;
  });
  ASSERT_EQ(taken.receive(60000), '!');

  Pipe got;
  Child other([&] {
    std::unique_ptr<platform::LivenessToken> token;
    OpenRecord record{};
    const int started = start_task(record, token);
    got.send(started == 0 ? 'y' : 'n');
    return started == 0 && QorClose(&record) == 0 ? 0 : 1;
  });
  ASSERT_EQ(busy.receive(60000), '!');
  EXPECT_FALSE(got.receive(0)) << "the other program waits while the holder reads";
  release.send('.');
  EXPECT_EQ(got.receive(60000), 'y') << "and starts once the lock is given back";
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_EQ(other.wait(), 0);
}

}  // namespace
