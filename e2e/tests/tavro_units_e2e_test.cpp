// tavro on Ethernet units: the main task on port kind 8, three units
// (simulators listening on 127.0.0.2 to 127.0.0.4) in W_ETHER.PLC. Each case
// runs twice, with the units' threads on (THREAD=1 in the task's Ethernet
// section: a thread per connected unit) and off (the main loop serves the
// units). A trigger set with `sheetctl event` connects a unit; one cycle of
// the sheet's cells reaches `sheetctl watch` and the unit is let go again.
// The server mode's data-logger unit runs without the threads.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commonlib/library.h"
#include "mkwork/unit_files.h"
#include "plcsim/simulator.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
namespace sf = settingsfiles;

constexpr std::uint32_t kShowMs = 60000;
constexpr int kUnits = 3;
constexpr int kConnectAll = 50;  // V10 is the demo's file event
int first_event(int station) { return 100 + station; }
int held_event(int station) { return 110 + station; }

using Units = std::array<std::unique_ptr<plcsim::Simulator>, kUnits>;

// The units: simulators listening on 127.0.0.2 to 127.0.0.4.
void start_units(Units& units) {
  for (int i = 0; i < kUnits; ++i) {
    plcsim::SimulatorOptions options;
    options.tcp_server = plcsim::TcpAddress{"127.0.0." + std::to_string(i + 2), 0};
    units[static_cast<std::size_t>(i)] = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(units[static_cast<std::size_t>(i)]->start().ok());
  }
}

// The record of unit `i` (from 0): station i + 1 where `unit` listens.
sf::EtherStationRecord unit_record(int i, const plcsim::Simulator& unit) {
  sf::EtherStationRecord u{};
  u.used = 1;
  u.station = static_cast<std::int16_t>(i + 1);
  u.ip[0] = 127;
  u.ip[3] = static_cast<std::int16_t>(i + 2);
  u.port = static_cast<std::int16_t>(unit.tcp_port());
  u.connection_type = 1;
  u.own_station = 64;
  u.address_word = 2;
  u.contact_time = 5;
  return u;
}

struct UnitsMode {
  const char* name;
  bool threads;
};
void PrintTo(const UnitsMode& mode, std::ostream* out) { *out << mode.name; }

class TavroUnitsTest : public TavroSheetTest, public ::testing::WithParamInterface<UnitsMode> {
 protected:
  void prepare_work() override {
    start_units(units_);
    if (HasFatalFailure()) return;
    use_ethernet(GetParam().threads);
    if (HasFatalFailure()) return;
    sf::EtherGeneralRecord general{};
    general.max_units = 1;
    general.retry_count = 2;
    general.retry_interval = 1;
    general.connect_all = {1, 22, kConnectAll};
    std::vector<sf::EtherStationRecord> records(64);
    for (int i = 0; i < kUnits; ++i) {
      sf::EtherStationRecord& u = records[static_cast<std::size_t>(i)];
      u = unit_record(i, *units_[static_cast<std::size_t>(i)]);
      u.first_trigger = {1, 22, static_cast<std::int16_t>(first_event(i + 1))};
      u.second_trigger = {1, 22, static_cast<std::int16_t>(held_event(i + 1))};
    }
    testsupport::write_file(layout_.work_folder / "W_Ether.plc", mkwork::ether_file_image(general, records));
  }

  std::size_t frames(int unit) {
    return units_[static_cast<std::size_t>(unit)]->frame_log().entries(plcsim::Direction::received).size();
  }

  Units units_;
};

TEST_P(TavroUnitsTest, ATriggerConnectsItsUnitForOneCycleAndLetsItGo) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  units_[0]->model().set_word(1, plcsim::Area::DT, 0, 40);
  platform::Process& event = start_program("sheetctl", {"event", std::to_string(first_event(1)), "1"});
  ASSERT_TRUE(event.wait(kAnswerMs));
  ASSERT_TRUE(testsupport::eventually([&] { return frames(0) > 0; }, kShowMs)) << "the unit is connected";
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 40 value 100"); }, kShowMs)) << watched();
  EXPECT_TRUE(testsupport::eventually([&] { return !event_on(first_event(1)); }, kShowMs)) << "the trigger is reset";
  EXPECT_EQ(frames(1), 0u);
  EXPECT_EQ(frames(2), 0u);
}

TEST_P(TavroUnitsTest, ConnectAllReadsTheUnitsOneAfterAnother) {
  // A unit goes once its last cycle was taken by the spreadsheet side.
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  ASSERT_TRUE(sheet_->set_event(kConnectAll, true));
  // Each unit's trigger is set in turn and reset once its unit was read;
  // with a maximum of one unit the next waits for the one before.
  for (int station = 1; station <= kUnits; ++station) {
    ASSERT_TRUE(testsupport::eventually([&] { return frames(station - 1) > 0; }, kShowMs)) << station;
    for (int later = station + 1; later <= kUnits; ++later) EXPECT_EQ(frames(later - 1), 0u) << later;
  }
  EXPECT_TRUE(testsupport::eventually(
      [&] { return !event_on(first_event(1)) && !event_on(first_event(2)) && !event_on(first_event(3)); }, kShowMs));
  EXPECT_FALSE(event_on(kConnectAll));
}

TEST_P(TavroUnitsTest, AUnitNobodyListensForIsGivenUpAfterItsRetries) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  // The third unit's simulator goes away: nobody listens at its address.
  units_[2].reset();
  ASSERT_TRUE(sheet_->set_event(static_cast<std::int16_t>(first_event(3)), true));
  // Tried three times (retry count 2), a second apart (the in-process
  // tests count the attempts), then the trigger is reset.
  EXPECT_TRUE(testsupport::eventually([&] { return !event_on(first_event(3)); }, kShowMs));
  const auto error = sheet_->message(sheetlink::kChannelError);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->text.empty());
}

TEST_P(TavroUnitsTest, ReadingTheSheetAgainWithAHeldUnitReportsTheStopWithoutAHandShakeGivenUp) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  units_[0]->model().set_word(1, plcsim::Area::DT, 0, 40);
  ASSERT_TRUE(sheet_->set_event(static_cast<std::int16_t>(held_event(1)), true));
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 40 value 100"); }, kShowMs)) << watched();
  // Command 4: with the threads, the cycle with every record and the stop
  // report go out while the command is open, and the watch takes the report
  // once it is answered; without them the stop goes with collection
  // switched off.
  const bool threads = GetParam().threads;
  if (!threads) ASSERT_TRUE(sheet_->collect(false).answered());
  const sheetlink::Outcome outcome = command(sheetlink::kCommandRereadCollecting, "DEMO", "Sheet1");
  ASSERT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_EQ(outcome.code, 0);
  EXPECT_TRUE(testsupport::eventually([&] { return watch_shows("collection stopped"); }, kShowMs)) << watched();
  if (!threads) ASSERT_TRUE(sheet_->collect(true).answered());
  // Collection goes on: a later change reaches the watch.
  units_[0]->model().set_word(1, plcsim::Area::DT, 0, 44);
  EXPECT_TRUE(testsupport::eventually([&] { return watch_shows("word 44 value 110"); }, kShowMs)) << watched();
  EXPECT_EQ(message_log().find("[292:"), std::string::npos) << message_log();
}

INSTANTIATE_TEST_SUITE_P(Modes, TavroUnitsTest,
                         ::testing::Values(UnitsMode{"Threads", true}, UnitsMode{"MainLoop", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three units, each held by its second trigger V(150 + n) for as long as
// it is on, and saying so by its connected event V(200 + n).
class TavroHeldUnitsTest : public TavroSheetTest {
 protected:
  static int held_event(int station) { return 150 + station; }
  static int connected_event(int station) { return 200 + station; }

  void prepare_units(bool threads, std::int16_t max_units) {
    start_units(units_);
    if (HasFatalFailure()) return;
    use_ethernet(threads);
    if (HasFatalFailure()) return;
    sf::EtherGeneralRecord general{};
    general.max_units = max_units;
    std::vector<sf::EtherStationRecord> records(64);
    for (int i = 0; i < kUnits; ++i) {
      sf::EtherStationRecord& u = records[static_cast<std::size_t>(i)];
      const auto station = static_cast<std::int16_t>(i + 1);
      u = unit_record(i, *units_[static_cast<std::size_t>(i)]);
      u.second_trigger = {1, 22, static_cast<std::int16_t>(held_event(station))};
      u.connected_event = {1, 22, static_cast<std::int16_t>(connected_event(station))};
    }
    testsupport::write_file(layout_.work_folder / "W_Ether.plc", mkwork::ether_file_image(general, records));
  }

  // Holds station `station`'s unit and waits until it is connected.
  void hold(int station) {
    ASSERT_TRUE(sheet_->set_event(static_cast<std::int16_t>(held_event(station)), true));
    ASSERT_TRUE(testsupport::eventually([&] { return event_on(connected_event(station)); }, kShowMs))
        << "unit " << station << " is connected\n" << message_log();
  }

  // Whether unit `unit` (0-based) was sent a frame that begins with `start`
  // and holds `part`.
  bool got(int unit, std::string_view start, std::string_view part = {}) {
    for (const auto& e : units_[static_cast<std::size_t>(unit)]->frame_log().entries(plcsim::Direction::received)) {
      if (e.text.starts_with(start) && e.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Every frame unit `unit` was sent, a line each.
  std::string sent(int unit) {
    std::string text;
    for (const auto& e : units_[static_cast<std::size_t>(unit)]->frame_log().entries(plcsim::Direction::received)) {
      text += e.text + "\n";
    }
    return text;
  }

  Units units_;
};

// A spreadsheet request for station 1 goes to station 1's unit only: with
// the units' threads on and off, while that unit, another unit (held by its
// second trigger) or none is connected.
enum class Connected { own, other, none };
struct RequestCase {
  const char* name;
  bool threads;
  Connected connected;
};
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class TavroUnitRequestTest : public TavroHeldUnitsTest, public ::testing::WithParamInterface<RequestCase> {
 protected:
  void prepare_work() override { prepare_units(GetParam().threads, 1); }

  bool wrote(int unit) { return got(unit, "", "#WD"); }
};

TEST_P(TavroUnitRequestTest, ARequestGoesToItsStationsUnitOrIsRefused) {
  const int held = GetParam().connected == Connected::own ? 1 : GetParam().connected == Connected::other ? 2 : 0;
  if (held != 0) {
    ASSERT_NO_FATAL_FAILURE(hold(held));
  }
  const fs::path output = testsupport::make_temp_dir("request") / "request.txt";
  platform::Process& request = start_program("sheetctl", {"request", "2", "1", "DT7", "--value", "5"}, output);
  ASSERT_TRUE(request.wait(kAnswerMs));
  const std::string answer = testsupport::read_file(output);

  if (held == 1) {
    EXPECT_NE(answer.find("result value 5 "), std::string::npos) << answer;
    EXPECT_EQ(units_[0]->model().word(1, plcsim::Area::DT, 7), 5) << "written to station 1's unit";
  } else {
    EXPECT_NE(answer.find("result value -1 "), std::string::npos) << answer;
    const auto error = sheet_->message(sheetlink::kChannelError);
    ASSERT_TRUE(error);
    EXPECT_NE(error->text.find("Station 1: its Ethernet unit is not connected"), std::string::npos) << error->text;
    EXPECT_FALSE(wrote(0));
  }
  EXPECT_FALSE(wrote(1)) << "nothing written to station 2's unit";
  EXPECT_FALSE(wrote(2)) << "nothing written to station 3's unit";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TavroUnitRequestTest,
    ::testing::Values(RequestCase{"MainLoopOwnUnit", false, Connected::own},
                      RequestCase{"MainLoopAnotherUnit", false, Connected::other},
                      RequestCase{"MainLoopNoUnit", false, Connected::none},
                      RequestCase{"ThreadsOwnUnit", true, Connected::own},
                      RequestCase{"ThreadsAnotherUnit", true, Connected::other},
                      RequestCase{"ThreadsNoUnit", true, Connected::none}),
    [](const auto& info) { return std::string(info.param.name); });

// An event's exchanges with station 1 go to station 1's unit only, with the
// units' threads on and off, while station 2's unit was connected after it
// (without the threads the main task was last opened for that one): an
// interval timer switching R30 on, and the demo's file event V10 writing a
// row of DT0 and DT1 into DEMO.1 and telling the PLC by its relay R31.
enum class UnitEvent { timer, file_row };
struct EventCase {
  const char* name;
  bool threads;
  UnitEvent event;
};
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

constexpr std::int16_t kV10 = 16;

// The fields of a CSV line without their quotes.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else if (c != '"' && c != '\r' && c != '\n') {
      fields.back() += c;
    }
  }
  return fields;
}

class TavroUnitEventTest : public TavroHeldUnitsTest, public ::testing::WithParamInterface<EventCase> {
 protected:
  void prepare_work() override {
    prepare_units(GetParam().threads, 2);
    if (HasFatalFailure()) return;
    const fs::path work = layout_.work_folder;
    sf::IntervalRecord timer{};
    timer.interval_seconds = 1;
    timer.station = 1;
    timer.kind = 1;
    timer.number = 0x30;
    timer.output_form = 1;  // switched on
    patch(work / sf::names::kIntervalTimers, sizeof(sf::PlcFileHeader) + sizeof timer, timer);
    sf::FileTriggerRecord trigger{};
    trigger.enabled = 1;
    trigger.trigger_kind = sf::kFileTriggerEvent;
    trigger.station = 1;
    std::strcpy(trigger.trigger_number, "10");
    std::strcpy(trigger.trigger_device, "V10");
    trigger.relay_flag = 1;
    trigger.relay_station = 1;
    std::memcpy(trigger.relay_name, "R", 1);
    std::strcpy(trigger.relay_number, "31");
    std::strcpy(trigger.relay_device, "R31");
    std::strcpy(trigger.message, "Row of station 1");
    patch(work / sf::names::kFileTriggers, sizeof(sf::PlcFileHeader), trigger);
    // Each unit's PLC holds other values: a row shows where it was read.
    for (int i = 0; i < kUnits; ++i) {
      plcsim::PlcModel& model = units_[static_cast<std::size_t>(i)]->model();
      model.set_word(1, plcsim::Area::DT, 0, static_cast<std::uint16_t>(100 * (i + 1) + 1));
      model.set_word(1, plcsim::Area::DT, 1, static_cast<std::uint16_t>(100 * (i + 1) + 2));
    }
  }
};

TEST_P(TavroUnitEventTest, AnEventReachesItsStationThroughItsOwnUnitOnly) {
  ASSERT_NO_FATAL_FAILURE(hold(1));
  ASSERT_NO_FATAL_FAILURE(hold(2));
  if (GetParam().event == UnitEvent::timer) {
    ASSERT_TRUE(exchange([&] { return sheet_->cyclic(2, 1, 1, kAnswerMs); }).answered());
    EXPECT_TRUE(testsupport::eventually([&] { return units_[0]->model().contact(1, plcsim::Area::R, 0x30); }, kShowMs))
        << "R30 switched on in station 1's PLC\n" << message_log();
    EXPECT_FALSE(units_[1]->model().contact(1, plcsim::Area::R, 0x30)) << "nor in station 2's";
  } else {
    ASSERT_TRUE(sheet_->set_event(kV10, true));
    const fs::path demo = layout_.work_folder / "DEMO.1";
    ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(demo) && fs::file_size(demo) > 0; }, kShowMs))
        << message_log();
    const std::vector<std::string> fields = csv_fields(testsupport::read_file(demo));
    ASSERT_EQ(fields.size(), 4u) << testsupport::read_file(demo);
    EXPECT_EQ(fields[2], "101") << "DT0 of station 1's PLC";
    EXPECT_EQ(fields[3], "102") << "DT1 of station 1's PLC";
    EXPECT_TRUE(testsupport::eventually([&] { return got(0, "%01#WC", "R0031"); }, kShowMs))
        << "the informing relay is written to station 1's PLC";
  }
  // The other units were sent nothing for station 1 but the link area's
  // reads (its relay rows and link registers are read through whichever
  // unit is connected).
  for (int unit = 1; unit < kUnits; ++unit) {
    EXPECT_FALSE(got(unit, "%01#WC")) << "no contact of station 1 written through unit " << unit + 1 << "\n"
                                      << sent(unit);
    EXPECT_FALSE(got(unit, "%01#RDD")) << "no data word of station 1 read through unit " << unit + 1 << "\n"
                                       << sent(unit);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TavroUnitEventTest,
                         ::testing::Values(EventCase{"MainLoopTimer", false, UnitEvent::timer},
                                           EventCase{"MainLoopFileRow", false, UnitEvent::file_row},
                                           EventCase{"ThreadsTimer", true, UnitEvent::timer},
                                           EventCase{"ThreadsFileRow", true, UnitEvent::file_row}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server mode: the unit is a data-logger unit of W_DLUDATA.PLC,
// reached at the address it last called in from (commonlib's shared list,
// filled here as the alarm reception would).
class TavroServerUnitTest : public TavroSheetTest {
 protected:
  void prepare_work() override {
    plcsim::SimulatorOptions options;
    options.tcp_server = plcsim::TcpAddress{"127.0.0.2", 0};
    unit_ = std::make_unique<plcsim::Simulator>(options);
    ASSERT_TRUE(unit_->start().ok());
    use_ethernet();
    if (HasFatalFailure()) return;
    use_server_mode();
    if (HasFatalFailure()) return;

    sf::DataLoggerGeneralRecord general{};
    general.settings11[sf::kDataLoggerMaxUnits] = 1;
    general.flag = 1;
    sf::DataLoggerUnitRecord u{};
    u.unit = 1;
    u.used = 1;
    u.first_flag = 1;
    u.first_event = static_cast<std::int16_t>(first_event(1));
    u.settings[sf::kDataLoggerAddressWord] = 2;
    u.settings[sf::kDataLoggerContactTime] = 5;
    u.port = static_cast<std::int16_t>(unit_->tcp_port());
    u.ether_type = 1;
    testsupport::write_file(layout_.work_folder / "W_DLUDATA.PLC", mkwork::datalogger_file_image(general, {u}));

    commonlib::DluEntry entry{};
    entry.unit_no = 1;
    std::memcpy(entry.ip_address, "127.0.0.2", 9);
    entry.port = static_cast<std::uint16_t>(unit_->tcp_port());
    ASSERT_EQ(commonlib_SetDluData(entry), 1);
  }

  std::unique_ptr<plcsim::Simulator> unit_;
};

TEST_F(TavroServerUnitTest, ATriggerConnectsTheDataLoggerUnitAtItsListedAddress) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  unit_->model().set_word(1, plcsim::Area::DT, 0, 40);
  ASSERT_TRUE(sheet_->set_event(static_cast<std::int16_t>(first_event(1)), true));
  ASSERT_TRUE(testsupport::eventually(
      [&] { return !unit_->frame_log().entries(plcsim::Direction::received).empty(); }, kShowMs))
      << "the unit is connected";
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 40 value 100"); }, kShowMs)) << watched();
  EXPECT_TRUE(testsupport::eventually([&] { return !event_on(first_event(1)); }, kShowMs)) << "the trigger is reset";
}

}  // namespace
}  // namespace e2e_test
