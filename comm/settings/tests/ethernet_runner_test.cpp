// The Ethernet dialogs in a whole run: what OK stores and what Cancel
// leaves alone in the settings file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>

#include "commsetup/commsetup.h"
#include "ethernet/ether_set_dialog.h"
#include "platform/profile.h"
#include "plclink/task_lifecycle.h"
#include "settings_fixture.h"

namespace {

using namespace commsetup;

// Settings for program key RUN, with one Ethernet line whose values the tests compare key by key
// after OK or Cancel.
constexpr const char* kEthernetRun =
    "[SOFTNAME]\nRUN=15\n"
    "[IPUNIT_RUN]\nET_SETTING_TITLE=Line\nIPAUTO=0\nCOMP_IP=10.0.0.1\nCOMP_PORT=1025\nCOMP_STATION=64\n"
    "PLC_IP=10.0.0.2\nPLC_PORT=5000\nPLC_STATION=1\nHEADER=1\nUSE_QORNET=0\nIPUNIT_TIMEOUT=15\nCONTIME=60\n"
    "THREAD=16\n"
    "[THROUGH_ETHERNET_RUN]\nTARGETPORTNO=0\n";

using Values = std::map<std::string, std::string>;

class EtherRunTest : public commsetup_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    write_settings(kEthernetRun);
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  }
  // Runs the parameter setup for RUN with only the Ethernet kind enabled among 17 kind slots, and
  // returns its result code.
  int run() {
    std::array<std::int32_t, 17> contexts{};
    std::array<std::int16_t, 17> kinds{};
    kinds[kKindEthernet] = 1;
    std::int16_t station = 0;
    std::int16_t status = 0;
    char route[8] = "";
    return QorParamSet(&record_, "RUN", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 17, &station,
                       &status, route, 1, 0);
  }
  // Flattens every key of every section in the settings file into "SECTION.KEY" entries, so two
  // whole files can be compared as maps.
  Values values() const {
    Values all;
    const auto sections = platform::profile::read_section_names(settings_file());
    for (const std::string& section : sections.value()) {
      const auto keys = platform::profile::read_keys(settings_file(), section);
      for (const std::string& key : keys.value()) {
        all[section + "." + key] = value(section, key);
      }
    }
    return all;
  }
};

TEST_F(EtherRunTest, CancelLeavesTheRecordAndTheFileAsTheyWere) {
  record_.tool_code = 4;  // the dialog takes the unit away from this caller
  // The record and the file's exact bytes are saved, so Cancel can be shown to change neither,
  // even after a field was edited.
  const plclink::OpenRecord before = record_;
  const std::string bytes = settings_bytes();
  ui_.acts.push_back([](ParamDialog& d) {
    auto& e = dynamic_cast<EtherSetDialog&>(d);
    e.dest_port = "6000";
    e.press_cancel();
  });
  // Only the Ethernet dialog may have been shown.
  EXPECT_EQ(run(), kCommSetupCancel);
  EXPECT_EQ(ui_.shown_dialogs, std::vector<int>{kDialogEthernet});
  EXPECT_EQ(std::memcmp(&record_, &before, sizeof record_), 0);
  EXPECT_EQ(settings_bytes(), bytes);
}

TEST_F(EtherRunTest, OkStoresExactlyTheEditedKeys) {
  struct Row {
    const char* what;
    std::function<void(EtherSetDialog&)> edit;
    Values changed;
  };
  const Row rows[] = {
      {"the destination port", [](EtherSetDialog& d) { d.dest_port = "6000"; }, {{"IPUNIT_RUN.PLC_PORT", "6000"}}},
      {"the time-outs",
       [](EtherSetDialog& d) {
         d.timeout = 30;
         d.connect_timeout = 90;
       },
       {{"IPUNIT_RUN.IPUNIT_TIMEOUT", "30"}, {"IPUNIT_RUN.CONTIME", "90"}}},
      {"the unit", [](EtherSetDialog& d) { d.toggle_use_unit(); }, {{"IPUNIT_RUN.HEADER", "2"}}},
  };
  for (const Row& r : rows) {
    // Each row starts again from the same file and a freshly opened record, so an earlier row's
    // edits cannot reach it.
    write_settings(kEthernetRun);
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
    const Values before = values();
    // The action captures r by reference, which holds because run() calls it within the same loop
    // pass.
    ui_.acts.push_back([&](ParamDialog& d) {
      auto& e = dynamic_cast<EtherSetDialog&>(d);
      r.edit(e);
      e.press_ok();
    });
    EXPECT_EQ(run(), kCommSetupOk) << r.what;
    // The whole map is compared, so a key written beyond the row's listed changes also fails the
    // test.
    Values expected = before;
    for (const auto& [key, v] : r.changed) expected[key] = v;
    EXPECT_EQ(values(), expected) << r.what;
  }
}

TEST_F(EtherRunTest, TheAutomaticAddressStoresTheComputersAddress) {
  Values before = values();
  std::string computer;
  ui_.acts.push_back([&](ParamDialog& d) {
    auto& e = dynamic_cast<EtherSetDialog&>(d);
    // The computer's address is read before the toggle; OK must then store IPAUTO 1 and that
    // address as COMP_IP, and nothing else.
    computer = e.computer_address();
    e.toggle_auto_address();
    e.press_ok();
  });
  EXPECT_EQ(run(), kCommSetupOk);
  before["IPUNIT_RUN.IPAUTO"] = "1";
  before["IPUNIT_RUN.COMP_IP"] = computer;
  EXPECT_EQ(values(), before);
}

}  // namespace
