// The Ethernet alarm reception on the in-memory plctools and the fake
// clock: callers come through the core seam's server check, their request
// words sit in the simulated station, the context's step is driven by the
// test with the worker held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "alarm/alarm_reception.h"
#include "alarm/unit_request.h"
#include "app_fixture.h"
#include "commonlib/library.h"
#include "mkwork/unit_files.h"
#include "platform/profile.h"
#include "plclink/codes.h"
#include "plctools/codes.h"
#include "sheet_fixture.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"
#include "testsupport/texts.h"

namespace tavro_test {
namespace {

namespace sf = settingsfiles;
using plctools::CallKind;

// The caller is station 5 at 127.0.0.6; its request sits in DT100-102, its
// notify contact is R100, its reception event V405. Request word 0x123
// names the event relay 12 x 16 + 3 = V195.
constexpr int kStation = 5;
constexpr const char* kAddress = "127.0.0.6";
constexpr int kRequestRegister = 100;
constexpr int kContact = 100;
constexpr int kKeepEvent = 405;
constexpr std::int16_t kRequestWord = 0x123;
constexpr int kRequestedEvent = 195;

sf::EtherStationRecord caller_unit(int keep_minutes = 0) {
  sf::EtherStationRecord u{};
  u.used = 1;
  u.station = kStation;
  u.ip[0] = 127;
  u.ip[3] = 6;
  u.port = 9000;
  u.connection_type = 1;
  u.own_station = 1;
  u.notify_contact = {1, 1, kContact};
  u.reception_kind = 22;
  u.reception_number = kKeepEvent;
  u.reception_time = static_cast<std::int16_t>(keep_minutes);
  u.contact_time = 2;
  return u;
}

class AlarmReceptionTest : public AppTest {
 public:
  // `reception` and `informing` are the two switches of the general record.
  void start(int reception, int informing, int keep_minutes = 0) {
    ASSERT_TRUE(platform::profile::write_int(install_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO",
                                             plclink::kPortCodeEthernet17));
    sf::EtherGeneralRecord general{};
    general.reception = static_cast<std::int16_t>(reception);
    general.informing = static_cast<std::int16_t>(informing);
    general.receive_port_count = 2;
    general.receive_ports[0] = 6000;
    general.receive_ports[1] = 6001;
    general.request_kind = plclink::kDeviceDT;
    general.request_number = kRequestRegister;
    std::vector<sf::EtherStationRecord> records(64);
    records[0] = caller_unit(keep_minutes);
    ASSERT_NO_FATAL_FAILURE(start_with_ether_file(mkwork::ether_file_image(general, records)));
    sheet_ = sheetlink::Spreadsheet::open();
    ASSERT_TRUE(sheet_);
    // What a case before this one left behind.
    SheetSetEvent(kRequestedEvent, 0);
    SheetSetEvent(kKeepEvent, 0);
    model_.set_contact(kStation, plcsim::Area::R, kContact, false);
    core_.callers.clear();
    core_.server_connects = 0;
    recorder_->clear();
  }
  void TearDown() override {
    if (app_) app_->ReleaseWorker();
    AppTest::TearDown();
  }

  void request(std::int16_t unit, std::int16_t word, std::int16_t keep) {
    model_.set_word(kStation, plcsim::Area::DT, kRequestRegister, static_cast<std::uint16_t>(unit));
    model_.set_word(kStation, plcsim::Area::DT, kRequestRegister + 1, static_cast<std::uint16_t>(word));
    model_.set_word(kStation, plcsim::Area::DT, kRequestRegister + 2, static_cast<std::uint16_t>(keep));
  }
  void call(const std::string& address = kAddress) { core_.callers.push_back({address, 9100}); }
  void step() { app_->alarm.AlarmContextStep(); }
  bool event(int number) { return SheetGetEvent(static_cast<std::int16_t>(number)) != 0; }
  tavro::AlarmSlot& slot(int i) { return app_->alarm.slots()[static_cast<std::size_t>(i)]; }
  std::int16_t connected_by() { return app_->UnitStateOf(kStation).connected_by.load(); }
  std::string error_text() {
    const auto view = sheet_->message(sheetlink::kChannelError);
    return view && view->shown ? view->text : std::string();
  }
  // The values written to the notify contact, in order.
  std::vector<long long> contact_writes() {
    std::vector<long long> values;
    for (const auto& c : recorder_->calls()) {
      if (c.kind == CallKind::write_bit && c.args.size() == 4 && c.args[2] == kContact) values.push_back(c.args[3]);
    }
    return values;
  }
  // Steps with collection between them until `done` (bounded): the
  // worker's passes, or in the thread mode the context's own collection
  // each step. The spreadsheet side takes what is handed over.
  bool step_until(const std::function<bool()>& done) {
    for (int i = 0; i < 20 && !done(); ++i) {
      expire_collection();
      step();
      take_values();
      for (int j = 0; j < 100 && app_->collectHeld.load() == 0 && app_->callPassActive != 0; ++j) {
        app_->CollectionDecision();
        take_values();
      }
    }
    return done();
  }

  void use_threads() {
    app_->settings.ether_thread_mode = 1;
    ASSERT_EQ(app_->alarm.OpenAlarmSlots(), 0);
  }
  // The caller's cells: `words` one-word items from DT0 of its station, and
  // its contact R0.
  void load_caller_sheet(int words = 1) {
    std::vector<SheetDefinitionRecord> records;
    for (int i = 0; i < words; ++i) {
      records.push_back(
          word(kStation, "DT", static_cast<std::int16_t>(i), static_cast<std::int16_t>(2 + i)));
    }
    records.push_back(contact(kStation, "R", 0, 1));
    testsupport::write_file(work("T_Sheet.DAT"), sheet_bytes(records));
    ASSERT_EQ(app_->LsExcelSheetRead("T_Sheet"), 0);
    app_->operating = 1;
  }
  void expire_collection() { app_->timers[tavro::timer::kCollect].expired = 1; }
  // The records handed over since the last look; link channel 1 is idle
  // again, as after the spreadsheet side's answer.
  std::vector<sheetlink::DisplayRecord> take_values() {
    std::vector<sheetlink::DisplayRecord> records = sheet_->take_display_values().records;
    app_->channels[tavro::kDisplayChannel].clear();
    return records;
  }
  // One round of collection: a whole pass of the worker, or one step of
  // the context with the collection timer expired. DT0's value handed
  // over, or -1.
  int collect_round(bool threads) {
    if (threads) {
      expire_collection();
      step();
    } else {
      app_->collection.pass_complete = 0;
      for (int i = 0; i < 300 && app_->collection.pass_complete.load() == 0; ++i) {
        app_->CollectionDecision();
      }
    }
    int shown = -1;
    for (const auto& r : take_values()) {
      if (r.type == 1 && r.station == kStation && r.cell[0] == 2) shown = r.values[0];
    }
    return shown;
  }

  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
};

TEST(AlarmReceptionMode, ComesFromThePortCountAndTheTwoSwitches) {
  struct Case {
    int ports, reception, informing;
    std::int16_t mode;
  };
  for (const Case& c : std::vector<Case>{{2, 1, 0, tavro::reception_mode::kKept},
                                         {2, 0, 1, tavro::reception_mode::kOneShot},
                                         {2, 1, 1, tavro::reception_mode::kUnitDecides},
                                         {2, 0, 0, tavro::reception_mode::kOff},
                                         {0, 1, 1, tavro::reception_mode::kOff},
                                         {2, 2, 0, tavro::reception_mode::kOff}}) {
    EXPECT_EQ(tavro::alarm_reception_mode_of(c.ports, c.reception, c.informing), c.mode)
        << c.ports << " " << c.reception << " " << c.informing;
  }
}

TEST(UnitRequest, NamesAnEventRelayOnlyWithinRange) {
  struct Case {
    std::int16_t word;
    int event;  // -1: refused
  };
  for (const Case& c : std::vector<Case>{{0x123, 195},
                                         {0, 0},
                                         {0x99F, 1599},
                                         {0x0A5, -1},  // "A5" is no relay text
                                         {0xA00, -1},
                                         {4096, -1},
                                         {-1, -1},
                                         {32767, -1}}) {
    const auto event = tavro::requested_event(c.word);
    EXPECT_EQ(event ? *event : -1, c.event) << c.word;
  }
  const std::int16_t keep[] = {7, 0x123, 1};
  const std::int16_t once[] = {7, 0x123, 0};
  EXPECT_EQ(tavro::parse_unit_request(keep, tavro::reception_mode::kUnitDecides).kind, tavro::call_kind::kKept);
  EXPECT_EQ(tavro::parse_unit_request(once, tavro::reception_mode::kUnitDecides).kind, tavro::call_kind::kOneShot);
  EXPECT_EQ(tavro::parse_unit_request(once, tavro::reception_mode::kKept).kind, tavro::call_kind::kKept);
  EXPECT_EQ(tavro::parse_unit_request(keep, tavro::reception_mode::kOneShot).kind, tavro::call_kind::kOneShot);
  EXPECT_EQ(tavro::parse_unit_request(keep, tavro::reception_mode::kOneShot).unit, 7);
  EXPECT_FALSE(tavro::parse_unit_request(std::span<const std::int16_t>(keep, 2), 3).event) << "too short";
}

TEST_F(AlarmReceptionTest, TheModeOpensOneSlotPerReceivePortAndCloseClosesThem) {
  start(1, 1);
  EXPECT_EQ(app_->alarm_reception_mode, tavro::reception_mode::kUnitDecides);
  EXPECT_EQ(app_->alarm_open, 1);
  ASSERT_EQ(app_->alarm.slot_count(), 2);
  EXPECT_STREQ(slot(0).record.task_name, "TAVROALM [01]");
  EXPECT_STREQ(slot(1).record.task_name, "TAVROALM [02]");
  EXPECT_EQ(slot(0).record.line_word2, 6000);
  EXPECT_EQ(slot(1).record.line_word2, 6001);
  EXPECT_EQ(slot(0).record.port_kind, plclink::kPortEthernetServer);
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
  EXPECT_NE(slot(0).record.task_number, 0);
  app_->OnClose();
  EXPECT_EQ(recorder_->count(CallKind::close), 2);
  EXPECT_EQ(app_->alarm.slot_count(), 0);
  EXPECT_EQ(app_->alarm_open, 0);
}

TEST_F(AlarmReceptionTest, WithBothSwitchesOffNothingListens) {
  start(0, 0);
  EXPECT_EQ(app_->alarm_reception_mode, tavro::reception_mode::kOff);
  EXPECT_EQ(app_->alarm.slot_count(), 0);
  EXPECT_EQ(app_->alarm_open, 0);
}

// Each mode, and the unit's own keep word in mode 3: the event is set, the
// notify contact pulsed (0, then 1), and a one-shot caller is let go within
// the step (the contact back to 0) while a kept one stays.
TEST_F(AlarmReceptionTest, ACallerIsServedAsTheModeAndItsRequestSay) {
  struct Case {
    int reception, informing;
    std::int16_t keep;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{{0, 1, 1, false}, {1, 0, 0, true}, {1, 1, 0, false}, {1, 1, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.reception) + std::to_string(c.informing) + " keep " + std::to_string(c.keep));
    start(c.reception, c.informing);
    request(0, kRequestWord, c.keep);
    call();
    step();
    EXPECT_TRUE(event(kRequestedEvent));
    EXPECT_NE(message_log().find("V 195"), std::string::npos) << message_log();
    EXPECT_EQ(core_.server_connects, 1);
    EXPECT_EQ(recorder_->count(CallKind::server_attach), 1);
    if (c.kept) {
      EXPECT_EQ(contact_writes(), (std::vector<long long>{0, 1}));
      EXPECT_EQ(connected_by(), tavro::call_kind::kKept);
      EXPECT_EQ(app_->accepted_count.load(), 1);
      EXPECT_EQ(app_->IsMainLinkReady(), 1);
      EXPECT_EQ(slot(0).accepted, 1);
      EXPECT_TRUE(event(kKeepEvent)) << "without a time limit the reception event holds the unit";
      EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationAnswers);
    } else {
      EXPECT_EQ(contact_writes(), (std::vector<long long>{0, 1, 0}));
      EXPECT_EQ(connected_by(), 0);
      EXPECT_EQ(app_->accepted_count.load(), 0);
      EXPECT_EQ(app_->IsMainLinkReady(), 0);
      EXPECT_EQ(slot(0).accepted, 0);
      EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen) << "the slot listens again";
      EXPECT_EQ(recorder_->count(CallKind::open), 1);
      EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent);
      // The next call of the unit is served again.
      SheetSetEvent(kRequestedEvent, 0);
      call();
      step();
      EXPECT_TRUE(event(kRequestedEvent));
    }
    TearDown();
    SetUp();
  }
}

TEST_F(AlarmReceptionTest, AKeptUnitStaysWhileItsReceptionEventIsOnAndGoesWhenItIsReset) {
  start(1, 0);
  request(0, kRequestWord, 1);
  call();
  step();
  ASSERT_EQ(app_->accepted_count.load(), 1);
  env_.ticks += 24 * 60 * 60 * 1000;
  for (int i = 0; i < 5; ++i) {
    step();
    app_->CollectionDecision();
  }
  EXPECT_EQ(app_->accepted_count.load(), 1) << "no time limit: the event alone decides";

  SheetSetEvent(kKeepEvent, 0);
  EXPECT_TRUE(step_until([&] { return app_->accepted_count.load() == 0; }));
  EXPECT_EQ(connected_by(), 0);
  EXPECT_EQ(app_->alarm.last_released, kStation);
  EXPECT_EQ(slot(0).accepted, 0);
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
  EXPECT_FALSE(model_.contact(kStation, plcsim::Area::R, kContact)) << "the notify contact is reset";
  EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent);
  EXPECT_EQ(app_->IsMainLinkReady(), 0);
}

TEST_F(AlarmReceptionTest, InTheThreadModeTheContextHoldsAndCollectsTheKeptStation) {
  start(1, 0);
  use_threads();
  request(0, kRequestWord, 1);
  call();
  step();
  ASSERT_EQ(app_->accepted_count.load(), 1);
  EXPECT_EQ(app_->alarm_held[kStation].load(), 1) << "the polling threads leave the station alone";
  EXPECT_EQ(app_->alarm.work().station_state[kStation], plctools::kStationAnswers);
  expire_collection();
  step();
  EXPECT_EQ(app_->alarm.current_station, kStation);
  EXPECT_EQ(app_->alarm.cycle_done.load(), 1);

  // The release waits for a final cycle of the context's own.
  SheetSetEvent(kKeepEvent, 0);
  step();
  EXPECT_EQ(app_->alarm.final_cycle_wanted.load(), 1);
  EXPECT_EQ(app_->accepted_count.load(), 1);
  EXPECT_TRUE(step_until([&] { return app_->accepted_count.load() == 0; }));
  EXPECT_EQ(app_->alarm_held[kStation].load(), 0);
  EXPECT_EQ(app_->alarm.final_cycle_wanted.load(), 0);
  EXPECT_EQ(app_->callPassActive, 0) << "the main loop's call pass is not used";
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
}

// A kept caller is collected like any connected station: the worker's
// passes (or, in the thread mode, the context's steps) read it through the
// slot that took its call, since the main task leads nowhere, and it stays
// accepted while its reception event is on.
TEST_F(AlarmReceptionTest, AKeptCallerIsCollectedEachPassAndStaysWhileItsEventIsOn) {
  for (const bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "thread mode" : "without thread mode");
    start(1, 1);
    if (threads) use_threads();
    load_caller_sheet();
    ASSERT_EQ(app_->MainTask.task_number, 0) << "no unit is connected on the main task";
    request(0, kRequestWord, 1);
    call();
    step();
    ASSERT_EQ(app_->accepted_count.load(), 1);
    for (const int value : {40, 41, 42}) {
      model_.set_word(kStation, plcsim::Area::DT, 0, static_cast<std::uint16_t>(value));
      EXPECT_EQ(collect_round(threads), value);
      // The main loop's station check reaches the caller too.
      app_->CheckStations(0);
      step();
      EXPECT_EQ(app_->accepted_count.load(), 1);
      EXPECT_EQ(slot(0).accepted, 1);
      EXPECT_EQ(connected_by(), tavro::call_kind::kKept);
    }
    EXPECT_EQ(error_text(), "");
    EXPECT_GT(recorder_->count(CallKind::read_list), 0);

    SheetSetEvent(kKeepEvent, 0);
    EXPECT_TRUE(step_until([&] { return app_->accepted_count.load() == 0; }));
    EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
    EXPECT_EQ(app_->alarm_held[kStation].load(), 0);
    TearDown();
    SetUp();
  }
}

// In the thread mode the context reads a kept caller in one list exchange
// per pass, with the port's share of words like that of the contacts.
TEST_F(AlarmReceptionTest, InTheThreadModeAPassReadsThePortsShareOfWordsInOneExchange) {
  struct Case {
    std::int16_t limit;  // 16 line ports, 125 network-H board, 38 P board
    std::vector<std::size_t> words;
  };
  for (const Case& c : std::vector<Case>{{16, {16, 16, 8}}, {125, {40}}, {38, {38, 2}}}) {
    SCOPED_TRACE(c.limit);
    start(1, 0);
    use_threads();
    load_caller_sheet(40);
    app_->settings.read_limits[0] = c.limit;
    request(0, kRequestWord, 1);
    call();
    step();
    ASSERT_EQ(app_->accepted_count.load(), 1);
    std::vector<std::size_t> per_pass;
    for (std::size_t pass = 0; pass < c.words.size(); ++pass) {
      recorder_->clear();
      expire_collection();
      step();
      ASSERT_EQ(recorder_->count(CallKind::read_list), 1);
      EXPECT_EQ(recorder_->count(CallKind::read_words), 0);
      for (const auto& made : recorder_->calls()) {
        if (made.kind == CallKind::read_list) per_pass.push_back(made.words.size());
      }
    }
    EXPECT_EQ(per_pass, c.words);
    EXPECT_EQ(take_values().size(), 41u) << "one publication when the cycle is complete";
    EXPECT_EQ(app_->alarm.cycle_done.load(), 1);
    recorder_->clear();
    step();
    EXPECT_EQ(recorder_->count(CallKind::read_list), 0)
        << "nothing read before the collection timer expires";
    TearDown();
    SetUp();
  }
}

TEST_F(AlarmReceptionTest, InTheThreadModeAReadErrorMarksTheCallerSilentInBothWorkBlocks) {
  start(1, 0);
  use_threads();
  load_caller_sheet();
  request(0, kRequestWord, 1);
  call();
  step();
  ASSERT_EQ(app_->accepted_count.load(), 1);
  memory_->fail_call(CallKind::read_list, 1, plctools::kMemoryNoReply);
  collect_round(true);
  EXPECT_EQ(app_->alarm.work().station_state[kStation], plctools::kStationSilent);
  EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent);
  step();
  EXPECT_EQ(app_->accepted_count.load(), 0) << "a silent caller is dropped";
  EXPECT_FALSE(event(kKeepEvent));
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
}

// Collection switched off with a stop to report: the context finishes its
// cycle and reports the stop once, without waiting for the spreadsheet
// side to take it.
TEST_F(AlarmReceptionTest, InTheThreadModeTheStopIsReportedOnceWithoutWaiting) {
  start(1, 0);
  use_threads();
  load_caller_sheet();
  request(0, kRequestWord, 1);
  call();
  step();
  ASSERT_EQ(app_->accepted_count.load(), 1);
  app_->flags.collect = 0;
  app_->SetStopPending();
  const std::uint64_t slept = env_.slept.load();
  step();
  EXPECT_EQ(sheet_->take_link_state(), sheetlink::kLinkCollectionStopped);
  EXPECT_EQ(env_.slept.load(), slept) << "no wait for the spreadsheet side";
  EXPECT_EQ(take_values().size(), 2u) << "the cycle with every record";
  step();
  EXPECT_EQ(sheet_->take_link_state(), 0) << "reported once";
  EXPECT_EQ(app_->accepted_count.load(), 1);
}

TEST_F(AlarmReceptionTest, AKeptUnitWithATimeLimitGoesWhenItHasPassed) {
  for (const bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "thread mode" : "without thread mode");
    start(1, 0, 1);
    if (threads) use_threads();
    load_caller_sheet();
    request(0, kRequestWord, 1);
    call();
    step();
    ASSERT_EQ(app_->accepted_count.load(), 1);
    EXPECT_FALSE(event(kKeepEvent));
    env_.ticks += 60 * 1000;
    collect_round(threads);
    step();
    collect_round(threads);
    step();
    EXPECT_EQ(app_->accepted_count.load(), 1) << "a minute exactly has not passed";
    env_.ticks += 1;
    EXPECT_TRUE(step_until([&] { return app_->accepted_count.load() == 0; }));
    EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
    TearDown();
    SetUp();
  }
}

TEST_F(AlarmReceptionTest, AKeptUnitThatStopsAnsweringIsDropped) {
  start(1, 0);
  request(0, kRequestWord, 1);
  call();
  step();
  ASSERT_EQ(app_->accepted_count.load(), 1);
  app_->work.station_state[kStation] = plctools::kStationSilent;
  step();
  EXPECT_EQ(app_->accepted_count.load(), 0);
  EXPECT_EQ(connected_by(), 0);
  EXPECT_FALSE(event(kKeepEvent));
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
  EXPECT_EQ(error_text(), app_->Message(70));
}

// Callers are trusted only once they are known and ask for something
// sound: nothing is set, the contact stays untouched, the slot listens
// again, and the refusal is in Message.log.
TEST_F(AlarmReceptionTest, CallersThatAreNotTrustedSetNothing) {
  struct Case {
    const char* name;
    std::string address;
    std::int16_t word;
    std::function<void(AlarmReceptionTest&)> before;
    bool request_read;
  };
  const std::vector<Case> cases{
      {"unknown address", "127.0.0.99", kRequestWord, nullptr, false},
      {"empty address", "", kRequestWord, nullptr, false},
      {"word above 4095", kAddress, 4096, nullptr, true},
      {"negative word", kAddress, -1, nullptr, true},
      {"no relay text", kAddress, 0x0A5, nullptr, true},
      {"station connected by its trigger", kAddress, kRequestWord,
       [](AlarmReceptionTest& t) { t.app_->UnitStateOf(kStation).connected_by = tavro::connected_by::kSecondTrigger; },
       false},
      {"station in use", kAddress, kRequestWord,
       [](AlarmReceptionTest& t) { t.app_->work.station_state[kStation] = plctools::kStationAnswers; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(1, 1);
    request(0, c.word, 1);
    if (c.before) c.before(*this);
    call(c.address);
    step();
    EXPECT_FALSE(event(kRequestedEvent));
    EXPECT_FALSE(event(kKeepEvent));
    EXPECT_TRUE(contact_writes().empty());
    EXPECT_EQ(app_->accepted_count.load(), 0);
    EXPECT_EQ(slot(0).accepted, 0);
    EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
    EXPECT_EQ(recorder_->count(CallKind::open), 1) << "reopened";
    EXPECT_EQ(recorder_->count(CallKind::read_words) > 0, c.request_read);
    EXPECT_NE(connected_by(), tavro::call_kind::kKept);
    if (c.request_read) {
      EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent) << "the station can call again";
      EXPECT_NE(message_log().find("refused"), std::string::npos);
    }
    TearDown();
    SetUp();
  }
}

// A peer that calls again and again is refused each time, but written to
// Message.log once a minute, with its port as its socket has it.
TEST_F(AlarmReceptionTest, RefusalsOfOneAddressAreLoggedOnceAMinuteWithTheirPortUnsigned) {
  start(1, 1);
  auto refuse = [&](const std::string& address) {
    core_.callers.push_back({address, 50000});
    step();
    ASSERT_TRUE(core_.callers.empty());
  };
  refuse("127.0.0.99");
  for (int again = 0; again < 3; ++again) refuse("127.0.0.99");
  refuse("127.0.0.98");  // another address has a line of its own
  env_.ticks += tavro::kRefusalLogIntervalMs - 1;
  refuse("127.0.0.99");
  env_.ticks += 1;
  refuse("127.0.0.99");
  const std::string log = message_log();
  const std::string line = "[127.0.0.99] station -1: refused: no unit has the address, port 50000";
  EXPECT_EQ(testsupport::count_of(log, line), 2) << log;
  EXPECT_EQ(testsupport::count_of(log, "[127.0.0.98]"), 1) << log;
  EXPECT_NE(log.find(line + " (and 4 refusals not written in the minute before)"), std::string::npos) << log;
  EXPECT_EQ(log.find("port -"), std::string::npos) << log;
}

TEST_F(AlarmReceptionTest, ACallerAlreadyConnectedIsShownWithItsStation) {
  start(1, 1);
  request(0, kRequestWord, 1);
  app_->UnitStateOf(kStation).connected_by = tavro::connected_by::kFirstTrigger;
  call();
  step();
  EXPECT_EQ(error_text(), "Station 5 is already connected.");
  EXPECT_EQ(core_.server_connects, 0);
}

TEST_F(AlarmReceptionTest, AnUnreadableRequestIsShownAndTheStationIsFreeAgain) {
  start(1, 1);
  memory_->fail_call(CallKind::read_words, 1, plctools::kMemoryNoReply);
  call();
  step();
  EXPECT_EQ(error_text(), app_->Message(72));
  EXPECT_FALSE(app_->Message(72).empty());
  EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent);
  EXPECT_EQ(app_->accepted_count.load(), 0);
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
}

TEST_F(AlarmReceptionTest, AUnitThatDoesNotAnswerIsGivenUpAfterItsWait) {
  start(1, 1);
  request(0, kRequestWord, 1);
  // The request is read, then every probe fails.
  for (int i = 1; i <= 20; ++i) memory_->fail_call(CallKind::check_station, i, plctools::kMemoryNoReply);
  call();
  step();
  EXPECT_EQ(error_text(), "Station 5 does not answer.");
  EXPECT_FALSE(event(kRequestedEvent));
  EXPECT_EQ(connected_by(), 0);
  EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent);
  EXPECT_EQ(app_->accepted_count.load(), 0);
  // Two seconds of answer wait in pauses of half a second, and no more.
  EXPECT_GE(env_.slept.load(), 2000u);
  EXPECT_LE(env_.slept.load(), 2500u);
}

TEST_F(AlarmReceptionTest, ASlotWhosePortIsTakenIsOpenedAgainEveryStepWithoutAMessage) {
  start(1, 1);
  memory_->fail_call(CallKind::open, 1, plclink::kErrEtherPortTaken);
  call("127.0.0.99");
  step();
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kNotReady);
  EXPECT_EQ(error_text(), "");
  step();
  EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
  EXPECT_EQ(error_text(), "");
  EXPECT_EQ(recorder_->count(CallKind::open), 2);
}

// Server mode: the callers are the data-logger units of W_DLUDATA.PLC,
// named by the unit number of their request. Only a listed unit asking to
// stay is taken, and only then is its address stored in the shared list.
TEST_F(AlarmReceptionTest, InServerModeOnlyAListedUnitAskingToStayIsTakenAndListed) {
  ASSERT_TRUE(platform::profile::write_int(work("TAVRO.INI"), "SERVER", "SERVERMODE", 1));
  sf::DataLoggerGeneralRecord general{};
  general.register_offset = 10;
  general.reception = 1;
  general.informing = 1;
  general.list_count = 2;
  general.list[0] = 6000;
  general.same_value = 1;
  sf::DataLoggerUnitRecord logger{};
  logger.unit = kStation;
  logger.used = 1;
  logger.contact_flag = 1;
  logger.contact_kind = 1;
  logger.contact_number = kContact;
  logger.keep_event = kKeepEvent;
  logger.keep_event_on = 1;
  logger.answer_wait = 2;
  testsupport::write_file(work("W_DLUDATA.PLC"), mkwork::datalogger_file_image(general, {logger}));
  start(0, 0);
  ASSERT_EQ(app_->alarm_reception_mode, tavro::reception_mode::kUnitDecides);
  ASSERT_EQ(app_->alarm.slot_count(), 2);
  EXPECT_EQ(slot(1).record.line_word2, 6000) << "one port for every slot";

  auto listed = [] {
    char address[16] = "none";
    commonlib_GetIPAddr(kStation, address);
    return std::string(address, ::strnlen(address, sizeof address));
  };
  const std::string before = listed();
  struct Refusal {
    const char* name;
    std::vector<std::int16_t> words;
  };
  for (const Refusal& r : std::vector<Refusal>{{"a one-shot call", {kStation, kRequestWord, 0}},
                                               {"a unit not in the list", {9, kRequestWord, 1}},
                                               {"no relay text", {kStation, 0x0A5, 1}}}) {
    SCOPED_TRACE(r.name);
    core_.request_words = r.words;
    call();
    step();
    EXPECT_EQ(listed(), before) << "nothing stored for a refused call";
    EXPECT_FALSE(event(kRequestedEvent));
    EXPECT_EQ(app_->accepted_count.load(), 0);
    EXPECT_EQ(slot(0).open_state, tavro::slot_state::kOpen);
  }

  core_.request_words = {kStation, kRequestWord, 1};
  call();
  step();
  EXPECT_EQ(listed(), kAddress);
  EXPECT_TRUE(event(kRequestedEvent));
  EXPECT_TRUE(event(kKeepEvent));
  EXPECT_EQ(app_->accepted_count.load(), 1);
  EXPECT_EQ(connected_by(), tavro::call_kind::kKept);
  EXPECT_EQ(core_.calls.back(), (CoreCall{"request 90010", 0}));
  EXPECT_EQ(contact_writes(), (std::vector<long long>{0, 1}));

  // While it is kept, another caller naming the same unit cannot move it.
  core_.callers.push_back({"127.0.0.77", 9100});
  step();
  EXPECT_EQ(listed(), kAddress);
  EXPECT_EQ(app_->accepted_count.load(), 1);
}

}  // namespace
}  // namespace tavro_test
