// A caller's task on a modem port: the manager program dials the
// simulator's AT modem on a pseudo-terminal, frames go over the call, the
// close hangs up; an incoming call's caller number; the modem bits of
// tasks in three processes that share the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/endpoint.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/modem.h"
#include "plclink/task_lifecycle.h"
#include "plccmd/word_commands.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;

// "E2E" dials DIALNO of COM1's modem at its start. The modem answers in
// words; its escape needs a fifth of a second of quiet around it.
const char* const kModemSettings =
    "[SOFTNAME]\r\nE2E=501\r\n"
    "[MODEM1]\r\nDIALNO=0123\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=10\r\nATEND=ATS0=0\r\n"
    "PLCOUT=3\r\nMODEMOUT=30\r\nRTSCTL=0\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n";

constexpr int kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr int kAnsweringTool = 16;

plcsim::SimulatorOptions modem_on_pty() {
  plcsim::SimulatorOptions options;
  options.pty = true;
  options.modem = true;
  return options;
}

class ModemEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    e2e::install_privately(testsupport::make_temp_dir("install"), kModemSettings);
    ASSERT_TRUE(sim_.start().ok());
    e2e::point_com_port(1, sim_.pty_path());
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
  }

  // A task of "E2E" that does not dial at its start.
  int start_without_dial(OpenRecord& record, int tool_code = 10) {
    record.tool_code = static_cast<std::int16_t>(tool_code);
    if (const int read = QorFileOpen(&record, "E2E"); read != 0) return read;
    record.port_kind = kPortModemNoDial;
    return QorStart(window_->id(), &record);
  }

  std::vector<std::string> modem_heard() {
    std::vector<std::string> heard;
    for (const auto& e : sim_.frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) == 0) heard.push_back(e.text);
    }
    return heard;
  }

  plcsim::Simulator sim_{modem_on_pty()};
  std::unique_ptr<platform::LivenessToken> window_;
};

TEST_F(ModemEndToEndTest, StartDialsFramesGoOverTheCallAndCloseHangsUp) {
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  ASSERT_EQ(+record.port_kind, kPortModem);
  ASSERT_EQ(QorStart(window_->id(), &record), 0);
  EXPECT_TRUE(sim_.modem().call_up());
  EXPECT_EQ(QorAppSetModemflg(&record), record.task_number) << "the task owns the call";
  std::vector<std::string> heard = modem_heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "ATDT0123\r");

  std::array<std::int16_t, 2> written = {0x1234, 0x0BCD};
  ASSERT_EQ(QorWrdWrite(&record, kStation, kDeviceDT, 100, kNoBank, 2, written.data()), 0);
  std::array<std::int16_t, 2> read{};
  ASSERT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 2, read.data()), 0);
  EXPECT_EQ(read, written);
  EXPECT_EQ(sim_.model().word(kStation, plcsim::Area::DT, 101), 0x0BCD);

  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_FALSE(sim_.modem().call_up());
  heard = modem_heard();
  const auto escape = std::find(heard.begin(), heard.end(), "+++");
  ASSERT_NE(escape, heard.end()) << "the modem went back to command mode";
  ASSERT_GE(heard.end() - escape, 3);
  EXPECT_EQ(escape[1], "ATH0\r");
  EXPECT_EQ(escape[2], "ATS0=0\r") << "the hang-up text (ATEND) after it";
}

TEST_F(ModemEndToEndTest, IncomingCallGivesTheCallersNumber) {
  OpenRecord record{};
  ASSERT_EQ(start_without_dial(record, kAnsweringTool), 0);
  EXPECT_FALSE(sim_.modem().call_up());
  ASSERT_TRUE(sim_.modem().ring("ID=0312345678"));
  char number[kIncomingCallSize + 1] = {};
  EXPECT_EQ(QorWP10RecCheck(&record, 1, number), 0);
  EXPECT_EQ(std::string(number), "0312345678          ");
  EXPECT_EQ(QorClose(&record), 0);
}

// Three tasks share the line, two of them in processes of their own: the
// first asks the others to let it go and may drop it once both have.
TEST_F(ModemEndToEndTest, ThreeTasksAgreeOnDroppingTheLine) {
  OpenRecord first{};
  ASSERT_EQ(start_without_dial(first), 0);

  struct Watcher {
    testsupport::Pipe to_parent;
    testsupport::Pipe to_child;
    std::unique_ptr<testsupport::Child> process;
  };
  std::array<Watcher, 2> watchers;
  for (Watcher& w : watchers) {
    w.process = std::make_unique<testsupport::Child>([&]() -> int {
      w.to_parent.close_read();
      w.to_child.close_write();
      auto token = platform::LivenessToken::create();
      if (!token) return 10;
      OpenRecord record{};
      record.tool_code = 10;
      if (QorFileOpen(&record, "E2E") != 0) return 11;
      record.port_kind = kPortModemNoDial;
      if (QorStart(token.value()->id(), &record) != 0) return 12;
      if (QorSetTaskModemFlagChk(&record) != 0) return 13;
      w.to_parent.send('w');  // watching
      if (w.to_child.receive(30000) != 'g') return 14;
      if (QorTaskChkModemOff(&record) != 1) return 15;
      if (QorSetTaskModemFlagOff(&record) != 0) return 16;
      w.to_parent.send('l');  // let go
      if (w.to_child.receive(30000) != 'q') return 17;
      return QorClose(&record) == 0 ? 0 : 18;
    });
    w.to_parent.close_write();
    w.to_child.close_read();
  }
  for (Watcher& w : watchers) ASSERT_EQ(w.to_parent.receive(30000), 'w');

  EXPECT_EQ(QorModemSetTaskModemOff(&first), 0) << "there are watchers to ask";
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 0);
  watchers[0].to_child.send('g');
  ASSERT_EQ(watchers[0].to_parent.receive(30000), 'l');
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 0) << "the third task still holds the line";
  watchers[1].to_child.send('g');
  ASSERT_EQ(watchers[1].to_parent.receive(30000), 'l');
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 1) << "both have let go";
  EXPECT_EQ(QorModemTaskModemFlagClr(&first), 0);

  for (Watcher& w : watchers) w.to_child.send('q');
  for (Watcher& w : watchers) EXPECT_EQ(w.process->wait(30000), 0);
  EXPECT_EQ(QorClose(&first), 0);
}

}  // namespace
