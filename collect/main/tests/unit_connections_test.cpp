// The Ethernet unit connections on the in-memory plctools and the fake
// clock: the manager's step driven directly, the worker held, collection
// passes run by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "commonlib/library.h"
#include "ether/unit_connections.h"
#include "link/link_kick.h"
#include "mkwork/unit_files.h"
#include "platform/profile.h"
#include "plclink/records.h"
#include "plctools/codes.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "threads/tavro_thread.h"
#include "units/unit_lists.h"

namespace tavro_test {
namespace {

namespace sf = settingsfiles;
using plctools::CallKind;
using tavro::connected_by::kFirstTrigger;
using tavro::connected_by::kSecondTrigger;

// Events: unit n's first trigger is V(100 + n), its second V(200 + n), its
// connected event V(300 + n); the connect-all, hold and cancel triggers
// are V10, V11 and V12.
constexpr int kConnectAll = 10;
constexpr int kHold = 11;
constexpr int kCancel = 12;
// Per-unit event numbers, derived from the station so that every unit's triggers differ.
int first_event(int station) { return 100 + station; }
int second_event(int station) { return 200 + station; }
int connected_event(int station) { return 300 + station; }

sf::EtherStationRecord unit(int station, int time_limit = 0) {
  sf::EtherStationRecord u{};
  u.used = 1;
  u.station = static_cast<std::int16_t>(station);
  u.ip[0] = 127;
  u.ip[3] = static_cast<std::int16_t>(station + 1);
  u.port = 9000;
  u.connection_type = 1;
  u.own_station = 1;
  u.first_trigger = {1, 22, static_cast<std::int16_t>(first_event(station))};
  u.second_trigger = {1, 22, static_cast<std::int16_t>(second_event(station))};
  u.connected_event = {1, 22, static_cast<std::int16_t>(connected_event(station))};
  u.time_limit = static_cast<std::int16_t>(time_limit);
  return u;
}

class UnitConnectionTest : public AppTest {
 public:
  // Writes the port code into KELM_QORCOMM.INI and builds the general record and a 64-record
  // station file. It then starts the app with that file and opens the spreadsheet side. adjust
  // runs after the defaults, so a test can override max_units or the retry settings.
  void start(const std::vector<sf::EtherStationRecord>& units, std::function<void(sf::EtherGeneralRecord&)> adjust = {}) {
    ASSERT_TRUE(platform::profile::write_int(install_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO",
                                             plclink::kPortCodeEthernet17));
    sf::EtherGeneralRecord general{};
    general.max_units = 3;
    general.connect_all = {1, 22, kConnectAll};
    general.hold = {1, 22, kHold};
    general.cancel = {1, 22, kCancel};
    if (adjust) adjust(general);
    // Given units fill the front of the 64 records. The rest stay zeroed, with used 0.
    std::vector<sf::EtherStationRecord> records(64);
    std::copy(units.begin(), units.end(), records.begin());
    ASSERT_NO_FATAL_FAILURE(start_with_ether_file(mkwork::ether_file_image(general, records)));
    sheet_ = sheetlink::Spreadsheet::open();
    ASSERT_TRUE(sheet_);
    // Cleared so the open and close counts cover only the test's own steps.
    recorder_->clear();
  }
  void TearDown() override {
    // The check on app_ covers a test whose start never made the app.
    if (app_) app_->ReleaseWorker();
    AppTest::TearDown();
  }

  tavro::UnitStateEntry& state(int station) { return app_->UnitStateOf(station); }
  bool event(int number) { return SheetGetEvent(static_cast<std::int16_t>(number)) != 0; }
  // Collection passes until the final cycle is held (bounded).
  void run_final_cycle() {
    // Bounded at 100 passes so a final cycle that never gets held ends the loop instead of
    // hanging. The callers then check collectHeld.
    for (int i = 0; i < 100 && app_->collectHeld.load() == 0; ++i) app_->CollectionDecision();
  }
  // Steps of the manager with final cycles between them until `done`.
  bool step_until(const std::function<bool()>& done, int steps = 20) {
    // Every manager step is followed by final-cycle passes. done() is checked once more at the
    // end, so a state reached on the last step counts.
    for (int i = 0; i < steps && !done(); ++i) {
      app_->ether.Step();
      run_final_cycle();
    }
    return done();
  }

  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
};

TEST_F(UnitConnectionTest, AFirstTriggerConnectsForOneCycleThenLetsTheUnitGo) {
  start({unit(1), unit(2)});
  SheetSetEvent(static_cast<std::int16_t>(first_event(1)), 1);
  app_->ether.Step();
  EXPECT_EQ(state(1).connected_by.load(), kFirstTrigger);
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced);
  EXPECT_EQ(app_->connected_count.load(), 1);
  EXPECT_EQ(app_->IsMainLinkReady(), 1);
  EXPECT_TRUE(event(connected_event(1)));
  EXPECT_EQ(app_->work.station_state[1], plctools::kStationAnswers);
  EXPECT_EQ(state(2).connected_by.load(), 0);
  ASSERT_EQ(recorder_->count(CallKind::open), 1);
  // In this mode the unit's address and name go into the app's main task record.
  const plclink::OpenRecord& opened = app_->MainTask;
  EXPECT_STREQ(opened.task_name, "TAVRO [01]");
  EXPECT_STREQ(opened.unit_name, "127.0.0.2");
  EXPECT_EQ(opened.port_kind, plclink::kPortEthernet17);
  EXPECT_EQ(opened.unit_word, 9000);

  // The first check asks for a final cycle; the unit stays until it was
  // published.
  app_->ether.Step();
  // The second step asks for a final collection pass, which callPassActive shows, and keeps the
  // unit announced.
  EXPECT_EQ(app_->callPassActive, 1);
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced);
  run_final_cycle();
  ASSERT_EQ(app_->collectHeld.load(), 1);
  // Once the final cycle is held, the third step lets the unit go. It closes the record, resets
  // the trigger and clears the pass flags.
  app_->ether.Step();
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kNotConnected);
  EXPECT_EQ(state(1).connected_by.load(), 0);
  EXPECT_EQ(app_->connected_count.load(), 0);
  EXPECT_EQ(app_->IsMainLinkReady(), 0);
  EXPECT_FALSE(event(first_event(1))) << "the trigger is reset";
  EXPECT_EQ(app_->work.station_state[1], plctools::kStationSilent);
  EXPECT_EQ(app_->callPassActive, 0);
  EXPECT_EQ(app_->collectHeld.load(), 0);
  EXPECT_EQ(recorder_->count(CallKind::close), 1);
}

TEST_F(UnitConnectionTest, TheLinkAreaIsReadOnlyWhileAUnitIsConnected) {
  start({unit(1)});
  // No unit connected: the main task is not open, so its link area is not
  // read (nor an error shown) when the link timer expires.
  for (int tick = 0; tick < 3; ++tick) {
    // 1001 ms per tick runs past the link timer's period on each of the three ticks.
    env_.ticks += 1001;
    app_->OnMainTick();
  }
  EXPECT_EQ(recorder_->count(CallKind::read_link_area), 0);
  EXPECT_EQ(recorder_->count(CallKind::check_station), 0);

  SheetSetEvent(static_cast<std::int16_t>(first_event(1)), 1);
  app_->ether.Step();
  ASSERT_EQ(app_->connected_count.load(), 1);
  env_.ticks += 1001;
  app_->OnMainTick();
  EXPECT_EQ(recorder_->count(CallKind::read_link_area), 1);
}

TEST_F(UnitConnectionTest, TheFinalCycleWaitsUntilLinkChannel1HasTakenTheValues) {
  start({unit(1)});
  SheetSetEvent(static_cast<std::int16_t>(first_event(1)), 1);
  app_->ether.Step();
  app_->ether.Step();
  ASSERT_EQ(app_->callPassActive, 1);
  // While channel 1 is marked published, its earlier values are still untaken. Twenty rounds of
  // passes and steps must then neither hold the final cycle nor let the unit go.
  app_->channels[tavro::kDisplayChannel].state = tavro::link_state::kPublished;
  for (int i = 0; i < 20; ++i) {
    app_->CollectionDecision();
    app_->ether.Step();
  }
  EXPECT_EQ(app_->collectHeld.load(), 0);
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced) << "not let go while channel 1 is busy";
  // Once channel 1 is idle, the final cycle can be held and the next step lets the unit go.
  app_->channels[tavro::kDisplayChannel].state = tavro::link_state::kIdle;
  run_final_cycle();
  app_->ether.Step();
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kNotConnected);
}

TEST_F(UnitConnectionTest, ASecondTriggerHoldsTheUnitUntilItGoesOffOrTheTimeLimitPasses) {
  // Unit 1 has time limit 0 and unit 2 has limit 1; the comment below reads the limit as minutes.
  start({unit(1, 0), unit(2, 1)});
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 1);
  SheetSetEvent(static_cast<std::int16_t>(second_event(2)), 1);
  app_->ether.Step();
  ASSERT_EQ(app_->connected_count.load(), 2);
  EXPECT_EQ(state(1).connected_by.load(), kSecondTrigger);

  // A minute and a bit: unit 2's limit has passed, unit 1 has none.
  env_.ticks += 60 * 1000 + 1;
  EXPECT_TRUE(step_until([&] { return state(2).state.load() == tavro::unit_state::kNotConnected; }));
  EXPECT_FALSE(event(second_event(2)));
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced);
  // A whole day passes, and unit 1 still stays.
  env_.ticks += 24 * 60 * 60 * 1000;
  for (int i = 0; i < 5; ++i) {
    app_->ether.Step();
    run_final_cycle();
  }
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced) << "a time limit of 0 never ends";

  // The event goes off: the hand-shake goes on even when it comes back.
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 0);
  // The step sees the event off and starts letting the unit go, so setting the event again
  // afterwards does not keep it.
  app_->ether.Step();
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 1);
  EXPECT_TRUE(step_until([&] { return state(1).state.load() == tavro::unit_state::kNotConnected; }));
  EXPECT_FALSE(event(second_event(1)));
}

TEST_F(UnitConnectionTest, AUnitThatDoesNotAnswerIsTriedTheRetryCountPlusOneTimes) {
  // retry_count 3 means 4 tries in all. 40 steps of 2500 ms each leave room for all of them with
  // the interval between them.
  start({unit(7)}, [](sf::EtherGeneralRecord& g) {
    g.retry_count = 3;
    g.retry_interval = 5;
  });
  model_.set_station_present(7, false);
  SheetSetEvent(static_cast<std::int16_t>(first_event(7)), 1);
  int attempts = 0;
  for (int i = 0; i < 40; ++i) {
    const int before = recorder_->count(CallKind::open);
    app_->ether.Step();
    if (recorder_->count(CallKind::open) > before) ++attempts;
    // Each retry waits for the interval: a step half-way tries nothing.
    env_.ticks += 2500;
  }
  EXPECT_EQ(attempts, 4);
  EXPECT_FALSE(event(first_event(7))) << "after the last attempt the trigger is reset";
  EXPECT_EQ(state(7).failed.load(), 0);
  EXPECT_EQ(app_->connected_count.load(), 0);
  // Each of the four opens is closed again.
  EXPECT_EQ(recorder_->count(CallKind::close), 4) << "every opened record is closed again";
  const auto error = sheet_->message(sheetlink::kChannelError);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->text.empty());
}

TEST_F(UnitConnectionTest, ConnectAllReadsTheUnitsOneAfterAnother) {
  // Unit 2's first-trigger flag is cleared, so connect-all skips it.
  sf::EtherStationRecord no_first = unit(2);
  no_first.first_trigger.flag = 0;
  start({unit(1), no_first, unit(3), unit(5)});
  SheetSetEvent(kConnectAll, 1);
  std::vector<int> order;
  for (int i = 0; i < 60 && order.size() < 3; ++i) {
    app_->ether.Step();
    // At most one unit is connected at a time, even though max_units is 3.
    ASSERT_LE(app_->connected_count.load(), 1) << "never together";
    // A station is recorded when it is first seen connected. It is not recorded again while it
    // stays, so the list shows the order in which units are taken.
    for (int station : {1, 3, 5}) {
      if (state(station).state.load() != tavro::unit_state::kNotConnected &&
          (order.empty() || order.back() != station)) {
        order.push_back(station);
      }
    }
    run_final_cycle();
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5}));
  EXPECT_FALSE(event(kConnectAll));
  EXPECT_EQ(state(2).connected_by.load(), 0);
}

TEST_F(UnitConnectionTest, HoldAndCancelTriggersStopTheQueue) {
  start({unit(1), unit(3)});
  SheetSetEvent(kConnectAll, 1);
  SheetSetEvent(kHold, 1);
  // While hold is on, the step leaves connect-all set and starts no unit.
  app_->ether.Step();
  EXPECT_TRUE(event(kConnectAll)) << "held: nothing happens";
  EXPECT_FALSE(event(first_event(1)));
  SheetSetEvent(kHold, 0);
  SheetSetEvent(kCancel, 1);
  // Cancel clears both connect-all and itself, and nothing connects.
  app_->ether.Step();
  EXPECT_FALSE(event(kConnectAll));
  EXPECT_FALSE(event(kCancel));
  EXPECT_FALSE(event(first_event(1)));
  EXPECT_EQ(app_->connected_count.load(), 0);
}

TEST_F(UnitConnectionTest, TheMaximumIsNeverExceededAndAFurtherTriggerWaits) {
  // With max_units 1, unit 2's trigger stays set until unit 1 lets go. Then unit 2 connects, and
  // the count stays 1.
  start({unit(1), unit(2)}, [](sf::EtherGeneralRecord& g) { g.max_units = 1; });
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 1);
  SheetSetEvent(static_cast<std::int16_t>(second_event(2)), 1);
  for (int i = 0; i < 5; ++i) app_->ether.Step();
  EXPECT_EQ(app_->connected_count.load(), 1);
  EXPECT_EQ(state(2).state.load(), tavro::unit_state::kNotConnected);
  EXPECT_TRUE(event(second_event(2))) << "the trigger waits";
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 0);
  EXPECT_TRUE(step_until([&] { return state(2).state.load() == tavro::unit_state::kAnnounced; }));
  EXPECT_EQ(state(1).state.load(), tavro::unit_state::kNotConnected);
  EXPECT_EQ(app_->connected_count.load(), 1);
}

TEST_F(UnitConnectionTest, ATriggerOfAUnitConnectedOtherwiseIsResetWithMessage277) {
  start({unit(4)});
  // A connected_by value that is neither trigger. The trigger is reset without any open, and the
  // "already connected" message is shown.
  state(4).connected_by = 4;  // accepted as a caller
  SheetSetEvent(static_cast<std::int16_t>(first_event(4)), 1);
  app_->ether.Step();
  EXPECT_FALSE(event(first_event(4)));
  EXPECT_EQ(recorder_->count(CallKind::open), 0);
  EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, "Station 4 is already connected.");
  EXPECT_EQ(app_->IsMainLinkReady(), 0);
}

TEST_F(UnitConnectionTest, CheckStationsProbesOnlyTheStationsOfConnectedUnits) {
  start({unit(1), unit(2)});
  SheetSetEvent(static_cast<std::int16_t>(second_event(2)), 1);
  app_->ether.Step();
  recorder_->clear();
  // Only unit 2 is connected, so only station 2 is probed. The station number is the first
  // argument of each check_station call.
  app_->CheckStations(0);
  std::vector<int> probed;
  for (const auto& call : recorder_->calls()) {
    if (call.kind == CallKind::check_station) probed.push_back(static_cast<int>(call.args.at(0)));
  }
  EXPECT_EQ(probed, (std::vector<int>{2}));
}

TEST_F(UnitConnectionTest, ClosingTheProgramClosesEveryConnectedUnit) {
  start({unit(1), unit(2), unit(3)});
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 1);
  SheetSetEvent(static_cast<std::int16_t>(second_event(3)), 1);
  app_->ether.Step();
  ASSERT_EQ(app_->connected_count.load(), 2);
  recorder_->clear();
  // Both connected units are closed and the count drops to 0, with no thread left behind.
  app_->OnClose();
  EXPECT_EQ(recorder_->count(CallKind::close), 2);
  EXPECT_EQ(app_->connected_count.load(), 0);
  EXPECT_FALSE(app_->left_threads_behind());
}

TEST_F(UnitConnectionTest, TheCallPassAskedForByTheUnitStepStartsInTheSameDispatch) {
  start({unit(1)});
  SheetSetEvent(static_cast<std::int16_t>(first_event(1)), 1);
  app_->ether.Step();
  ASSERT_EQ(state(1).state.load(), tavro::unit_state::kAnnounced);
  // A pass finished before the unit's final cycle was asked for must not
  // count as that cycle.
  app_->collectDone = 1;
  // All timers are cleared so that only the Ethernet timer drives this dispatch. The pass the unit
  // step asks for is expected to start in the same dispatch and to reset the stale collectDone.
  for (auto& t : app_->timers) t.expired = 0;
  app_->timers[tavro::timer::kEthernet].expired = 1;
  app_->DispatchJobs();
  EXPECT_EQ(app_->callPassActive, 1);
  EXPECT_EQ(app_->passStarted, 1);
  EXPECT_EQ(app_->collectDone.load(), 0);
}

// The server mode: the units are the data-logger units of W_DLUDATA.PLC,
// reached at the address they last called in from (commonlib's list).
sf::DataLoggerUnitRecord logger(int number, int ether_type, int time_limit = 0) {
  // A used data-logger unit whose three events follow the same numbering as unit(). The third
  // event becomes the connected event. Its settings give the time limit, address word 10 and
  // contact time 60, on port 9094. ether_type picks the kind word: the cases expect 2 for type 1
  // and 3 for types 0 and 2.
  sf::DataLoggerUnitRecord u{};
  u.unit = static_cast<std::int16_t>(number);
  u.used = 1;
  u.first_flag = 1;
  u.first_event = static_cast<std::int16_t>(first_event(number));
  u.second_flag = 1;
  u.second_event = static_cast<std::int16_t>(second_event(number));
  u.third_flag = 1;
  u.third_event = static_cast<std::int16_t>(connected_event(number));
  u.settings[sf::kDataLoggerTimeLimit] = static_cast<std::int16_t>(time_limit);
  u.settings[sf::kDataLoggerAddressWord] = 10;
  u.settings[sf::kDataLoggerContactTime] = 60;
  u.port = 9094;
  u.ether_type = static_cast<std::int16_t>(ether_type);
  return u;
}

void list_caller(int number, const char* address) {
  // Lists unit `number` as having called in from `address` on port 9094. The address is copied
  // without a NUL and cut at the field's size, and the list is expected to accept it (return 1).
  commonlib::DluEntry entry{};
  entry.unit_no = static_cast<std::int16_t>(number);
  std::memcpy(entry.ip_address, address, std::min(std::strlen(address), sizeof entry.ip_address));
  entry.port = 9094;
  ASSERT_EQ(commonlib_SetDluData(entry), 1);
}

class ServerUnitTest : public UnitConnectionTest {
 public:
  // Turns SERVERMODE=0 into SERVERMODE=1 in TAVRO.INI, asserting first that the text is there. It
  // then writes W_DLUDATA.PLC with room for 4 units, starts the app, reads the demo sheet and
  // holds the worker.
  void start_server(const std::vector<sf::DataLoggerUnitRecord>& units) {
    ASSERT_TRUE(platform::profile::write_int(install_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO",
                                             plclink::kPortCodeEthernet17));
    std::string ini = testsupport::read_file(work("TAVRO.INI"));
    const std::string off = "SERVERMODE=0";
    ASSERT_NE(ini.find(off), std::string::npos);
    ini.replace(ini.find(off), off.size(), "SERVERMODE=1");
    write_work_ini(ini);
    sf::DataLoggerGeneralRecord general{};
    general.settings11[sf::kDataLoggerMaxUnits] = 4;
    general.flag = 1;
    testsupport::write_file(work("W_DLUDATA.PLC"), mkwork::datalogger_file_image(general, units));
    tavro::CTavroApp& app = make_app();
    // On failure, the first message box the start-up showed is printed.
    ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
    ASSERT_EQ(app.settings.server_mode, 1);
    ASSERT_EQ(app.LsExcelSheetRead("DEMO_Sheet1"), 0);
    app.HoldWorker();
    sheet_ = sheetlink::Spreadsheet::open();
    ASSERT_TRUE(sheet_);
    recorder_->clear();
  }
};

TEST_F(ServerUnitTest, AUnitIsOpenedAtTheAddressItCalledInFromWithTheKindWordOfItsType) {
  struct Case {
    int station;
    int ether_type;
    const char* address;  // nullptr: the unit never called in
    std::int16_t kind;    // the unit-kind word; 0: not opened
  };
  // Station 250 never calls in: nothing is opened, the trigger is reset at once, and "does not
  // answer" is shown. The other three connect, so the count ends at 3.
  const Case cases[] = {
      {3, 1, "127.0.0.4", 2},
      {4, 0, "127.0.0.5", 3},
      {5, 2, "127.0.0.6", 3},
      {250, 1, nullptr, 0},
  };
  std::vector<sf::DataLoggerUnitRecord> units;
  for (const Case& c : cases) units.push_back(logger(c.station, c.ether_type));
  start_server(units);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    // The caller is listed before the trigger, so the step finds an address.
    if (c.address != nullptr) list_caller(c.station, c.address);
    const int opens = recorder_->count(CallKind::open);
    SheetSetEvent(static_cast<std::int16_t>(second_event(c.station)), 1);
    app_->ether.Step();
    if (c.kind == 0) {
      EXPECT_EQ(recorder_->count(CallKind::open), opens) << "nothing to open without an address";
      EXPECT_EQ(state(c.station).connected_by.load(), 0);
      EXPECT_FALSE(event(second_event(c.station))) << "given up at once";
      EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, "Station 250 does not answer.");
      continue;
    }
    ASSERT_EQ(state(c.station).connected_by.load(), kSecondTrigger);
    const plclink::OpenRecord& opened = app_->MainTask;
    EXPECT_EQ(opened.task_name, tavro::unit_task_name(c.station));
    EXPECT_STREQ(opened.unit_name, c.address);
    EXPECT_EQ(opened.unit_kind, c.kind);
    EXPECT_EQ(opened.unit_word, 9094);
    // Every opened server unit is expected to carry connection type 2, whatever its ether_type.
    EXPECT_EQ(opened.line_word4, 2) << "connection type";
    EXPECT_TRUE(event(connected_event(c.station)));
  }
  EXPECT_EQ(app_->connected_count.load(), 3);
}

TEST_F(ServerUnitTest, AConnectedUnitKeepsItsAddressWhateverCallsComeMeanwhile) {
  start_server({logger(3, 1)});
  list_caller(3, "127.0.0.4");
  SheetSetEvent(static_cast<std::int16_t>(second_event(3)), 1);
  app_->ether.Step();
  ASSERT_EQ(state(3).state.load(), tavro::unit_state::kAnnounced);
  // Another caller claims unit 3 while it is connected.
  list_caller(3, "127.0.0.9");
  SheetSetEvent(static_cast<std::int16_t>(second_event(3)), 0);
  recorder_->clear();
  // The close goes to the address the unit was opened at. Only a new connection, made below, takes
  // the address from the list.
  ASSERT_TRUE(step_until([&] { return state(3).state.load() == tavro::unit_state::kNotConnected; }));
  EXPECT_EQ(recorder_->count(CallKind::close), 1);
  EXPECT_STREQ(app_->MainTask.unit_name, "127.0.0.4") << "closed where it was opened";
  // A new connection follows the list.
  SheetSetEvent(static_cast<std::int16_t>(second_event(3)), 1);
  app_->ether.Step();
  ASSERT_EQ(state(3).state.load(), tavro::unit_state::kAnnounced);
  EXPECT_STREQ(app_->MainTask.unit_name, "127.0.0.9");
}

TEST(ServerUnitList, TheDataLoggerListReadsAsAStationListOfItsUnitsInUse) {
  tavro::DataLoggerList list;
  // Each event entry is a number and a flag: {10, 1} becomes a connect-all trigger with number 10
  // and flag 1.
  list.general.events[sf::kDataLoggerConnectAllEvent] = {10, 1};
  list.general.events[sf::kDataLoggerHoldEvent] = {11, 0};
  list.general.events[sf::kDataLoggerCancelEvent] = {12, 1};
  list.general.settings11[sf::kDataLoggerRetryInterval] = 90;
  list.general.settings11[sf::kDataLoggerMaxUnits] = 2;
  sf::DataLoggerUnitRecord named = logger(7, 1, 15);
  std::memcpy(named.name, "Press 7", 7);
  named.contact_flag = 1;
  named.contact_kind = 1;
  named.contact_number = 0x21;
  sf::DataLoggerUnitRecord no_contact = logger(8, 0);
  no_contact.contact_kind = 2;
  no_contact.third_flag = 0;
  // Numbers that are no station, and a number listed twice, are left out.
  list.units = {logger(0, 1), named, logger(255, 1), no_contact, logger(7, 0)};
  const tavro::EtherList ether = tavro::server_ether_list(list);
  const sf::EtherGeneralRecord& g = ether.general;
  EXPECT_EQ((std::vector<int>{g.connect_all.flag, g.connect_all.number, g.hold.flag, g.cancel.flag, g.cancel.number}),
            (std::vector<int>{1, 10, 0, 1, 12}));
  EXPECT_EQ(g.retry_interval, 90);
  EXPECT_EQ(g.max_units, 2);
  // The converted list has retry_count 0, though the data-logger general record sets a retry
  // interval.
  EXPECT_EQ(g.retry_count, 0);
  ASSERT_EQ(ether.stations.size(), 2u);
  const sf::EtherStationRecord a = ether.stations[0];
  EXPECT_EQ(a.station, 7);
  EXPECT_EQ(tavro::field_text(a.unit_name), "Press 7");
  EXPECT_EQ((std::vector<int>{a.first_trigger.flag, a.first_trigger.kind, a.first_trigger.number}),
            (std::vector<int>{1, 22, first_event(7)}));
  EXPECT_EQ(a.second_trigger.number, second_event(7));
  EXPECT_EQ((std::vector<int>{a.time_limit, a.address_word, a.contact_time, a.port, a.connection_type}),
            (std::vector<int>{15, 10, 60, 9094, 2}));
  EXPECT_EQ((std::vector<int>{a.notify_contact.flag, a.notify_contact.kind, a.notify_contact.number}),
            (std::vector<int>{1, 1, 0x21}));
  EXPECT_EQ((std::vector<int>{a.connected_event.flag, a.connected_event.number}),
            (std::vector<int>{1, connected_event(7)}));
  const sf::EtherStationRecord b = ether.stations[1];
  EXPECT_EQ(b.station, 8);
  // Unit 8 has a contact kind but no contact flag, so it gives no notify contact. Its third flag
  // is cleared, so it gives no connected event either.
  EXPECT_EQ(b.notify_contact.flag, 0);
  EXPECT_EQ(b.connected_event.flag, 0);
}

// The Ethernet-thread mode: the manager makes the thread, the thread
// connects, collects and lets go of its unit, the manager removes it.
class UnitThreadTest : public UnitConnectionTest {
 public:
  // Thread mode is switched on after start, so the manager makes a thread for each unit it
  // connects.
  void start_threads(const std::vector<sf::EtherStationRecord>& units) {
    start(units);
    app_->settings.ether_thread_mode = 1;
  }
  // What the main loop does meanwhile: its ticks move on and it clears the
  // unit-announced flags.
  bool run_until(const std::function<bool()>& done) {
    // Each poll moves the fake clock 200 ms and clears the unit-announced flags, as the main loop
    // would. 20000 is the bound handed to eventually.
    return testsupport::eventually(
        [&] {
          env_.ticks += 200;
          for (auto& announced : app_->unit_announced) announced = 0;
          return done();
        },
        20000);
  }
  // Null while the manager has made no thread.
  tavro::CEtherThread* thread() { return app_->EtherThreadList.empty() ? nullptr : app_->EtherThreadList[0].get(); }
};

TEST_F(UnitThreadTest, AThreadConnectsItsUnitPublishesAFinalCycleAndEnds) {
  start_threads({unit(1), unit(2)});
  const std::string main_address = app_->MainTask.unit_name;
  SheetSetEvent(static_cast<std::int16_t>(first_event(2)), 1);
  // Unit 2 is the second record, hence connection_index 1. A further step must not make a second
  // thread for it.
  app_->ether.Step();
  ASSERT_EQ(app_->EtherThreadList.size(), 1u);
  tavro::CEtherThread* t = thread();
  EXPECT_EQ(t->station(), 2);
  EXPECT_EQ(t->connection_index(), 1);
  app_->ether.Step();
  EXPECT_EQ(app_->EtherThreadList.size(), 1u) << "one thread per unit";

  // Link channel 1 has not taken the values: the unit stays.
  app_->channels[tavro::kDisplayChannel].state = tavro::link_state::kPublished;
  ASSERT_TRUE(run_until([&] { return t->final_cycle_wanted.load() != 0; }));
  const std::uint64_t steps = t->steps();
  ASSERT_TRUE(run_until([&] { return t->steps() > steps + 5; }));
  EXPECT_EQ(state(2).state.load(), tavro::unit_state::kAnnounced);
  EXPECT_EQ(t->final_cycle_published.load(), 0);
  EXPECT_EQ(std::string(app_->MainTask.unit_name), main_address) << "a thread never writes the main task";
  EXPECT_STREQ(t->private_open.unit_name, "127.0.0.3");

  // Once channel 1 is idle, the thread publishes, lets the unit go with a single close and ends.
  // The next manager step removes it from the list.
  app_->channels[tavro::kDisplayChannel].state = tavro::link_state::kIdle;
  ASSERT_TRUE(run_until([&] { return t->ended(); }));
  EXPECT_EQ(state(2).state.load(), tavro::unit_state::kNotConnected);
  EXPECT_EQ(app_->connected_count.load(), 0);
  EXPECT_FALSE(event(first_event(2)));
  EXPECT_EQ(recorder_->count(CallKind::close), 1) << "closed once, not again when the thread ended";
  app_->ether.Step();
  EXPECT_TRUE(app_->EtherThreadList.empty());
}

TEST_F(UnitThreadTest, AThreadStoppedWithTheProgramClosesItsUnit) {
  start_threads({unit(3)});
  SheetSetEvent(static_cast<std::int16_t>(second_event(3)), 1);
  app_->ether.Step();
  ASSERT_TRUE(run_until([&] { return state(3).state.load() == tavro::unit_state::kAnnounced; }));
  // Stopping the threads closes the connected unit once and brings the count to 0.
  app_->StopThreads();
  EXPECT_EQ(recorder_->count(CallKind::close), 1);
  EXPECT_EQ(app_->connected_count.load(), 0);
}

// A stopped thread leaves its station taken as answering while its unit is
// no longer connected: an event's exchange with the station is refused and
// said (message 301), and goes through no other record; the file event's
// row keeps the station's columns empty.
TEST_F(UnitThreadTest, AStationsEventsAreRefusedOnceItsUnitIsNoLongerConnected) {
  start_threads({unit(1)});
  // DT0 of station 1 holds 1234, so an exchange that did get through would show a value in the
  // row.
  model_.set_word(1, plcsim::Area::DT, 0, 1234);
  SheetSetEvent(static_cast<std::int16_t>(second_event(1)), 1);
  app_->ether.Step();
  ASSERT_TRUE(run_until([&] { return state(1).state.load() == tavro::unit_state::kAnnounced; }));
  app_->StopThreads();
  // After the stop, station 1 is still marked as answering while its unit is no longer connected.
  ASSERT_EQ(app_->work.station_state[1], plctools::kStationAnswers) << "as the events see it";
  recorder_->clear();
  const std::string refused = "Station 1: its Ethernet unit is not connected; nothing was sent to it.";

  // The demo's file event V10: a row of DT0 and DT1 of station 1.
  SheetSetEvent(16, 1);
  EXPECT_EQ(app_->cFile.CheckFileEvents(0), 1);
  // The date and time come from the fake clock, and the two DT columns stay empty.
  EXPECT_EQ(testsupport::read_file(work("DEMO.1")), "\"12/13/2026\",\"01:02:03\",\"\",\"\"\r\n");
  EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, refused);
  // Overwrites the error channel, so the message checked after the timer is the timer's own.
  SheetShowError(sheetlink::kShowTextOnly, "-");

  // Interval timer 2 pulses R0 of station 1 every second.
  app_->cTimer.ApplyCyclicCommand(2, 1, 1);
  // Moving the local clock by two seconds makes the one-second interval due.
  env_.local.second += 2;
  app_->cTimer.CheckTimers();
  EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, refused);

  // No call at all reached plctools.
  EXPECT_EQ(recorder_->summaries(), std::vector<std::string>{}) << "no exchange at all";
}

TEST(UnitNames, ALongNameIsCutWithoutLeavingHalfACharacter) {
  struct Case {
    std::string name;
    std::size_t tail;
    std::string cut;
  };
  const std::string kanji = "\x8a\xbf";  // one double-byte character
  // With a tail of 10 the cut is 68 bytes. 80 a's become 68. A double-byte character in bytes 68
  // and 69 cannot be split, so it is replaced by a space, keeping 68. A character ending at byte
  // 68 stays whole.
  const Case cases[] = {
      {"Press 1", 10, "Press 1"},
      {std::string(80, 'a'), 10, std::string(68, 'a')},
      {std::string(67, 'a') + kanji + "bc", 10, std::string(67, 'a') + " "},
      {std::string(66, 'a') + kanji + kanji, 10, std::string(66, 'a') + kanji},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tavro::cut_unit_name(c.name, c.tail), c.cut) << c.name.size();
  }
  // The station is written with two digits inside brackets after the program name.
  EXPECT_EQ(tavro::unit_task_name(3), "TAVRO [03]");
}

}  // namespace
}  // namespace tavro_test
