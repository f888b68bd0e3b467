// tavro's Ethernet alarm reception keeping its callers: the main task on
// port kind 8, one receive port in W_ETHER.PLC, and a unit (a simulator
// connecting from 127.0.0.5) that calls in and is kept connected. Its
// cells reach `sheetctl watch` while its reception event is on; resetting
// the event with `sheetctl event` lets it go (its notify contact R100 goes
// off, as its frame log shows), and the slot takes its next call again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mkwork/unit_files.h"
#include "platform/profile.h"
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
constexpr std::uint16_t kRequestWord = 0x123;  // V195
constexpr int kRequestedEvent = 195;
constexpr int kKeepEvent = 405;
// R100 as the unit's frames name it (one contact, word 6, bit 4), the
// value follows.
constexpr const char* kContactWrite = "WCP1R0064";

struct KeptMode {
  const char* name;
  int reception, informing;
  std::uint16_t keep;  // the unit's keep word
};

class TavroAlarmKeptTest : public TavroSheetTest, public ::testing::WithParamInterface<KeptMode> {
 protected:
  void prepare_work() override {
    port_ = testsupport::free_port();
    ASSERT_TRUE(platform::profile::write_int(layout_.program_folder / "KELM_QORCOMM.INI",
                                             "SOFTNAME", "TAVRO", plclink::kPortCodeEthernet17));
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
    u.notify_contact = {1, 1, 100};
    u.reception_kind = 22;
    u.reception_number = kKeepEvent;
    testsupport::write_file(layout_.work_folder / "W_Ether.plc",
                            mkwork::ether_file_image(general, records));
  }

  // The unit calls in, and calls again whenever its connection ends.
  void call_in() {
    plcsim::SimulatorOptions options;
    options.tcp_client = plcsim::TcpAddress{"127.0.0.1", port_};
    options.tcp_client_from = "127.0.0.5";
    unit_ = std::make_unique<plcsim::Simulator>(options);
    unit_->model().set_word(kStation, plcsim::Area::DT, kRequestRegister, 0);
    unit_->model().set_word(kStation, plcsim::Area::DT, kRequestRegister + 1, kRequestWord);
    unit_->model().set_word(kStation, plcsim::Area::DT, kRequestRegister + 2, GetParam().keep);
    unit_->model().set_word(kStation, plcsim::Area::DT, 0, 40);
    ASSERT_TRUE(unit_->start().ok());
  }

  bool event_on(int number) {
    const auto state = sheet_->event(static_cast<std::int16_t>(number));
    return state && *state;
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

  std::uint16_t port_ = 0;
  std::unique_ptr<plcsim::Simulator> unit_;
};

TEST_P(TavroAlarmKeptTest, AKeptCallerIsCollectedUntilItsEventIsReset) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  call_in();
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
  EXPECT_TRUE(testsupport::eventually(
      [&] { return message_log().find("event set, V 195") != std::string::npos; }, kShowMs));
}

INSTANTIATE_TEST_SUITE_P(Modes, TavroAlarmKeptTest,
                         ::testing::Values(KeptMode{"EveryCallKept", 1, 0, 0},
                                           KeptMode{"UnitDecidesKept", 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
