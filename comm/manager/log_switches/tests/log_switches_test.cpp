// The switch table, and reading and writing the switches through the
// registry stand-in of this test process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "logswitches/log_switches.h"
#include "platform/registry.h"
#include "testsupport/environment.h"

namespace {

using namespace logswitches;
namespace registry = platform::registry;

// The cases cover both ends of each family; 0 and 85 lie outside every family.
TEST(LogSwitches, EachManagerIndexHasItsSwitch) {
  const struct {
    int manager;
    const char* name;
  } cases[] = {{1, "H0"},    {3, "H2"},    {4, "P"},      {5, "Ethernet"}, {68, "Ethernet"},
               {69, "Com1"}, {75, "Com7"}, {83, "Com15"}, {84, "USBDV"}};
  for (const auto& c : cases) {
    const auto index = switch_of_manager(c.manager);
    ASSERT_TRUE(index) << c.manager;
    EXPECT_EQ(kSwitchNames[static_cast<std::size_t>(*index)], c.name) << c.manager;
  }
  EXPECT_FALSE(switch_of_manager(0));
  EXPECT_FALSE(switch_of_manager(85));
}

TEST(LogSwitches, MissingKeyReadsAsAllOffInTheDefaultFolder) {
  LogSwitches read;
  // Filling with 'x' first shows that every slot is overwritten.
  read.switches.fill('x');
  EXPECT_FALSE(ReadLogSwitches(read));
  EXPECT_EQ(std::string(read.switches.begin(), read.switches.end()), std::string(21, '0'));
  EXPECT_EQ(read.folder, default_log_folder().string());
  char one = 'x';
  std::string folder;
  EXPECT_FALSE(ReadLogSwitch(69, one, folder));
  EXPECT_EQ(one, '0');
  EXPECT_EQ(folder, default_log_folder().string());
}

TEST(LogSwitches, WrittenSwitchesReadBackForTheWholeTableAndEachManager) {
  LogSwitches written;
  written.switches[5] = kSwitchOn;   // Com6
  written.switches[19] = kSwitchOn;  // Ethernet
  written.folder = "/var/tmp/logs";
  EXPECT_TRUE(WriteLogSwitches(written).empty());
  EXPECT_EQ(registry::get_string(kLogSwitchKey, "Com6"), "1");
  EXPECT_EQ(registry::get_string(kLogSwitchKey, "Com7"), "0");
  // 22 values: the 21 switches plus Folder.
  EXPECT_EQ(registry::value_names(kLogSwitchKey).size(), 22u);

  LogSwitches read;
  EXPECT_TRUE(ReadLogSwitches(read));
  EXPECT_EQ(read.switches, written.switches);
  EXPECT_EQ(read.folder, written.folder);

  // Only the first character counts; the manager of a port reads its own.
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com3", "x1"));
  char value = '0';
  std::string folder;
  EXPECT_TRUE(ReadLogSwitch(71, value, folder));
  EXPECT_EQ(value, 'x');
  // Manager 40 lies in the Ethernet range, so it reads the Ethernet switch written as '1' above.
  EXPECT_TRUE(ReadLogSwitch(40, value, folder));
  EXPECT_EQ(value, '1') << "every Ethernet manager follows the one switch";
  EXPECT_EQ(folder, "/var/tmp/logs");
}

TEST(LogSwitches, FailedWritesAreNamed) {
  // A configuration folder below a regular file cannot be made.
  const auto blocker = testsupport::make_temp_dir("config") / "file";
  testsupport::write_file(blocker, "");
  ::setenv("PLCSUITE_CONFIG_DIR", (blocker / "below").c_str(), 1);
  const auto failed = WriteLogSwitches(LogSwitches{});
  // All 22 writes fail, and they are named in stored order from Com1 to Folder.
  ASSERT_EQ(failed.size(), 22u);
  EXPECT_EQ(failed.front(), "Com1");
  EXPECT_EQ(failed.back(), "Folder");
}

}  // namespace
