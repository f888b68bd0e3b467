// The log-file switch of each port, the names of the log files, and what
// the manager hands to the traffic logger.
#include <gtest/gtest.h>

#include "comm_log.h"
#include "log_switch.h"
#include "manager_fixture.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "plclink/log_rings.h"
#include "testsupport/environment.h"

namespace {

using namespace commmanager;
namespace fs = std::filesystem;
namespace registry = platform::registry;

std::string file_of(const CommLog& log) {
  return log.file_name();
}

// Masks out everything but the permission bits. A failed status gives 0, so a missing file fails
// an 0600 check instead of throwing.
unsigned permissions_of(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (ec) return 0;
  return static_cast<unsigned>(status.permissions() & fs::perms::mask);
}

// Ethernet managers all read one shared "Ethernet" switch value, but their file base carries a
// port number four below the manager index (5 gives 1, 68 gives 64). Com managers subtract 68 (69
// gives Com1). Indexes 0 and 85 have no target.
TEST(LogSwitch, ValueAndFileNameByManagerIndex) {
  const struct {
    int manager;
    const char* value;
    const char* base;
  } cases[] = {{1, "H0", "QorH0"},
               {3, "H2", "QorH2"},
               {4, "P", "QorP"},
               {5, "Ethernet", "QorEthernet1_"},
               {9, "Ethernet", "QorEthernet5_"},
               {68, "Ethernet", "QorEthernet64_"},
               {69, "Com1", "QorCom1"},
               {70, "Com2", "QorCom2"},
               {83, "Com15", "QorCom15"},
               {84, "USBDV", "QorUSBDV"}};
  for (const auto& c : cases) {
    const auto target = log_target(c.manager);
    ASSERT_TRUE(target) << c.manager;
    EXPECT_EQ(target->value_name, c.value);
    EXPECT_EQ(target->base_name, c.base);
  }
  EXPECT_FALSE(log_target(0));
  EXPECT_FALSE(log_target(85));
}

// The stamp is a two-digit year, month and day, then hour, minute and second, each zero-padded.
// Bases without a trailing underscore get one added, and the Ethernet bases, which already end in
// one, get no second one.
TEST(LogSwitch, FileNameCarriesTheDateAndTime) {
  platform::LocalTime t;
  t.year = 2009;
  t.month = 12;
  t.day = 10;
  t.hour = 17;
  t.minute = 30;
  t.second = 5;
  EXPECT_EQ(log_file_name("QorCom1", t), "QorCom1_091210_173005.Log");
  EXPECT_EQ(log_file_name("QorEthernet5_", t), "QorEthernet5_091210_173005.Log");
  t.year = 2031;
  t.month = 1;
  t.day = 2;
  t.hour = 3;
  t.minute = 4;
  t.second = 0;
  EXPECT_EQ(log_file_name("QorUSBDV", t), "QorUSBDV_310102_030400.Log");
}

// Only the first character of the port's value counts, so "1xyz" reads as '1'. A missing value
// reads as '0'. The return is 1 only when a Folder value exists, and otherwise the folder is
// default_log_folder().
TEST(LogSwitch, ReadsTheFirstCharacterAndFallsBackToDefaults) {
  char on = 'x';
  std::string folder;
  EXPECT_EQ(ReadLogSwitch(on, folder, 70), 0) << "no key at all";
  EXPECT_EQ(on, '0');
  EXPECT_EQ(folder, default_log_folder().string());

  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1xyz"));
  EXPECT_EQ(ReadLogSwitch(on, folder, 70), 0) << "no folder value";
  EXPECT_EQ(on, '1');
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Folder", "/some/where"));
  EXPECT_EQ(ReadLogSwitch(on, folder, 70), 1);
  EXPECT_EQ(folder, "/some/where");
  EXPECT_EQ(ReadLogSwitch(on, folder, 71), 0) << "Com3 is not set";
  EXPECT_EQ(on, '0');
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Ethernet", "1"));
  // Manager 9 reads the shared Ethernet value, and Folder is still set from above, hence 1.
  EXPECT_EQ(ReadLogSwitch(on, folder, 9), 1);
  EXPECT_EQ(on, '1');
}

class CommLogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder as the registry's log folder, so created files can be
  // checked there.
  void SetUp() override {
    // The manager's device ring is on from its start; the logger writes
    // the file only for a frame that some ring takes.
    QorcommDevLogAreaAlloc(70);
    DevLogSetFlag(70);
    dir_ = testsupport::make_temp_dir("logs");
    ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Folder", dir_.string()));
  }
  // The clock lambda reads now_ at each call, so a test moves the stamp of the next new file by
  // changing now_.
  CommLog log_{70, [this] { return now_; }};
  // The first six fields are year, month, day, hour, minute and second, which give the
  // 091210_173005 names below.
  platform::LocalTime now_{2009, 12, 10, 17, 30, 5, 0, 4};
  fs::path dir_;
};

// While the switch stays '1', UpdateLogFile keeps the first name even after the clock moves.
// Switching off clears both name and folder, and switching on again takes a new name from the
// clock at that moment (second 9 gives 173009).
TEST_F(CommLogTest, NameIsFixedWhileOnAndNewAfterOffAndOn) {
  log_.UpdateLogFile();
  EXPECT_EQ(file_of(log_), "") << "off while not switched on";
  EXPECT_STREQ(log_.folder(), "");

  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1"));
  log_.UpdateLogFile();
  EXPECT_EQ(file_of(log_), "QorCom2_091210_173005.Log");
  EXPECT_EQ(log_.folder(), dir_.string());
  const fs::path first = dir_ / "QorCom2_091210_173005.Log";
  EXPECT_TRUE(fs::exists(first));
  // The log file is created with owner-only read and write permissions.
  EXPECT_EQ(permissions_of(first), 0600u) << "the log holds every frame of the port";

  now_.second = 9;
  log_.UpdateLogFile();
  EXPECT_EQ(file_of(log_), "QorCom2_091210_173005.Log") << "kept while switched on";

  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "0"));
  log_.UpdateLogFile();
  EXPECT_EQ(file_of(log_), "");
  EXPECT_STREQ(log_.folder(), "");
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1"));
  log_.UpdateLogFile();
  EXPECT_EQ(file_of(log_), "QorCom2_091210_173009.Log") << "a new file";
}

// Each record starts with the task number in three digits (7 gives 007), then [S] or [R], a colon
// and the frame text.
TEST_F(CommLogTest, SentAndReceivedRecordsReachTheFile) {
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1"));
  log_.UpdateLogFile();
  log_.write(7, plclink::kLogSent, std::string_view("%01#RCSR0000\r"));
  log_.write(7, kLogReceived, std::string_view("%01$RC1**\r"));
  const std::string content = testsupport::read_file(dir_ / log_.file_name());
  EXPECT_NE(content.find("007 [S]:%01#RCSR0000"), std::string::npos) << content;
  EXPECT_NE(content.find("007 [R]:%01$RC1**"), std::string::npos) << content;
}

// With a folder that does not exist, the write creates neither the folder nor the file. The logger
// drops its folder, and the next UpdateLogFile reads the registry value again.
TEST_F(CommLogTest, MissingFolderWritesNoFileAndIsReadAgain) {
  const fs::path missing = dir_ / "missing";
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Folder", missing.string()));
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1"));
  log_.UpdateLogFile();
  log_.write(7, plclink::kLogSent, std::string_view("%01#RCSR0000\r"));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_STREQ(log_.folder(), "") << "the logger let go of a folder that is not there";
  log_.UpdateLogFile();
  EXPECT_EQ(log_.folder(), missing.string());
}

// With no Folder value, the default folder is created with 0700 and the log file in it with 0600.
TEST_F(CommLogTest, DefaultFolderIsMadeForTheUser) {
  ASSERT_TRUE(registry::delete_value(kLogSwitchKey, "Folder"));
  ASSERT_TRUE(registry::set_string(kLogSwitchKey, "Com2", "1"));
  log_.UpdateLogFile();
  EXPECT_EQ(log_.folder(), default_log_folder().string());
  EXPECT_TRUE(fs::is_directory(default_log_folder()));
  EXPECT_EQ(permissions_of(default_log_folder()), 0700u);
  EXPECT_EQ(permissions_of(default_log_folder() / log_.file_name()), 0600u);
}

}  // namespace
