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
#include <vector>

#include "commonlib/library.h"
#include "mkwork/unit_files.h"
#include "plcsim/simulator.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace sf = settingsfiles;

constexpr std::uint32_t kShowMs = 60000;
constexpr int kUnits = 3;
constexpr int kConnectAll = 50;  // V10 is the demo's file event
int first_event(int station) { return 100 + station; }
int held_event(int station) { return 110 + station; }

struct UnitsMode {
  const char* name;
  bool threads;
};
void PrintTo(const UnitsMode& mode, std::ostream* out) { *out << mode.name; }

class TavroUnitsTest : public TavroSheetTest, public ::testing::WithParamInterface<UnitsMode> {
 protected:
  void prepare_work() override {
    for (int i = 0; i < kUnits; ++i) {
      plcsim::SimulatorOptions options;
      options.tcp_server = plcsim::TcpAddress{"127.0.0." + std::to_string(i + 2), 0};
      units_[static_cast<std::size_t>(i)] = std::make_unique<plcsim::Simulator>(options);
      ASSERT_TRUE(units_[static_cast<std::size_t>(i)]->start().ok());
    }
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
      u.used = 1;
      u.station = static_cast<std::int16_t>(i + 1);
      u.ip[0] = 127;
      u.ip[3] = static_cast<std::int16_t>(i + 2);
      u.port = static_cast<std::int16_t>(units_[static_cast<std::size_t>(i)]->tcp_port());
      u.connection_type = 1;
      u.own_station = 64;
      u.address_word = 2;
      u.contact_time = 5;
      u.first_trigger = {1, 22, static_cast<std::int16_t>(first_event(i + 1))};
      u.second_trigger = {1, 22, static_cast<std::int16_t>(held_event(i + 1))};
    }
    testsupport::write_file(layout_.work_folder / "W_Ether.plc", mkwork::ether_file_image(general, records));
  }

  std::size_t frames(int unit) {
    return units_[static_cast<std::size_t>(unit)]->frame_log().entries(plcsim::Direction::received).size();
  }

  std::array<std::unique_ptr<plcsim::Simulator>, kUnits> units_;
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
