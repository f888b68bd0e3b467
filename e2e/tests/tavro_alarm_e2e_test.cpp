// tavro's Ethernet alarm reception: the main task on port kind 8, one
// receive port, and a unit (a simulator connecting from 127.0.0.5) that
// calls in, and calls again whenever its connection ends. The unit's
// request names event V195; its notify contact R100 is pulsed, as its
// frame log shows, and the slot takes the next call again. A kept caller's
// cells reach `sheetctl watch` while its reception event is on; resetting
// the event with `sheetctl event` lets it go.
// In server mode the caller is a data-logger unit of W_DLUDATA.PLC whose
// request sits at 90000 + the register offset; an accepted unit is listed
// in commonlib's shared data-logger list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commonlib/library.h"
#include "mkwork/unit_files.h"
#include "plclink/codes.h"
#include "plcsim/simulator.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/ports.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace sf = settingsfiles;

constexpr std::uint32_t kShowMs = 60000;
constexpr int kStation = 1;
constexpr int kRequestRegister = 100;
constexpr int kServerOffset = 7;  // the request at DT 90007
constexpr std::uint16_t kRequestWord = 0x123;  // V195
constexpr int kRequestedEvent = 195;
constexpr int kKeepEvent = 405;
constexpr int kNotifyContact = 100;  // R100
// R100 as the unit's frames name it (one contact, word 6, bit 4), the
// value follows.
constexpr const char* kContactWrite = "WCP1R0064";
constexpr const char* kCallerAddress = "127.0.0.5";

// The part every alarm test shares: the calling unit and what it saw.
class AlarmCallerTest : public TavroSheetTest {
 protected:
  // The receive port, and port kind 8 for the main task (with a thread
  // per connected unit or not).
  void listen_for_units(bool unit_threads = false) {
    port_ = testsupport::free_port();
    use_ethernet(unit_threads);
  }

  // The unit calls in from `from` with its request at `reg` (unit number,
  // event relay, keep word).
  void call_in(const std::string& from, int reg, std::uint16_t unit, std::uint16_t keep) {
    plcsim::SimulatorOptions options;
    options.tcp_client = plcsim::TcpAddress{"127.0.0.1", port_};
    options.tcp_client_from = from;
    unit_ = std::make_unique<plcsim::Simulator>(options);
    unit_->model().set_word(kStation, plcsim::Area::DT, reg, unit);
    unit_->model().set_word(kStation, plcsim::Area::DT, reg + 1, kRequestWord);
    unit_->model().set_word(kStation, plcsim::Area::DT, reg + 2, keep);
    ASSERT_TRUE(unit_->start().ok());
  }

  // The values written to the notify contact, in order.
  std::string contact_writes() {
    std::string values;
    for (const auto& entry : unit_->frame_log().entries(plcsim::Direction::received)) {
      const std::size_t at = entry.text.find(kContactWrite);
      if (at != std::string::npos && at + 9 < entry.text.size()) values += entry.text[at + 9];
    }
    return values;
  }
  bool unit_read(std::string_view command) { return unit_reads(command) > 0; }
  int unit_reads(std::string_view command) {
    int reads = 0;
    for (const auto& entry : unit_->frame_log().entries(plcsim::Direction::received)) {
      if (entry.text.find(command) != std::string::npos) ++reads;
    }
    return reads;
  }
  bool logged(std::string_view text, int times = 1) { return count_of(message_log(), text) >= times; }
  // What to look at when a wait fails: the log, the unit's frames and the
  // last error shown.
  std::string seen() {
    std::string text = "Message.log:\n" + message_log() + "unit's frames:\n";
    if (unit_) {
      for (const auto& entry : unit_->frame_log().entries()) {
        text += plcsim::direction_name(entry.direction);
        text += " " + entry.text + "\n";
      }
    }
    if (const auto error = sheet_->message(sheetlink::kChannelError)) text += "error: " + std::string(error->text);
    return text;
  }

  std::uint16_t port_ = 0;
  std::unique_ptr<plcsim::Simulator> unit_;
};

// ------------------------------------------------------------ units of W_ETHER.PLC

struct Mode {
  const char* name;
  int reception, informing;
  std::uint16_t keep;  // the unit's keep word
  bool kept;
  bool threads = false;  // the units' threads on
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class TavroAlarmTest : public AlarmCallerTest, public ::testing::WithParamInterface<Mode> {
 protected:
  void prepare_work() override {
    listen_for_units(GetParam().threads);
    if (HasFatalFailure()) return;
    sf::EtherGeneralRecord general{};
    general.reception = static_cast<std::int16_t>(GetParam().reception);
    general.informing = static_cast<std::int16_t>(GetParam().informing);
    general.receive_port_count = 1;
    general.receive_ports[0] = static_cast<std::int16_t>(port_);
    general.request_kind = plclink::kDeviceDT;
    general.request_number = kRequestRegister;
    std::vector<sf::EtherStationRecord> records(64);
    sf::EtherStationRecord& u = records[0];
    u.used = 1;
    u.station = kStation;
    u.ip[0] = 127;
    u.ip[3] = 5;
    u.port = 9000;
    u.connection_type = 1;
    u.own_station = 64;
    u.address_word = 2;
    u.contact_time = 5;
    u.notify_contact = {1, 1, kNotifyContact};
    u.reception_kind = 22;
    u.reception_number = kKeepEvent;
    testsupport::write_file(layout_.work_folder / "W_Ether.plc", mkwork::ether_file_image(general, records));
  }
};

TEST_P(TavroAlarmTest, ACallerIsServedAsTheModeSays) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in(kCallerAddress, kRequestRegister, 0, GetParam().keep);
  ASSERT_TRUE(testsupport::eventually([&] { return event_on(kRequestedEvent); }, kShowMs));
  // The unit calls again as soon as it is let go, so later calls may add
  // their own pulses: only the first ones are looked at.
  if (GetParam().kept) {
    EXPECT_TRUE(testsupport::eventually([&] { return contact_writes().starts_with("01"); }, kShowMs))
        << contact_writes();
    EXPECT_TRUE(event_on(kKeepEvent));
    // Reset, the reception event lets the unit go: its contact goes off.
    ASSERT_TRUE(sheet_->set_event(kKeepEvent, false));
  }
  EXPECT_TRUE(testsupport::eventually([&] { return contact_writes().starts_with("010"); }, kShowMs))
      << contact_writes();
  // The slot listens again: the unit's next call is served too, and each
  // applied event is in Message.log.
  ASSERT_TRUE(sheet_->set_event(kRequestedEvent, false));
  EXPECT_TRUE(testsupport::eventually([&] { return event_on(kRequestedEvent); }, kShowMs));
  EXPECT_TRUE(testsupport::eventually([&] { return logged("event set, V 195", 2); }, kShowMs)) << seen();
  EXPECT_FALSE(logged("refused")) << seen();
}

INSTANTIATE_TEST_SUITE_P(Modes, TavroAlarmTest,
                         ::testing::Values(Mode{"OneShot", 0, 1, 1, false}, Mode{"UnitAsksForOneShot", 1, 1, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Kept callers: collected like a polled unit while their reception event
// is on, let go when it is reset; with the units' threads off and on.
class TavroAlarmKeptTest : public TavroAlarmTest {};

TEST_P(TavroAlarmKeptTest, AKeptCallerIsCollectedUntilItsEventIsReset) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in(kCallerAddress, kRequestRegister, 0, GetParam().keep);
  unit_->model().set_word(kStation, plcsim::Area::DT, 0, 40);
  ASSERT_TRUE(testsupport::eventually([&] { return event_on(kRequestedEvent); }, kShowMs));
  ASSERT_TRUE(testsupport::eventually([&] { return contact_writes() == "01"; }, kShowMs))
      << contact_writes();
  // Without a time limit the reception event holds the unit.
  EXPECT_TRUE(testsupport::eventually([&] { return event_on(kKeepEvent); }, kShowMs));

  // Its DT0 reaches the sheet's cell (through formula 1, x 10 / 4), and a
  // change of it a later pass: the unit stays connected and collected.
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 40 value 100"); }, kShowMs))
      << watched();
  unit_->model().set_word(kStation, plcsim::Area::DT, 0, 44);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 44 value 110"); }, kShowMs))
      << watched();
  EXPECT_TRUE(event_on(kKeepEvent));
  EXPECT_EQ(contact_writes(), "01") << "still kept";

  // The reception event reset lets the unit go: its contact goes off, its
  // connection ends, and the slot serves its next call.
  ASSERT_TRUE(sheet_->set_event(kRequestedEvent, false));
  platform::Process& reset = start_program("sheetctl", {"event", std::to_string(kKeepEvent), "0"});
  ASSERT_TRUE(reset.wait(kAnswerMs));
  EXPECT_TRUE(testsupport::eventually([&] { return contact_writes().starts_with("010"); }, kShowMs))
      << contact_writes();
  EXPECT_TRUE(testsupport::eventually([&] { return event_on(kRequestedEvent); }, kShowMs))
      << "called again";
  // Let go (0), then taken again (0, 1).
  EXPECT_TRUE(testsupport::eventually([&] { return contact_writes() == "01001"; }, kShowMs))
      << contact_writes();
  EXPECT_TRUE(testsupport::eventually([&] { return logged("event set, V 195"); }, kShowMs)) << seen();
}

INSTANTIATE_TEST_SUITE_P(Modes, TavroAlarmKeptTest,
                         ::testing::Values(Mode{"EveryCallKept", 1, 0, 0, true},
                                           Mode{"UnitDecidesKept", 1, 1, 1, true},
                                           Mode{"EveryCallKeptThreads", 1, 0, 0, true, true},
                                           Mode{"UnitDecidesKeptThreads", 1, 1, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class TavroAlarmRefusalTest : public TavroAlarmTest {};

TEST_P(TavroAlarmRefusalTest, AnAddressNotConfiguredIsRefused) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in("127.0.0.9", kRequestRegister, 0, GetParam().keep);
  // The refusal is logged (once a minute, however often the unit calls);
  // nothing is read of it and nothing set.
  ASSERT_TRUE(testsupport::eventually([&] { return logged("refused: no unit has the address"); }, kShowMs))
      << seen();
  EXPECT_FALSE(event_on(kRequestedEvent));
  EXPECT_EQ(contact_writes(), "");
  EXPECT_FALSE(unit_read("RDD")) << "the request of a stranger is not read";
}

INSTANTIATE_TEST_SUITE_P(Stranger, TavroAlarmRefusalTest, ::testing::Values(Mode{"OneShot", 0, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ data-logger units

class TavroAlarmServerTest : public AlarmCallerTest {
 protected:
  void prepare_work() override {
    listen_for_units();
    if (HasFatalFailure()) return;
    use_server_mode();
    if (HasFatalFailure()) return;

    // Both switches: the unit's keep word decides.
    sf::DataLoggerGeneralRecord general{};
    general.register_offset = kServerOffset;
    general.settings11[sf::kDataLoggerMaxUnits] = 1;
    general.reception = 1;
    general.informing = 1;
    general.list_count = 1;
    general.list[0] = static_cast<std::int16_t>(port_);
    general.flag = 1;
    sf::DataLoggerUnitRecord u{};
    u.unit = kStation;
    u.used = 1;
    u.settings[sf::kDataLoggerAddressWord] = 2;
    u.settings[sf::kDataLoggerContactTime] = 5;
    u.port = 9000;
    u.ether_type = 1;
    u.contact_flag = 1;
    u.contact_kind = 1;  // R
    u.contact_number = kNotifyContact;
    u.keep_event = kKeepEvent;
    u.keep_event_on = 1;
    u.answer_wait = 5;
    testsupport::write_file(layout_.work_folder / "W_DLUDATA.PLC", mkwork::datalogger_file_image(general, {u}));
  }

  // The shared list's entry of the unit, read as any program of the suite
  // reads it.
  std::optional<commonlib::DluEntry> listed(int unit) {
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(commonlib::kDluListEntries); ++i) {
      commonlib::DluEntry entry{};
      if (commonlib_GetDluData(i, &entry) != 0 && entry.unit_no == unit) return entry;
    }
    return std::nullopt;
  }

  static constexpr int kServerRegister = 90000 + kServerOffset;
};

TEST_F(TavroAlarmServerTest, AUnitAskingToStayIsListedWithItsAddress) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in(kCallerAddress, kServerRegister, kStation, 1);
  ASSERT_TRUE(testsupport::eventually([&] { return listed(kStation).has_value(); }, kShowMs)) << seen();
  const commonlib::DluEntry entry = *listed(kStation);
  EXPECT_STREQ(std::string(entry.ip_address, strnlen(entry.ip_address, sizeof entry.ip_address)).c_str(),
               kCallerAddress);
  // Its request was read from the five-digit register, the requested event
  // is set and its notify contact switched on.
  EXPECT_TRUE(unit_read("#RDD9000790009"));
  EXPECT_TRUE(testsupport::eventually([&] { return event_on(kRequestedEvent); }, kShowMs));
  EXPECT_TRUE(testsupport::eventually([&] { return contact_writes().starts_with("01"); }, kShowMs))
      << contact_writes();
  EXPECT_TRUE(testsupport::eventually([&] { return logged("event set, V 195"); }, kShowMs)) << seen();
}

TEST_F(TavroAlarmServerTest, AOneShotCallIsRefusedAndNotListed) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in(kCallerAddress, kServerRegister, kStation, 0);
  // Refused each time the unit calls (its request is read each time), and
  // written to Message.log once: a unit that calls again and again would
  // push the log out.
  ASSERT_TRUE(testsupport::eventually([&] { return unit_reads("#RDD9000790009") >= 3; }, kShowMs)) << seen();
  EXPECT_EQ(count_of(message_log(), "refused: a one-shot call"), 1) << seen();
  EXPECT_FALSE(listed(kStation).has_value());
  EXPECT_FALSE(event_on(kRequestedEvent));
  EXPECT_EQ(contact_writes(), "");
}

}  // namespace
}  // namespace e2e_test
