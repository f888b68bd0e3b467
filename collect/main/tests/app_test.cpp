// The main program's start, loop and end in this process, on plctools'
// in-memory back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "commonlib/library.h"
#include "commonlib/location_ini.h"
#include "log/event_states.h"
#include "log/message_log.h"
#include "platform/endpoint.h"
#include "platform/profile.h"
#include "plclink/codes.h"
#include "settings/app_settings.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace tavro_test {
namespace {

namespace fs = std::filesystem;
using plctools::CallKind;

TEST_F(AppTest, SettingsTakeTheirDefaultsAndRules) {
  struct Case {
    const char* name;
    std::string ini;
    int port_code;  // [SOFTNAME] TAVRO
    std::function<void(const tavro::AppSettings&, const plclink::OpenRecord& alarm)> check;
  };
  const Case cases[] = {
      {"an empty TAVRO.INI gives the defaults", "", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) {
         EXPECT_EQ(s.display_period, 1000u);
         EXPECT_EQ(s.link_period, 1000u);
         EXPECT_EQ(s.file_period, 1000u);
         EXPECT_EQ(s.macro_period, 1000u);
         EXPECT_EQ(s.reconnect_period, 300000u);
         EXPECT_EQ(s.pulse_width, 5);
         EXPECT_EQ(s.save_no, 100);
         EXPECT_EQ(s.message_base, 1124);
         EXPECT_EQ(s.alarm_mode, -1);
       }},
      {"DISPTIME 0 is a period of 0 ms", "[TIME]\r\nDISPTIME=0\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.display_period, 0u); }},
      {"DISPTIME -5 takes the default", "[TIME]\r\nDISPTIME=-5\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.display_period, 1000u); }},
      {"PCLKTIME -1 takes the default", "[TIME]\r\nPCLKTIME=-1\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.link_period, 1000u); }},
      {"FILETIME -1 takes the default", "[TIME]\r\nFILETIME=-1\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.file_period, 1000u); }},
      {"VBATIME -1 takes the default", "[TIME]\r\nVBATIME=-1\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.macro_period, 1000u); }},
      {"RECOTIME -1 takes the default", "[PLC]\r\nRECOTIME=-1\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.reconnect_period, 300000u); }},
      {"RelayFlag 2 leaves the notify relay R -1",
       "[MODEM65]\r\nMODE=1\r\nRelayFlag=2\r\nINRELAY=R5\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) {
         EXPECT_EQ(s.modem65, 1);
         EXPECT_EQ(s.notify_relay_kind, 1);
         EXPECT_EQ(s.notify_relay_number, -1);
       }},
      {"INEVENT 99F is event 1599", "[MODEM65]\r\nMODE=1\r\nEventFlag=1\r\nINEVENT=99F\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.notify_event, 1599); }},
      {"INEVENT 1000 is beyond V99F", "[MODEM65]\r\nMODE=1\r\nEventFlag=1\r\nINEVENT=1000\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.notify_event, -1); }},
      {"INEVENT 9A0 is malformed", "[MODEM65]\r\nMODE=1\r\nEventFlag=1\r\nINEVENT=9A0\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.notify_event, -1); }},
      {"MODE 0 reads no other MODEM65 key", "[MODEM65]\r\nMODE=0\r\nEventFlag=1\r\nINEVENT=5\r\nALARMREG=7\r\n",
       101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) {
         EXPECT_EQ(s.notify_event, -1);
         EXPECT_EQ(s.alarm_register, 0);
       }},
      {"RECTIME 5 is 300 s", "[RECPLC]\r\nRECTIME=5\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.reception_wait, 300); }},
      {"RECTIME -1 stays -1", "[RECPLC]\r\nRECTIME=-1\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.reception_wait, -1); }},
      {"a main port of kind 8 makes the alarm task its kind-9 copy", "", plclink::kPortCodeEthernet17,
       [](const tavro::AppSettings& s, const plclink::OpenRecord& alarm) {
         EXPECT_EQ(alarm.port_kind, plclink::kPortEthernetServer);
         EXPECT_EQ(s.read_limits, (std::array<std::int16_t, 4>{16, 80, 1, 1}));
       }},
      {"a network board forces the root to 0", "[ETC]\r\nRoot=1\r\n", plclink::kPortCodeBoardP,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) {
         EXPECT_EQ(s.root, 0);
         EXPECT_EQ(s.read_limits, (std::array<std::int16_t, 4>{38, 38, 22, 28}));
       }},
      {"ETHERUNIT has its lowest bit inverted", "[ETC]\r\nETHERUNIT=3\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.ether_unit, 2); }},
      // Every message on the base, up to base + 104, stays a private one.
      {"WMUSERST 31639 is the highest base", "[ETC]\r\nWMUSERST=31639\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.message_base, 32663); }},
      {"WMUSERST 31744 leaves the private messages", "[ETC]\r\nWMUSERST=31744\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.message_base, 1124); }},
      {"WMUSERST -1008 would reach the close message", "[ETC]\r\nWMUSERST=-1008\r\n", 101,
       [](const tavro::AppSettings& s, const plclink::OpenRecord&) { EXPECT_EQ(s.message_base, 1124); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_work_ini(c.ini);
    ASSERT_TRUE(platform::profile::write_int(install_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO", c.port_code));
    tavro::AppSettings settings;
    plclink::OpenRecord main_task{};
    plclink::OpenRecord alarm_task{};
    plctools::PlcWorkBlock work{};
    const tavro::ReadResult read = tavro::read_settings(settings, main_task, alarm_task, work);
    EXPECT_TRUE(read.location_ini_found);
    EXPECT_EQ(settings.work_folder, layout_.work_folder.string());
    c.check(settings, alarm_task);
  }
}

TEST_F(AppTest, StartsOpensItsTaskProbesTheSelectedStationsAndEndsInOrder) {
  tavro::CTavroApp& app = make_app();
  ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
  EXPECT_TRUE(env_.boxes.empty());

  auto sheet = sheetlink::Spreadsheet::open();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->status().main_window, app.frame_id());
  EXPECT_EQ(sheet->status().message_base, 1124);
  EXPECT_EQ(sheet->status().busy, 1);
  EXPECT_EQ(sheet->status().com_port, 1);

  // The demo selects station 1: it is probed with the settings search, and
  // the link area is read once.
  EXPECT_EQ(recorder_->summaries(CallKind::open), (std::vector<std::string>{
                                                      "PlcOpen(" + std::to_string(app.frame_id()) + ")=0"}));
  EXPECT_EQ(recorder_->summaries(CallKind::check_station), (std::vector<std::string>{"PlcCheckStation(1)=0"}));
  EXPECT_EQ(recorder_->count(CallKind::read_link_area), 1);
  EXPECT_EQ(recorder_->count(CallKind::set_relay_table), 1);
  EXPECT_EQ(core_.calls, (std::vector<CoreCall>{{"search", 1}, {"store TAVRO", -1}}));
  EXPECT_EQ(app.MainTask.link_mode, 2);
  EXPECT_EQ(app.MainTask.unit_kind, 0);
  EXPECT_EQ(app.StationEnable[1], 1);
  EXPECT_EQ(app.StationUse[200], 1);
  EXPECT_EQ(commonlib_W_bpTavroRun(), 0);

  std::uint8_t states[1600] = {};
  states[1599] = 1;
  sheetlink::EventTable events{};
  std::memcpy(events.state, states, sizeof states);
  ASSERT_EQ(SheetWriteEvents(&events), 0);

  app.OnClose();
  EXPECT_EQ(recorder_->count(CallKind::close), 1);
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(testsupport::read_file(work("W_EVENT.PLC")), std::string(reinterpret_cast<char*>(states), 1600));
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
  EXPECT_FALSE(sheet->status().main_program);
  EXPECT_EQ(message_log(), "");
}

TEST_F(AppTest, ASecondStartWritesOneLineOfCode100AndLeavesTheFirstAlone) {
  const std::int32_t first = commonlib_K_ExecChk(0, "TAVRO");
  ASSERT_NE(first, -1);
  tavro::CTavroApp& app = make_app();
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  const std::string log = message_log();
  EXPECT_EQ(log.size(), 127u);
  EXPECT_NE(log.find(">App InitInstance[114:TAVRO is already running.]"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[100]\r\n");
  EXPECT_TRUE(env_.boxes.empty());
  EXPECT_EQ(commonlib_W_bpTavroRun(), 0) << "the first program's marker stays";
  commonlib_K_CloseExecMarker(first);
}

TEST_F(AppTest, WithoutTheLocationIniItRefusesToStartAndWritesNothing) {
  fs::remove(commonlib::location_ini_path());
  tavro::CTavroApp& app = make_app();
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_NE(env_.boxes[0].text.find("W_TAVRO.INI"), std::string::npos);
  EXPECT_EQ(env_.boxes[0].caption, tavro::kErrorCaption);
  EXPECT_FALSE(fs::exists(work("log")));
  EXPECT_EQ(recorder_->calls().size(), 0u);
  EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
}

TEST_F(AppTest, StartFailuresAreReportedAndLeaveTheEventStatesAlone) {
  struct Case {
    const char* name;
    std::function<void(AppTest&)> spoil;
    std::string box;
  };
  const Case cases[] = {
      {"no station selection",
       [](AppTest& t) { fs::remove(t.work("W_PCUNIT.PLC")); },
       "The station selection file W_PCUNIT.PLC was not found."},
      {"a relay file of another version",
       [](AppTest& t) {
         std::string bytes = testsupport::read_file(t.work("W_RELAY.PLC"));
         bytes.replace(0, 3, "2.7");
         testsupport::write_file(t.work("W_RELAY.PLC"), bytes);
       },
       "Version information is erroneous.\nProgram Version2.8\nFile Version2.7"},
      {"a task the manager cannot open",
       [](AppTest& t) { t.memory_->fail_call(CallKind::open, 1, plclink::kErrNoReply); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testsupport::write_file(work("W_EVENT.PLC"), std::string(1600, '\7'));
    c.spoil(*this);
    env_.boxes.clear();
    tavro::CTavroApp& app = make_app();
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    app_.reset();
    ASSERT_FALSE(env_.boxes.empty());
    if (!c.box.empty()) EXPECT_EQ(env_.boxes.back().text, c.box);
    EXPECT_EQ(testsupport::read_file(work("W_EVENT.PLC")), std::string(1600, '\7'));
    EXPECT_EQ(commonlib_W_bpTavroRun(), 1);
    TearDown();
  }
}

TEST_F(AppTest, AWmUserStartOutOfRangeIsLoggedAndBothSidesTakeTheDefaultBase) {
  write_work_ini("[ETC]\r\nWMUSERST=40000\r\n");
  tavro::CTavroApp& app = make_app();
  ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
  EXPECT_EQ(app.settings.message_base, 1124);
  EXPECT_EQ(sheetlink::Spreadsheet::open()->status().message_base, 1124) << "the same base on both sides";
  const std::string log = message_log();
  EXPECT_NE(log.find("App SetMessageNumbers[WMUSERST=40000 "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[115]\r\n") << log;
}

TEST_F(AppTest, ANegativePeriodIsLoggedAndItsTimerRunsOnTheDefault) {
  write_work_ini("[TIME]\r\nDISPTIME=-5\r\n");
  tavro::CTavroApp& app = make_app();
  ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
  EXPECT_EQ(app.timers[tavro::timer::kCollect].period, 1000u);
  const std::string log = message_log();
  EXPECT_NE(log.find("App SetMessageNumbers[DISPTIME=-5 is below 0; the default 10 is used]"), std::string::npos)
      << log;
}

TEST_F(AppTest, AFailedOpenNamesThePortAndWhereItLeads) {
  ::setenv("PLCSUITE_COM1", "/dev/no-such-port", 1);
  memory_->fail_call(CallKind::open, 1, plclink::kErrPortKind);
  tavro::CTavroApp& app = make_app();
  EXPECT_FALSE(app.InitInstance());
  ::unsetenv("PLCSUITE_COM1");
  ASSERT_FALSE(env_.boxes.empty());
  const std::string box = env_.boxes.back().text;
  EXPECT_NE(box.find("\nCOM1 (/dev/no-such-port, set by PLCSUITE_COM1)"), std::string::npos) << box;
}

TEST_F(AppTest, EventStatesRestoreFromSaveNoAndAFailedSaveIsReported) {
  testsupport::write_file(work("W_EVENT.PLC"), std::string(1600, '\1'));
  for (int save_no : {0, 50, 100}) {
    SCOPED_TRACE(save_no);
    sheetlink::EventTable before{};
    std::memset(before.state, 1, sizeof before.state);
    ASSERT_EQ(SheetWriteEvents(&before), 0);
    tavro::CTavroApp& app = make_app();
    app.settings.work_folder = layout_.work_folder.string();
    app.RestoreEventStates(save_no);
    sheetlink::EventTable after{};
    ASSERT_EQ(SheetReadEvents(&after), 0);
    const int first_on = save_no * 16;
    EXPECT_EQ(after.state[first_on == 0 ? 0 : first_on - 1], first_on == 0 ? 1 : 0);
    if (first_on < 1600) EXPECT_EQ(after.state[first_on], 1);
    EXPECT_EQ(after.state[1599], save_no == 100 ? 0 : 1);
  }

  // A folder in the file's place: the save fails, and says so.
  fs::remove(work("W_EVENT.PLC"));
  fs::create_directory(work("W_EVENT.PLC"));
  tavro::CTavroApp& app = make_app();
  app.settings.work_folder = layout_.work_folder.string();
  app.SaveEventStates();
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_NE(env_.boxes[0].text.find("The event states could not be saved."), std::string::npos);
  const std::string log = message_log();
  EXPECT_NE(log.find("App SaveEventStates[290:"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[112]\r\n");
}

TEST_F(AppTest, MessageLogSharesTheLogFolderOfAnyCaseAndKeepsTheNewestFirst) {
  fs::create_directory(work("LOG"));
  tavro::CTavroApp& app = make_app();
  app.settings.work_folder = layout_.work_folder.string();
  std::string old;
  while (old.size() < 130000) old += tavro::make_log_line({2026, 1, 1, 0, 0, 0}, "old", 120);
  old.resize(130000);
  testsupport::write_file(work("LOG/Message.log"), old);
  app.WriteMessageLog("first", 100);
  app.WriteMessageLog("second", 101);
  EXPECT_FALSE(fs::exists(work("log")));
  const std::string log = testsupport::read_file(work("LOG/Message.log"));
  EXPECT_EQ(log.substr(20, 6), "second");
  EXPECT_EQ(log.substr(127 + 20, 5), "first");
  EXPECT_LE(log.size(), 2 * 127 + 125999u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

class RunningAppTest : public AppTest {
 protected:
  void start(const std::string& ini = "") {
    if (!ini.empty()) write_work_ini(ini);
    ASSERT_TRUE(make_app().InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
    recorder_->clear();
    core_.calls.clear();
  }
  void post(int offset, std::uint32_t wparam = 0) {
    platform::IncomingMessage m;
    m.message = static_cast<std::uint32_t>(app_->settings.message_base + offset);
    m.wparam = wparam;
    m.posted = true;
    app_->OnFrameMessage(m);
  }
};

TEST_F(RunningAppTest, OnePrivateMessageIsServedPerPassInItsOrder) {
  start();
  post(sheetlink::kCommand);
  post(sheetlink::kSingleRequest);
  post(sheetlink::kStationCheck);
  app_->OnMainTick();
  EXPECT_EQ(app_->flags.single, 0);
  EXPECT_EQ(app_->flags.command, 1);
  EXPECT_EQ(app_->flags.station_check, 1);
  app_->OnMainTick();
  EXPECT_EQ(app_->flags.command, 0);
  EXPECT_EQ(app_->flags.station_check, 1);
  EXPECT_EQ(recorder_->count(CallKind::check_station), 0);
  app_->OnMainTick();
  EXPECT_EQ(app_->flags.station_check, 0);
  EXPECT_EQ(recorder_->count(CallKind::check_station), 1);

  post(sheetlink::kCollectStop);
  EXPECT_EQ(app_->flags.collect, 0) << "collect on and off take effect at once";
  post(sheetlink::kCollectStart);
  EXPECT_EQ(app_->flags.collect, 1);
}

TEST_F(RunningAppTest, TheLinkAreaIsReadWhenItsTimerExpiresAlsoAcrossTheWrap) {
  env_.ticks = 0xFFFFFF00u;  // the timers start just before the wrap
  start("[TIME]\r\nPCLKTIME=10\r\n");
  struct Step {
    std::uint32_t ticks;
    int reads;
  };
  const Step steps[] = {
      {0xFFFFFF00u + 1000, 0},  // exactly the period
      {0x000002E9u, 1},         // 0x3E9 = 1001 ms after the start, past the wrap
      {0x000002E9u + 500, 1},
      {0x000002E9u + 1001, 2},
  };
  for (const Step& s : steps) {
    env_.ticks = s.ticks;
    app_->OnMainTick();
    EXPECT_EQ(recorder_->count(CallKind::read_link_area), s.reads) << std::hex << s.ticks << " " << ::testing::PrintToString(recorder_->summaries());
  }
}

TEST_F(RunningAppTest, AFailedLinkAreaReadIsLoggedAndTheStationsProbedAgain) {
  start();
  memory_->fail_call(CallKind::read_link_area, 1, plclink::kErrNoReply);
  env_.ticks += 1001;
  app_->OnMainTick();
  EXPECT_EQ(recorder_->count(CallKind::check_station), 1);
  EXPECT_TRUE(fs::exists(work("LOG")) || fs::exists(work("log")));
}

// A PLC switched on after the program started: silent at the start and at
// the link-area reads after it, then the link area is read again. Its
// station is probed once more then, and answers; while the reads go on
// succeeding nothing is probed.
TEST_F(RunningAppTest, AStationSilentAtTheStartIsProbedAgainOnceTheLinkAreaIsRead) {
  model_.set_station_present(1, false);
  start();
  EXPECT_EQ(app_->work.station_state[1], -1);
  struct Tick {
    const char* what;
    bool present;
    int link_errors;
    int probes;
    std::int16_t state;
  };
  const Tick ticks[] = {
      {"still silent", false, 1, 1, -1},
      {"answers", true, 0, 1, 0},
      {"goes on answering", true, 0, 0, 0},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.what);
    model_.set_station_present(1, t.present);
    recorder_->clear();
    env_.ticks += 1001;
    app_->OnMainTick();
    ASSERT_EQ(recorder_->count(CallKind::read_link_area), 1);
    int errors = 0;
    for (const auto& call : recorder_->calls()) {
      if (call.kind == CallKind::read_link_area && call.result != 0) ++errors;
    }
    EXPECT_EQ(errors, t.link_errors);
    EXPECT_EQ(recorder_->count(CallKind::check_station), t.probes);
    EXPECT_EQ(app_->work.station_state[1], t.state);
  }
}

TEST_F(RunningAppTest, CheckStationsWithStoreSearchesOnceForTheFirstStationAndSelectsTheRoute) {
  select_stations({0, 1, 2});
  model_.set_station_present(2, false);
  start("[ETC]\r\nRoot=1\r\n");
  // The start probed them already; again, as the reconnection would.
  struct Case {
    int search_result;
    std::vector<CoreCall> expected;
  };
  const Case cases[] = {
      {0, {{"search", 0}, {"store TAVRO", -1}, {"route 1", 0}}},
      {plclink::kErrPortKind, {{"search", 0}, {"route 1", 0}}},
  };
  for (const Case& c : cases) {
    core_.calls.clear();
    recorder_->clear();
    core_.search_result = c.search_result;
    app_->CheckStations(1);
    EXPECT_EQ(core_.calls, c.expected) << c.search_result;
    EXPECT_EQ(recorder_->count(CallKind::check_station), 3);
    EXPECT_EQ(app_->work.station_state[1], 0);
    EXPECT_EQ(app_->work.station_state[2], -1);
  }
  core_.calls.clear();
  app_->CheckStations(0);
  EXPECT_EQ(core_.calls, (std::vector<CoreCall>{{"route 1", 0}})) << "no search without store";
}

TEST_F(RunningAppTest, AMainTaskWhoseManagerEndedIsOpenedAgainByTheNextStationCheckReconnectionOrStart) {
  start("[PLC]\r\nAUTORECO=1\r\nRECOTIME=1\r\n");
  sheetlink::SheetCommandRecord start_command{};
  start_command.type = sheetlink::kCommandStart;
  std::strcpy(start_command.sheet, "DEMO_Sheet1");
  struct Case {
    const char* name;
    std::function<void()> trigger;
  };
  const Case cases[] = {
      {"a station check", [&] {
         post(sheetlink::kStationCheck);
         app_->OnMainTick();
       }},
      {"the automatic reconnection", [&] {
         env_.ticks += 60001;
         app_->OnMainTick();
       }},
      {"command 1", [&] {
         app_->HoldWorker();
         app_->commands.LsExcelSendCommand(start_command);
         app_->ReleaseWorker();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Its manager still runs: nothing is opened again.
    recorder_->clear();
    c.trigger();
    EXPECT_EQ(recorder_->count(CallKind::open), 0);
    // It has ended: the task is forgotten and opened again, which starts a
    // new manager; what happened is written to Message.log.
    core_.manager_alive = false;
    recorder_->clear();
    c.trigger();
    core_.manager_alive = true;
    EXPECT_EQ(recorder_->count(CallKind::close), 1);
    EXPECT_EQ(recorder_->count(CallKind::open), 1);
    EXPECT_EQ(app_->main_open, 1);
    EXPECT_NE(message_log().find("App ReopenMainTask[-10006:The communication manager has ended.]"), std::string::npos)
        << message_log();
    fs::remove(tavro::message_log_path(layout_.work_folder));
  }
  // An open that fails is tried again at the next station check.
  core_.manager_alive = false;
  memory_->fail_call(CallKind::open, 1, plclink::kErrManagerStart);
  recorder_->clear();
  post(sheetlink::kStationCheck);
  app_->OnMainTick();
  core_.manager_alive = true;
  EXPECT_EQ(app_->main_open, 0);
  EXPECT_NE(message_log().find("App ReopenMainTask[-10005:"), std::string::npos) << message_log();
  post(sheetlink::kStationCheck);
  app_->OnMainTick();
  EXPECT_EQ(recorder_->count(CallKind::open), 2);
  EXPECT_EQ(app_->main_open, 1);
}

TEST_F(RunningAppTest, NoWorkerStepRunsBesideAJobAndNestedHoldsKeepTheWorkerHeld) {
  start("[TIME]\r\nDISPTIME=0\r\n");
  // Passes with station checks, whose own hold is nested in the pass's;
  // the worker steps between them.
  const std::uint64_t slept = env_.slept;
  for (int pass = 0; pass < 40; ++pass) {
    env_.ticks += 5;
    post(sheetlink::kStationCheck);
    app_->OnMainTick();
  }
  EXPECT_TRUE(testsupport::eventually([&] { return app_->worker_steps.load() >= 1; }));
  EXPECT_EQ(app_->worker()->overlapping_steps(), 0);
  EXPECT_EQ(env_.slept, slept) << "a hold waits for the end of the step, not for a sleep";

  app_->HoldWorker();
  app_->CheckStations(0);  // holds and releases inside
  EXPECT_TRUE(app_->worker_held()) << "only the outermost release lets the worker run";
  const std::uint64_t steps = app_->worker()->steps();
  app_->HoldWorker();
  app_->ReleaseWorker();
  EXPECT_TRUE(app_->worker_held());
  EXPECT_EQ(app_->worker()->steps(), steps);
  app_->ReleaseWorker();
  EXPECT_FALSE(app_->worker_held());
  // The worker sleeps until the collection is due again.
  env_.ticks += 5;
  app_->OnMainTick();
  EXPECT_TRUE(testsupport::eventually([&] { return app_->worker()->steps() > steps; }));

  app_->OnClose();
  EXPECT_EQ(app_->ExitInstance(), 0);
}

// ------------------------------------------------------------------ close

// The in-memory PLC, with one exchange that fails as a silent PLC's does,
// during which `meanwhile` runs (what reaches the program while it waits);
// each close notes whether W_EVENT.PLC was written by then.
class SilentExchange : public plctools::CallRecorder {
 public:
  // With `answered_when`, the exchange gives up only once it holds (a PLC
  // that does not answer at all, for longer than any time limit).
  SilentExchange(plctools::Tools& inner, CallKind silent, std::function<void()> meanwhile,
                 std::filesystem::path event_file, std::function<bool()> answered_when = nullptr)
      : CallRecorder(inner),
        silent_(silent),
        meanwhile_(std::move(meanwhile)),
        event_file_(std::move(event_file)),
        answered_when_(std::move(answered_when)) {}

  int read_link_area(plctools::PlcWorkBlock* work, std::int16_t* link_table, plctools::OpenRecord* open,
                     int own_index) override {
    if (silent_ == CallKind::read_link_area) return fail();
    return CallRecorder::read_link_area(work, link_table, open, own_index);
  }
  int read_list(plctools::PlcWorkBlock* work, plctools::OpenRecord* open, int station, plctools::DeviceReadList* bits,
                plctools::DeviceReadList* words, bool fewest_frames) override {
    if (silent_ == CallKind::read_list) return fail();
    return CallRecorder::read_list(work, open, station, bits, words, fewest_frames);
  }
  int write_words(plctools::PlcWorkBlock* work, plctools::OpenRecord* open, int station, int kind, int number,
                  int count, const std::int16_t* words) override {
    if (silent_ == CallKind::write_words) return fail();
    return CallRecorder::write_words(work, open, station, kind, number, count, words);
  }
  int close(plctools::OpenRecord* open) override {
    std::error_code ec;
    events_saved_at_close = fs::exists(event_file_, ec);
    return CallRecorder::close(open);
  }
  std::atomic<bool> events_saved_at_close{false};
  std::atomic<int> silent_exchanges{0};

 private:
  int fail() {
    ++silent_exchanges;
    if (meanwhile_) std::exchange(meanwhile_, nullptr)();
    if (answered_when_) gave_up_in_time = testsupport::eventually(answered_when_, kGiveUpMs);
    return plclink::kErrNoReply;
  }

 public:
  // How long a hanging exchange waits at most, far beyond a close's time.
  static constexpr std::uint32_t kGiveUpMs = 20000;
  std::atomic<bool> gave_up_in_time{false};

 private:
  CallKind silent_;
  std::function<void()> meanwhile_;
  std::filesystem::path event_file_;
  std::function<bool()> answered_when_;
};

class CloseTest : public StartedAppTest {
 protected:
  void TearDown() override {
    plctools::set_tools(recorder_.get());
    StartedAppTest::TearDown();
  }
  std::filesystem::path event_file() const { return tavro::event_state_path(layout_.work_folder); }
  // Ends the program of a case, so that the next case starts afresh.
  void end_case() {
    plctools::set_tools(recorder_.get());
    EXPECT_EQ(app_->ExitInstance(), 0);
    app_.reset();
    sheet_->take_display_values();
    sheet_.reset();
    loop_.run();  // takes back the close's quit: the loop serves the next case
  }

  // Runs the main loop until the program has closed.
  bool closed() {
    return testsupport::eventually([&] {
      if (!loop_.dispatch(5)) return true;
      app_->OnMainTick();
      return false;
    });
  }
};

TEST_F(CloseTest, AsksForACloseDuringAnExchangeEndItsPassTheEventStatesComingFirst) {
  // A close reaches the program while it waits on a PLC that does not
  // answer: the exchanges that would have followed (the station probes of
  // a failed read) are left, W_EVENT.PLC is written before any connection
  // is closed, and the program closes at the end of the pass.
  std::future<sheetlink::Outcome> close_command;
  struct Case {
    const char* name;
    CallKind silent;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"a signal during the link-area read", CallKind::read_link_area, [&] { app_->RequestClose(); }},
      {"the close command during the link-area read", CallKind::read_link_area,
       [&] {
         close_command = std::async(std::launch::async, [&] { return sheet_->command(sheetlink::kCommandClose, "", "", 10000); });
         // Its message reaches the frame while the exchange still waits.
         ASSERT_TRUE(testsupport::eventually(
             [&] {
               loop_.dispatch(1);
               return app_->flags.command != 0;
             },
             30000));
       }},
      {"a signal during the worker's read", CallKind::read_list, [&] { app_->RequestClose(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (app_ == nullptr) {
      ASSERT_TRUE(make_app().InitInstance());
      sheet_ = sheetlink::Spreadsheet::open();
    }
    std::error_code ec;
    fs::remove(event_file(), ec);
    ASSERT_TRUE(SheetSetEvent(21, 1) == sheetlink::kOk);
    SilentExchange silent(*memory_, c.silent, c.meanwhile, event_file());
    plctools::set_tools(&silent);
    if (c.silent == CallKind::read_list) {
      // One step of the worker's collection, as the worker runs it.
      app_->HoldWorker();
      ASSERT_EQ(app_->LsExcelSheetRead("DEMO_Sheet1"), 0);
      app_->operating = 1;
      app_->CollectPass();
      app_->ReleaseWorker();
    } else {
      env_.ticks += 1001;
      app_->OnMainTick();
    }
    EXPECT_EQ(silent.count(CallKind::check_station), 0) << "no probe after the failed read";
    EXPECT_TRUE(closed());
    if (close_command.valid()) {
      const sheetlink::Outcome outcome = close_command.get();
      EXPECT_TRUE(outcome.answered()) << outcome.message;
      EXPECT_EQ(outcome.code, 0);
    }
    EXPECT_EQ(silent.count(CallKind::check_station), 0);
    EXPECT_EQ(silent.silent_exchanges.load(), 1) << "nothing asked of the silent PLC after it";
    EXPECT_TRUE(silent.events_saved_at_close.load());
    EXPECT_EQ(silent.count(CallKind::close), 1);
    ASSERT_TRUE(fs::exists(event_file()));
    EXPECT_EQ(testsupport::read_file(event_file())[21], 1);
    EXPECT_EQ(env_.ended_now.load(), -1) << "the loop closed in time; nothing was ended hard";
    end_case();
  }
}

TEST_F(CloseTest, AnExchangeThatOutlastsTheCloseEndsTheProcessWithTheEventStatesSaved) {
  // The PLC does not answer at all: the link-area read under way outlasts
  // the close's time, and the close ends the process then, with
  // W_EVENT.PLC written and the give-up in Message.log. The close message
  // and the close command reach the frame while the loop waits, and are
  // timed from then on, as a signal is.
  std::future<sheetlink::Outcome> close_command;
  struct Case {
    const char* name;
    std::function<void()> request;
  };
  const Case cases[] = {
      {"a signal", [&] { app_->RequestClose(); }},
      {"the close message", [&] { ASSERT_TRUE(platform::post_message(app_->frame_id(), platform::kMsgClose, 0, 0)); }},
      {"the close command",
       [&] {
         close_command = std::async(std::launch::async,
                                    [&] { return sheet_->command(sheetlink::kCommandClose, "", "", 10000); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (app_ == nullptr) {
      ASSERT_TRUE(make_app().InitInstance());
      sheet_ = sheetlink::Spreadsheet::open();
    }
    env_.ended_now = -1;
    app_->close_bound_ms = 200;
    std::error_code ec;
    fs::remove(event_file(), ec);
    fs::remove(tavro::message_log_path(layout_.work_folder), ec);
    ASSERT_TRUE(SheetSetEvent(21, 1) == sheetlink::kOk);
    std::atomic<bool> saved_when_ended{false};
    SilentExchange silent(*memory_, CallKind::read_link_area, c.request, event_file(), [&] {
      if (env_.ended_now.load() == -1) return false;
      saved_when_ended = fs::exists(event_file());
      return true;
    });
    plctools::set_tools(&silent);
    env_.ticks += 1001;
    app_->OnMainTick();
    EXPECT_TRUE(silent.gave_up_in_time.load()) << "the process was not ended while the exchange waited";
    EXPECT_EQ(env_.ended_now.load(), 0);
    EXPECT_TRUE(saved_when_ended.load());
    if (fs::exists(event_file())) EXPECT_EQ(testsupport::read_file(event_file())[21], 1);
    EXPECT_NE(message_log().find("App Close[292:"), std::string::npos) << message_log();
    // The exchange that came back at last is followed by none.
    EXPECT_TRUE(closed());
    if (close_command.valid()) close_command.get();
    EXPECT_EQ(silent.silent_exchanges.load(), 1);
    EXPECT_EQ(silent.count(CallKind::check_station), 0);
    end_case();
  }
}

// The in-memory PLC, whose close waits until the test lets it go: a
// close that outlasts the program's close.
class HangingClose : public plctools::CallRecorder {
 public:
  using CallRecorder::CallRecorder;
  int close(plctools::OpenRecord* open) override {
    {
      std::unique_lock lock(mutex_);
      thread_ = ::gettid();
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::milliseconds(SilentExchange::kGiveUpMs), [&] { return let_go_; });
    }
    return CallRecorder::close(open);
  }
  // The thread that closes, once its close has begun; else 0.
  pid_t closing_thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  pid_t thread_ = 0;
  bool let_go_ = false;
};

TEST_F(CloseTest, AConnectionCloseThatOutlastsTheCloseTouchesNothingOfTheProgramOnceItHasGone) {
  // The close of the main task does not come back within the close's
  // time: the program goes while that close still runs on a thread of its
  // own, and what the thread does once the close comes back must not reach
  // the program's memory (the sanitizers tell).
  HangingClose hanging(*memory_);
  plctools::set_tools(&hanging);
  app_->close_bound_ms = 200;
  app_->RequestClose();
  EXPECT_TRUE(closed());
  EXPECT_TRUE(app_->left_threads_behind());
  const pid_t closing = hanging.closing_thread();
  ASSERT_NE(closing, 0) << "the main task's close did not begin";
  end_case();

  hanging.let_go();
  const fs::path thread = "/proc/self/task/" + std::to_string(closing);
  EXPECT_TRUE(testsupport::eventually([&] { return !fs::exists(thread); }, 30000))
      << "the close left behind did not end once its close came back";
  EXPECT_EQ(hanging.count(CallKind::close), 1);
}

// ------------------------------------------------------------- sheet link

// The spreadsheet side gives up on a request or command while the program
// waits on a PLC that answers late, and asks again.
class GivenUpTest : public StartedAppTest {
 protected:
  void TearDown() override {
    plctools::set_tools(recorder_.get());
    StartedAppTest::TearDown();
  }
  std::filesystem::path event_file() const { return tavro::event_state_path(layout_.work_folder); }
  using Asked = std::shared_future<sheetlink::Outcome>;
  // The spreadsheet side's exchange, on a thread of its own.
  template <typename Exchange>
  static Asked ask(Exchange exchange) {
    return std::async(std::launch::async, std::move(exchange)).share();
  }
  static bool done(const Asked& outcome) {
    return outcome.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  }
  // Runs the loop's message handling until the frame has noted `flag`: the
  // message of `asked` comes also after its asker gave up, but never when
  // it was refused without a post.
  bool noted(const std::int32_t& flag, const Asked& asked) {
    const bool came = testsupport::eventually(
        [&] {
          loop_.dispatch(1);
          return flag != 0 || (done(asked) && asked.get().failure == sheetlink::Failure::busy);
        },
        30000);
    return came && flag != 0;
  }
  sheetlink::Outcome start() { return sheet_->command(sheetlink::kCommandStart, "DEMO", "Sheet1", 10000); }
  // Runs the loop until a pass has been through the PLC's late exchange,
  // and no further (a pass that finds the worker in a step leaves its work
  // to the next; the loop's timer runs passes too).
  bool passed_through(const SilentExchange& late) {
    const auto through = [&] { return late.silent_exchanges.load() > 0; };
    return testsupport::eventually(
        [&] {
          if (through()) return true;
          loop_.dispatch(1);
          if (through()) return true;
          app_->OnMainTick();
          return through();
        },
        30000);
  }
};

TEST_F(GivenUpTest, ACommandAskedAgainAfterItsAskerGaveUpIsCarriedOutAndAnswered) {
  // The start command comes while the pass waits on the link-area read, and
  // the read comes back only after its asker has given up; the pass goes
  // on, looking between its exchanges at what came in. Asked again at once,
  // the command is posted rather than refused for the one given up, and the
  // next pass carries it out and answers it.
  Asked first;
  SilentExchange late(
      *memory_, CallKind::read_link_area,
      [&] {
        first = ask([&] { return sheet_->command(sheetlink::kCommandStart, "DEMO", "Sheet1", 200); });
        ASSERT_TRUE(noted(app_->flags.command, first)) << "its message did not reach the frame";
      },
      event_file(), [&] { return done(first); });
  plctools::set_tools(&late);
  env_.ticks += 1001;
  ASSERT_TRUE(passed_through(late));
  ASSERT_TRUE(late.gave_up_in_time.load());
  EXPECT_EQ(first.get().failure, sheetlink::Failure::timed_out);
  EXPECT_EQ(app_->operating.load(), 0) << "not carried out yet";
  plctools::set_tools(recorder_.get());

  const sheetlink::Outcome again = serve([&] { return start(); });
  EXPECT_TRUE(again.answered()) << again.message;
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(app_->operating.load(), 1);
  EXPECT_FALSE(sheet_->status().exchange_open);
  const sheetlink::Outcome stop = serve([&] { return sheet_->command(sheetlink::kCommandStop, "", "", 10000); });
  EXPECT_TRUE(stop.answered()) << "the link goes on: " << stop.message;
  EXPECT_EQ(app_->operating.load(), 0);
}

TEST_F(GivenUpTest, TheLateAnswerOfARequestGivenUpIsNotTakenForTheCommandThatCameMeanwhile) {
  // A single request's write waits on the PLC; its asker gives up, and a
  // stop command comes while the request is still being served. The
  // request's answer, when it comes, is not the stop's: the stop is
  // answered once the next pass has carried it out.
  ASSERT_EQ(serve([&] { return start(); }).code, 0);
  ASSERT_EQ(app_->operating.load(), 1);
  sheetlink::SheetRequest write{};
  write.kind = sheetlink::kRequestWord;
  write.station = 1;
  std::strcpy(write.device, "DT");
  std::strcpy(write.number, "0");
  write.form = 1;
  sheetlink::SheetValue value{};
  value.value = 5;
  std::optional<sheetlink::SheetValue> result;
  Asked first;
  Asked stop;
  SilentExchange late(
      *memory_, CallKind::write_words,
      [&] {
        ASSERT_TRUE(testsupport::eventually([&] { return done(first); }, 30000));
        stop = ask([&] { return sheet_->command(sheetlink::kCommandStop, "", "", 10000); });
        ASSERT_TRUE(noted(app_->flags.command, stop)) << "refused for the request given up";
      },
      event_file());
  plctools::set_tools(&late);
  first = ask([&] { return sheet_->request(write, value, {}, result, 200); });
  ASSERT_TRUE(passed_through(late));
  EXPECT_EQ(late.silent_exchanges.load(), 1);
  EXPECT_EQ(first.get().failure, sheetlink::Failure::timed_out);
  EXPECT_EQ(sheet_->status().collecting, 1) << "the request's answer was taken for the stop's";
  EXPECT_EQ(app_->operating.load(), 1);
  plctools::set_tools(recorder_.get());

  ASSERT_TRUE(stop.valid());
  const sheetlink::Outcome stopped = serve([&] { return stop.get(); });
  EXPECT_TRUE(stopped.answered()) << stopped.message;
  EXPECT_EQ(stopped.code, 0);
  EXPECT_EQ(app_->operating.load(), 0);
  EXPECT_EQ(sheet_->status().collecting, 0);
}

}  // namespace
}  // namespace tavro_test
