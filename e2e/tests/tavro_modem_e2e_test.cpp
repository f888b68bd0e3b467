// tavro on a modem line with the real manager and the simulator's AT
// modem: an event calls a site, its station is probed over the call, the
// call pass runs and the line is hung up; a busy number is dialled again
// after the resend wait; a number holding modem commands is not dialled;
// an incoming call naming no connection is refused; a short sites file
// stops the start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "plclink/codes.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/modem_file.h"
#include "settingsfiles/station_selection_file.h"
#include "sheetlink/sheetlink.h"
#include "tavro_fixture.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
using namespace settingsfiles;

constexpr std::uint32_t kCallMs = 60000;
constexpr int kStation = 1;
constexpr std::int16_t kV20 = 32;  // calls site 1
constexpr std::int16_t kV21 = 33;  // calls site 2

constexpr int kRequestDT = 100;  // where a calling PLC keeps its request
constexpr std::int16_t kAskedEvent = 0x12;

// COM1's modem answers in words; its escape needs quiet around it.
const char* const kModemSettings =
    "[MODEM1]\r\nDIALNO=\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=25\r\nATEND=ATS0=0\r\n"
    "PLCOUT=3\r\nMODEMOUT=30\r\nRTSCTL=0\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n";

// The task `key` on COM1's modem.
void put_on_modem(const char* key) {
  plclink::OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, key), 0);
  record.port_kind = plclink::kPortModem;
  record.port_number = 1;
  record.dial_mode = 1;  // tone
  ASSERT_EQ(QorFileWrite(&record, key), 0);
}

plcsim::SimulatorOptions modem_simulator(plcsim::SimulatorOptions options) {
  options.modem = true;
  return options;
}

class TavroModemTest : public TavroSheetTest {
 protected:
  plcsim::SimulatorOptions simulator_options() override {
    return modem_simulator(TavroSheetTest::simulator_options());
  }
  std::string communication_settings() override { return kModemSettings; }

  void prepare_work() override {
    const fs::path work = layout_.work_folder;
    put_on_modem("TAVRO");
    // The sites' station selections (blocks 1 and 2) name the simulator's station.
    StationSelectionBlock block{};
    block.selected[kStation] = 1;
    for (int b = 1; b <= 2; ++b) patch(work / names::kStationSelection, station_block_offset(b), block);
    // Site 1 dials 0123 on V20; site 2 a number with a modem command on V21.
    // A failed dial is tried once more after a second.
    ModemGeneralRecord general{};
    general.retry_count = 1;
    general.resend_wait = 1;
    general.request_kind = 9;  // DT
    general.request_number = kRequestDT;
    patch(work / names::kModemSites, sizeof(PlcFileHeader), general);
    site(0, kV20, "0123");
    site(1, kV21, "0123;ATH");
  }

  void site(int index, std::int16_t event, const char* phone) {
    ModemEntryRecord entry{};
    entry.used = 1;
    entry.connection = static_cast<std::int16_t>(index + 1);
    entry.once = {1, 22, event};
    std::strncpy(entry.phone, phone, kModemPhoneBytes);
    entry.station_flags[kStation] = 1;
    patch(layout_.work_folder / names::kModemSites,
          sizeof(PlcFileHeader) + sizeof(ModemGeneralRecord) + static_cast<std::size_t>(index) * sizeof entry, entry);
  }

  // What the modem heard, and how often `text` was among it.
  int heard(const std::string& text) {
    int count = 0;
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) == 0 && e.text.find(text) != std::string::npos) ++count;
    }
    return count;
  }
  std::string log_text() {
    std::string out;
    for (const auto& e : sim_->frame_log().entries()) out += e.text + " | " + e.note + "\n";
    const auto error = sheet_->message(sheetlink::kChannelError);
    const auto modem = sheet_->message(sheetlink::kChannelModem);
    return out + "error: " + (error ? error->text : "") + "\nmodem: " + (modem ? modem->text : "") + "\n" +
           message_log();
  }
  // PLC frames that came over the call.
  int plc_frames() {
    int count = 0;
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) != 0) ++count;
    }
    return count;
  }
};

TEST_F(TavroModemTest, AnEventCallsTheSiteItsStationIsProbedAndTheLineIsHungUpAfterTheCallPass) {
  EXPECT_EQ(heard("ATD"), 0);
  ASSERT_TRUE(sheet_->set_event(kV20, true));
  ASSERT_TRUE(testsupport::eventually([&] { return heard("ATDT0123") == 1; }, kCallMs)) << log_text();
  ASSERT_TRUE(testsupport::eventually([&] { return heard("ATH0") >= 1; }, kCallMs)) << "hung up\n" << log_text();
  EXPECT_GT(plc_frames(), 0) << "the station was probed over the call";
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV20) == false; }, kCallMs))
      << "the once trigger is reset";
  EXPECT_FALSE(sim_->modem().call_up());
}

TEST_F(TavroModemTest, ABusyNumberIsDialledAgainAfterTheResendWait) {
  ASSERT_TRUE(sim_->modem().dial_script().add_text("busy number=0123").ok());
  ASSERT_TRUE(sheet_->set_event(kV20, true));
  // The second dial may follow the first before a look sees one alone:
  // the waits look for at least as many, the count is checked once the
  // trigger is reset.
  ASSERT_TRUE(testsupport::eventually([&] { return heard("ATDT0123") >= 1; }, kCallMs));
  // The second dial is busy too: then the trigger is reset.
  ASSERT_TRUE(testsupport::eventually([&] { return heard("ATDT0123") >= 2; }, kCallMs)) << "dialled again";
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV20) == false; }, kCallMs));
  EXPECT_EQ(heard("ATDT0123"), 2) << "once more after the first, no more";
}

TEST_F(TavroModemTest, ANumberHoldingModemCommandsIsNotDialled) {
  ASSERT_TRUE(sheet_->set_event(kV21, true));
  ASSERT_TRUE(testsupport::eventually(
      [&] { return message_log().find("CModemCall DialSite[53:") != std::string::npos; }, kCallMs))
      << message_log();
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV21) == false; }, kCallMs));
  EXPECT_EQ(heard("ATD"), 0);
}

// The modem answers incoming calls, and a call's request names a site
// ([ALARM] MODE 1; the alarm task shares the main task's line).
class TavroModemCallTest : public TavroModemTest {
 protected:
  // The modem was set up beforehand to take a call at the first ring (the
  // program sets it up only when it dials).
  void prepare_simulator(plcsim::Simulator& sim) override {
    sim.modem().from_line("ATE0V1S0=1S12=25\r", 0);
    sim.modem().take_output();
  }
  void prepare_work() override {
    TavroModemTest::prepare_work();
    put_on_modem("TAVROALM");
    const fs::path ini = layout_.work_folder / "TAVRO.INI";
    std::string text = testsupport::read_file(ini);
    const std::string off = "[ALARM]\r\nMODE=0";
    ASSERT_NE(text.find(off), std::string::npos);
    text.replace(text.find(off), off.size(), "[ALARM]\r\nMODE=1");
    testsupport::write_file(ini, text);
  }

  // A PLC calls asking for `connection` and for the event kAskedEvent.
  void call_asking_for(int connection) {
    sim_->model().set_word(kStation, plcsim::Area::DT, kRequestDT, static_cast<std::uint16_t>(connection));
    sim_->model().set_word(kStation, plcsim::Area::DT, kRequestDT + 1, static_cast<std::uint16_t>(kAskedEvent));
    sim_->model().set_word(kStation, plcsim::Area::DT, kRequestDT + 2, 0);
    ASSERT_TRUE(sim_->modem().ring());
  }
  // The call is answered, its request read over it, refused with general
  // message 80 and hung up; nothing is set.
  void expect_refused() {
    ASSERT_TRUE(testsupport::eventually(
        [&] { return error() == "The incoming call names no connection of the settings."; }, kCallMs))
        << log_text();
    EXPECT_TRUE(testsupport::eventually([&] { return heard("ATH0") >= 1; }, kCallMs)) << "hung up\n" << log_text();
    EXPECT_GT(plc_frames(), 0) << "the request was read over the call";
    EXPECT_EQ(sheet_->event(kAskedEvent), false);
    EXPECT_EQ(message_log().find("set by a call"), std::string::npos) << message_log();
    EXPECT_EQ(heard("ATD"), 0);
  }
  std::string error() {
    const auto view = sheet_->message(sheetlink::kChannelError);
    return view ? view->text : "";
  }
};

TEST_F(TavroModemCallTest, AnIncomingCallNamingConnection0IsRefused) {
  call_asking_for(0);
  expect_refused();
}

TEST_F(TavroModemCallTest, AnIncomingCallNamingConnection66IsRefused) {
  call_asking_for(66);
  expect_refused();
}

class TavroModemStartTest : public TavroTest {
 protected:
  plcsim::SimulatorOptions simulator_options() override { return modem_simulator(TavroTest::simulator_options()); }
  std::string communication_settings() override { return kModemSettings; }
};

TEST_F(TavroModemStartTest, AShortSitesFileStopsTheStartWithItsMessage) {
  put_on_modem("TAVRO");
  const fs::path sites = layout_.work_folder / names::kModemSites;
  const std::string bytes = testsupport::read_file(sites);
  testsupport::write_file(sites, bytes.substr(0, bytes.size() - 10));
  // The headless program shows its boxes on its standard error.
  const fs::path errors = testsupport::make_temp_dir("errors") / "stderr.txt";
  auto started = platform::Process::start(
      "/bin/sh", {"-c", "exec \"$0\" --headless 2>\"$1\"", testsupport::built_program("tavro"), errors.string()});
  ASSERT_TRUE(started.ok());
  programs_.push_back(std::move(*started));
  platform::Process& tavro = programs_.back();
  EXPECT_EQ(tavro.wait(kTavroEndMs), std::optional<int>(1));
  EXPECT_NE(testsupport::read_file(errors).find("The modem connection settings file W_ZEROR.PLC cannot be read."),
            std::string::npos)
      << testsupport::read_file(errors);
  EXPECT_FALSE(status().main_program);
}

}  // namespace
}  // namespace e2e_test
