// A caller's task on a modem port: the manager program dials the
// simulator's AT modem on a pseudo-terminal, frames go over the call, the
// close hangs up; an incoming call's caller number; the modem bits of
// tasks in three processes that share the line; a call lost while a reply
// is awaited, between two requests or right after it came up, a dial that
// runs out of time, and the call of a program that was killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <span>
#include <string>
#include <string_view>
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
// words; its escape needs half a second of quiet around it (well above the
// manager's pause between the escape characters, even when a loaded machine
// stretches it).
const char* const kModemSettings =
    "[SOFTNAME]\r\nE2E=501\r\n"
    "[MODEM1]\r\nDIALNO=0123\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=25\r\nATEND=ATS0=0\r\n"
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

  // The PLC frames of a command (such as "#RD") that reached the simulator.
  std::vector<std::string> plc_frames(std::string_view command) {
    std::vector<std::string> frames;
    for (const auto& e : sim_.frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) != 0 && e.text.find(command) != std::string::npos) {
        frames.push_back(e.text);
      }
    }
    return frames;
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

// A modem at its factory setting echoes what it is sent until its set-up
// tells it not to: the first start takes the answer that follows the
// echo, in digits as in words, dials, and the call carries frames.
TEST_F(ModemEndToEndTest, FirstStartTakesTheAnswerAfterTheModemsEcho) {
  for (const char* init : {"ATE0V0S0=0S12=25", "ATE0V1S0=0S12=25"}) {
    SCOPED_TRACE(init);
    plcsim::Simulator sim{modem_on_pty()};
    ASSERT_TRUE(sim.start().ok());
    std::string settings = kModemSettings;
    settings.replace(settings.find("ATE0V1S0=0S12=25"), std::strlen(init), init);
    e2e::install_privately(testsupport::make_temp_dir("install"), settings);
    e2e::point_com_port(1, sim.pty_path());

    OpenRecord record{};
    ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
    ASSERT_EQ(QorStart(window_->id(), &record), 0) << "the first start";
    const auto sent = sim.frame_log().entries(plcsim::Direction::sent);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const plcsim::LogEntry& e) {
      return e.note == "modem echo" && e.text == std::string(init) + "\r";
    })) << "the modem echoed its set-up";
    EXPECT_TRUE(sim.modem().call_up());
    std::int16_t value = 0;
    EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), 0);
    const int manager = record.manager_index;
    EXPECT_EQ(QorClose(&record), 0);
    EXPECT_FALSE(sim.modem().call_up()) << "the close hung up";
    // The next row's simulator gets a manager of its own.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }, 30000));
  }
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

// The far end hangs up while a reply is awaited: the modem's NO CARRIER
// ends the read at once with -10010 and the call is dropped, so that the
// task can dial again.
TEST_F(ModemEndToEndTest, LostCarrierEndsTheReadAndTheCall) {
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &record), 0);
  ASSERT_TRUE(sim_.modem().call_up());
  ASSERT_TRUE(sim_.faults().add_text("no-answer command=RD times=all").ok());

  std::int16_t value = 0;
  auto read = std::async(std::launch::async, [&] {
    return QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value);
  });
  ASSERT_TRUE(testsupport::eventually([&] { return !plc_frames("#RD").empty(); }, 10000));
  ASSERT_TRUE(sim_.modem().lose_carrier());
  ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(read.get(), kErrReadFailed);
  EXPECT_EQ(QorAppSetModemflg(&record), 0) << "nobody owns the call any more";
  char number[64] = {};
  QorGetTelNofromQorMgrArea(&record, number);
  EXPECT_STREQ(number, "");

  EXPECT_EQ(QorTelOpen(&record, "ATDT0123"), 0) << "the task dials again";
  EXPECT_TRUE(sim_.modem().call_up());
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_FALSE(sim_.modem().call_up());
}

// The far end hangs up between two requests: the modem's NO CARRIER comes
// while nothing is read. The manager hears it before the next frame would
// go out, or by itself while the line is idle: either way the next read
// answers the lost line at once, nothing goes over the ended call, and the
// call is dropped, so that the next dial is taken.
TEST_F(ModemEndToEndTest, CarrierLostBetweenRequestsEndsTheNextReadAndTheCall) {
  auto frames_to_the_line = [&] {
    std::size_t frames = 0;
    for (const auto& e : sim_.frame_log().entries(plcsim::Direction::received)) {
      if (e.text.find("#RD") != std::string::npos) ++frames;
    }
    return frames;
  };
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &record), 0);
  std::int16_t value = 0;
  ASSERT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), 0);

  ASSERT_TRUE(sim_.modem().lose_carrier());
  ASSERT_TRUE(testsupport::eventually([&] { return sim_.modem().output_on_line(); }, 10000))
      << "the modem's words are on the line";
  const std::size_t frames = frames_to_the_line();
  EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), kErrReadFailed);
  EXPECT_EQ(frames_to_the_line(), frames) << "nothing went over the ended call";
  EXPECT_EQ(QorAppSetModemflg(&record), 0) << "nobody owns the call any more";
  EXPECT_EQ(QorTelOpen(&record, "ATDT0123"), 0) << "the task dials again";
  ASSERT_TRUE(sim_.modem().call_up());

  // No request comes: the manager hears it by itself.
  ASSERT_TRUE(sim_.modem().lose_carrier());
  EXPECT_TRUE(testsupport::eventually([&] { return QorAppSetModemflg(&record) == 0; }, 30000))
      << "the idle line is watched";
  EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), kErrReadFailed);
  EXPECT_EQ(QorClose(&record), 0);
}

// The far end hangs up as soon as the call is up: the modem's NO CARRIER
// follows its CONNECT at once or a moment later. The dial, or at the
// latest the first read, answers the lost line at once rather than after
// the reply's time-out; nobody owns a call, so a hang-up has nothing to
// hang up and sends nothing, and the next dial is taken and carries frames.
TEST_F(ModemEndToEndTest, CarrierLostRightAfterConnectIsToldAtOnce) {
  ASSERT_TRUE(sim_.modem().dial_script().add_text("connect number=0100 drop=0").ok());
  ASSERT_TRUE(sim_.modem().dial_script().add_text("connect number=0200 drop=200").ok());
  OpenRecord record{};
  ASSERT_EQ(start_without_dial(record), 0);
  std::int16_t value = 0;
  for (const char* dial : {"ATDT0100", "ATDT0200"}) {
    SCOPED_TRACE(dial);
    const std::uint32_t calls = sim_.modem().call_number();
    const int dialled = QorTelOpen(&record, dial);
    EXPECT_EQ(sim_.modem().call_number(), calls + 1) << "the dial was taken and the call came up";
    if (dialled == 0) {
      EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), kErrReadFailed)
          << "the first read";
    } else {
      EXPECT_EQ(dialled, kErrReadFailed);
    }
    EXPECT_FALSE(sim_.modem().call_up());
    EXPECT_EQ(QorAppSetModemflg(&record), 0) << "nobody owns a call";
    const std::size_t heard = modem_heard().size();
    EXPECT_EQ(QorTelClose(&record, ""), kErrModemNotOwner);
    EXPECT_EQ(modem_heard().size(), heard) << "no escape to a modem in command mode";
  }

  EXPECT_EQ(QorTelOpen(&record, "ATDT0123"), 0);
  EXPECT_EQ(QorAppSetModemflg(&record), record.task_number);
  EXPECT_EQ(QorWrdRead(&record, kStation, kDeviceDT, 100, kNoBank, 1, &value), 0);
  EXPECT_EQ(QorClose(&record), 0);
  EXPECT_FALSE(sim_.modem().call_up());
}

// A dial that runs out of its wait (MODEMOUT) is stopped with a CR, as
// Cancel stops it: no call comes up later that nobody owns.
TEST_F(ModemEndToEndTest, DialThatRunsOutOfTimeIsStopped) {
  std::string settings = kModemSettings;
  settings.replace(settings.find("MODEMOUT=30"), 11, "MODEMOUT=1");
  e2e::install_privately(testsupport::make_temp_dir("install"), settings);
  e2e::point_com_port(1, sim_.pty_path());
  ASSERT_TRUE(sim_.modem().dial_script().add_text("connect number=0123 delay=600000").ok());
  ASSERT_TRUE(sim_.modem().dial_script().add_text("connect number=0456").ok());

  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  EXPECT_EQ(QorStart(window_->id(), &record), kErrModemDial);
  EXPECT_TRUE(testsupport::eventually([&] {
    const auto received = sim_.frame_log().entries(plcsim::Direction::received);
    return std::any_of(received.begin(), received.end(), [](const plcsim::LogEntry& e) {
      return e.note == "modem: the dial stopped";
    });
  })) << "the dial was stopped";
  EXPECT_FALSE(sim_.modem().call_up());

  OpenRecord again{};
  ASSERT_EQ(start_without_dial(again), 0);
  EXPECT_EQ(QorTelOpen(&again, "ATDT0456"), 0) << "the next dial is taken";
  EXPECT_EQ(QorAppSetModemflg(&again), again.task_number);
  EXPECT_EQ(QorClose(&again), 0);
}

// A caller that gave up waiting for its dial closes its task while the
// manager still dials: the manager takes the close and carries it out once
// the dial has ended, and, its last task gone, ends.
TEST_F(ModemEndToEndTest, CloseWhileTheTasksOwnDialRunsIsCarriedOutAfterIt) {
  // Long enough for the manager to look for other requests while it waits
  // for the far end, which never answers.
  std::string settings = kModemSettings;
  settings.replace(settings.find("MODEMOUT=30"), 11, "MODEMOUT=12");
  e2e::install_privately(testsupport::make_temp_dir("install"), settings);
  e2e::point_com_port(1, sim_.pty_path());
  ASSERT_TRUE(sim_.modem().dial_script().add_text("connect delay=600000").ok());
  OpenRecord record{};
  ASSERT_EQ(start_without_dial(record), 0);
  const int manager = record.manager_index;
  const std::uint32_t manager_window = QorGetDataHandle(nullptr)->manager_windows[manager - 1];

  RequestRecord dial{};
  dial.task_number = record.task_number;
  dial.manager_index = record.manager_index;
  std::strcpy(dial.data, "ATDT0123");
  const auto sent = platform::send_copy_data(
      manager_window, window_->id(), REQ_DIAL,
      std::as_bytes(std::span<const RequestRecord>(&dial, 1)), /*timeout_ms=*/3000);
  EXPECT_FALSE(sent) << "the caller does not wait for the dial";
  ASSERT_TRUE(testsupport::eventually([&] {
    const std::vector<std::string> heard = modem_heard();
    return !heard.empty() && heard.back() == "ATDT0123\r";
  }, 30000)) << "the manager dials";

  EXPECT_EQ(QorClose(&record), 0) << "the close is taken";
  EXPECT_TRUE(testsupport::eventually(
      [&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }, 30000))
      << "and carried out once the dial has ended: the manager ends";
}

// The program that owns the call is killed: the manager's client check
// drops its task and hangs its call up, as the task's close would have,
// so that another program can dial.
TEST_F(ModemEndToEndTest, CallOfAKilledProgramIsHungUp) {
  OpenRecord watcher{};
  ASSERT_EQ(start_without_dial(watcher), 0);
  testsupport::Pipe dialled;
  testsupport::Child owner([&] {
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    OpenRecord record{};
    if (QorFileOpen(&record, "E2E") != 0) return 3;
    if (QorStart(token.value()->id(), &record) != 0) return 4;
    dialled.send(static_cast<char>(record.task_number));
    for (;;) platform::sleep_ms(1000);
  });
  const auto task = dialled.receive(60000);
  ASSERT_TRUE(task);
  ASSERT_TRUE(sim_.modem().call_up());
  EXPECT_EQ(QorAppSetModemflg(&watcher), *task);

  owner.kill();
  owner.wait();
  EXPECT_TRUE(testsupport::eventually([&] { return !sim_.modem().call_up(); }, 30000))
      << "the call is hung up";
  EXPECT_TRUE(testsupport::eventually([&] { return QorAppSetModemflg(&watcher) == 0; }, 30000))
      << "and has no owner";
  const std::vector<std::string> heard = modem_heard();
  const auto escape = std::find(heard.begin(), heard.end(), "+++");
  ASSERT_NE(escape, heard.end());
  ASSERT_GE(heard.end() - escape, 3);
  EXPECT_EQ(escape[1], "ATH0\r");
  EXPECT_EQ(escape[2], "ATS0=0\r") << "the hang-up text (ATEND) after it";

  EXPECT_EQ(QorTelOpen(&watcher, "ATDT0123"), 0) << "another program can dial";
  EXPECT_EQ(QorClose(&watcher), 0);
}

}  // namespace
