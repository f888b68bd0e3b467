// The Configuration dialog's model on this test process's registry file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/log_config.h"
#include "platform/registry.h"
#include "testsupport/environment.h"

namespace {

using namespace commmonitor;
namespace registry = platform::registry;
using logswitches::kLogSwitchKey;

// Joins each switch's stored value in kSwitchNames order, with "-" for a missing one, so one
// compare checks every switch.
std::string stored_switches() {
  std::string values;
  for (std::string_view name : logswitches::kSwitchNames) {
    values += registry::get_string(kLogSwitchKey, name).value_or("-");
  }
  return values;
}

TEST(LogConfig, WithoutTheKeyEveryBoxIsClearInTheDefaultFolder) {
  LogConfigModel model;
  model.load();
  for (const SwitchBox& box : kSwitchBoxes) EXPECT_FALSE(model.checked(box.control)) << box.control;
  EXPECT_EQ(model.folder(), logswitches::default_log_folder().string());
}

TEST(LogConfig, OkStoresEverySwitchAndTheFolder) {
  LogConfigModel model;
  model.load();
  model.set_checked(1025, true);  // COM6
  model.set_checked(1018, true);  // Ethernet
  model.choose_folder("/srv/logs/");
  // save returns the names it could not write; empty means every value was stored.
  EXPECT_TRUE(model.save().empty());
  //                        Com1..Com15      H0-H2 P Eth USB
  EXPECT_EQ(stored_switches(),
            "000001000000000"
            "000"
            "0"
            "1"
            "0");
  // Stored without the trailing separator that choose_folder was given.
  EXPECT_EQ(registry::get_string(kLogSwitchKey, "Folder"), "/srv/logs");
}

TEST(LogConfig, AnyValueButZeroShowsCheckedAndIsStoredAsOne) {
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com3", "x"));
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "USBDV", "0"));
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "H1", "1"));
  LogConfigModel model;
  model.load();
  EXPECT_TRUE(model.checked(1015));
  EXPECT_TRUE(model.checked(1020));
  EXPECT_FALSE(model.checked(1035));
  // Closing without OK stores nothing.
  model.set_checked(1035, true);
  EXPECT_EQ(registry::get_string(kLogSwitchKey, "USBDV"), "0");
  model.set_checked(1035, false);
  // save writes every switch from the model, so Com3, loaded as "x", is written back as "1".
  EXPECT_TRUE(model.save().empty());
  EXPECT_EQ(registry::get_string(kLogSwitchKey, "Com3"), "1");
}

TEST(LogConfig, ChosenFolderLosesItsTrailingSeparator) {
  const struct {
    const char* chosen;
    const char* folder;
  } cases[] = {{"/data/LOGS", "/data/LOGS"}, {"/data/LOGS/", "/data/LOGS"}, {"/", "/"}};
  for (const auto& c : cases) {
    LogConfigModel model;
    model.choose_folder(c.chosen);
    EXPECT_EQ(model.folder(), c.folder);
  }
}

TEST(LogConfig, ValuesThatCannotBeStoredAreNamed) {
  // A regular file blocks the config directory's path, so nothing below it can be made, and save
  // fails for all 22 values: the 21 switches and the folder.
  const auto blocker = testsupport::make_temp_dir("config") / "file";
  testsupport::write_file(blocker, "");
  ::setenv("PLCSUITE_CONFIG_DIR", (blocker / "below").c_str(), 1);
  LogConfigModel model;
  model.load();
  const auto failed = model.save();
  ASSERT_EQ(failed.size(), 22u);
  const std::string message = unwritten_message(failed);
  EXPECT_EQ(message.rfind("These log-file settings could not be written: Com1, Com2, ", 0), 0u)
      << message;
  EXPECT_NE(message.find("USBDV, Folder"), std::string::npos) << message;
}

}  // namespace
