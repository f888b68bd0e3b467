/*
 * Checks the language-folder and settings-file lookups against registry values and against folders
 * made for each test. A language folder is the resource folder plus a name built from the record's
 * language and tool code. With no ResourceLocation it follows InstallLocation, and with neither it
 * is the program's folder. The settings file lies in the install folder while that folder can be
 * written, and otherwise in a per-user folder that is created when missing. Each test starts with
 * both registry values deleted, and the per-user folder override is dropped after it.
 */
#include "plclink/settings_folders.h"

#include <gtest/gtest.h>
#include "platform/folders.h"
#include "platform/registry.h"

#include <filesystem>
#include <string>

#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";

class SettingsFoldersTest : public ::testing::Test {
 protected:
  // Deleting the values here keeps folders set by an earlier test from steering this one.
  void SetUp() override {
    (void)platform::registry::delete_value(kKey, "InstallLocation");
    (void)platform::registry::delete_value(kKey, "ResourceLocation");
  }
  void TearDown() override { unsetenv("PLCSUITE_USER_APPDATA_DIR"); }

  // Builds a record with only the language and tool code set, returns the folder
  // QorGetMgrLangFolder writes, and hands back its result when asked.
  static std::string lang_folder(int language, int tool, int* result = nullptr) {
    plclink::OpenRecord record{};
    record.language = static_cast<std::int16_t>(language);
    record.tool_code = static_cast<std::int16_t>(tool);
    char out[PLCLINK_PATH_BUFFER];
    const int rc = QorGetMgrLangFolder(&record, out);
    if (result != nullptr) *result = rc;
    return out;
  }

  static std::string settings_path(const char* name, int* result) {
    char out[PLCLINK_PATH_BUFFER];
    *result = QorGetQorcommIniFolder_02(out, name);
    return out;
  }
};

TEST_F(SettingsFoldersTest, LanguageFolders) {
  const fs::path resources = testsupport::make_temp_dir("res");
  ASSERT_TRUE(platform::registry::set_string(kKey, "ResourceLocation", resources.string()));
  // Languages 0, 1, 2, 3 and 9 name Japanese, English, Chinese_s, Chinese_t and Thai; 10 and -1
  // fall back to English. Tool codes of 100 and above add the code divided by 100 as three digits,
  // so 105 gives 001 and 1203 gives 012. Codes 99, 1, 0 and -1 add nothing.
  const struct {
    int language;
    int tool;
    const char* folder;
  } cases[] = {
      {1, 1, "English"},   {0, 0, "Japanese"},  {1, 105, "English001"}, {0, 1203, "Japanese012"},
      {2, 0, "Chinese_s"}, {3, 0, "Chinese_t"}, {9, 0, "Thai"},         {10, 0, "English"},
      {-1, 0, "English"},  {1, -1, "English"},  {1, 99, "English"},
  };
  for (const auto& c : cases) {
    int rc = 0;
    EXPECT_EQ(lang_folder(c.language, c.tool, &rc), (resources / c.folder).string())
        << c.language << "/" << c.tool;
    EXPECT_EQ(rc, 1);
  }
}

// Without registry values, the folders come from platform::install_dir().
TEST_F(SettingsFoldersTest, WithoutRegistryTheProgramFolderIsUsed) {
  EXPECT_EQ(lang_folder(1, 0), (platform::install_dir() / "English").string());
  int rc = 0;
  EXPECT_EQ(settings_path("KELM_QORCOMM.INI", &rc),
            (platform::install_dir() / "KELM_QORCOMM.INI").string());
  EXPECT_EQ(rc, 1);
}

// Only InstallLocation is set, and the language folder lies under it.
TEST_F(SettingsFoldersTest, ResourceFolderFollowsTheInstallFolder) {
  const fs::path install = testsupport::make_temp_dir("install");
  ASSERT_TRUE(platform::registry::set_string(kKey, "InstallLocation", install.string()));
  EXPECT_EQ(lang_folder(0, 0), (install / "Japanese").string());
}

TEST_F(SettingsFoldersTest, WritableInstallFolderHoldsTheSettings) {
  const fs::path install = testsupport::make_temp_dir("install");
  ASSERT_TRUE(platform::registry::set_string(kKey, "InstallLocation", install.string()));
  int rc = 0;
  EXPECT_EQ(settings_path("KELM_QORCOMM.INI", &rc), (install / "KELM_QORCOMM.INI").string());
  EXPECT_EQ(rc, 1);
  // A name written with a leading backslash stays in the folder.
  EXPECT_EQ(settings_path("\\KELM_QorMultiEther.dat", &rc),
            (install / "KELM_QorMultiEther.dat").string());
}

TEST_F(SettingsFoldersTest, UnwritableInstallFolderUsesThePerUserCopy) {
  // A folder inside a fresh temp folder that is never created stands for an install folder that
  // cannot be written.
  const fs::path install = testsupport::make_temp_dir("install") / "missing";
  const fs::path user = testsupport::make_temp_dir("user");
  ASSERT_TRUE(platform::registry::set_string(kKey, "InstallLocation", install.string()));
  // Sends the per-user folder into a temp folder; TearDown removes the override.
  setenv("PLCSUITE_USER_APPDATA_DIR", user.c_str(), 1);
  const fs::path copy = user / "Vandrelix QOR Control" / "QORNET Manager" / "KELM_QORCOMM.INI";

  // Nothing to copy: the per-user path, and 0.
  int rc = 1;
  EXPECT_EQ(settings_path("KELM_QORCOMM.INI", &rc), copy.string());
  EXPECT_EQ(rc, 0);
  // The per-user folder is made even though nothing was copied.
  EXPECT_TRUE(fs::is_directory(copy.parent_path()));

  // An existing per-user file is used as it is.
  testsupport::write_file(copy, "[SOFTNAME]\r\n");
  EXPECT_EQ(settings_path("KELM_QORCOMM.INI", &rc), copy.string());
  EXPECT_EQ(rc, 1);
}

TEST_F(SettingsFoldersTest, PathsThatDoNotFitAreNotCut) {
  // A 305-character folder plus a language name is too long for the buffer, so the lookup returns
  // 0 and an empty path rather than a cut one.
  const std::string long_folder = "/tmp/" + std::string(300, 'd');
  ASSERT_TRUE(platform::registry::set_string(kKey, "ResourceLocation", long_folder));
  int rc = 1;
  EXPECT_EQ(lang_folder(1, 0, &rc), "");
  EXPECT_EQ(rc, 0);
}

// A null record or a null name gives 0, and a null record also clears the output buffer. Null
// output buffers give 0 without anything being written.
TEST_F(SettingsFoldersTest, MissingArguments) {
  char out[PLCLINK_PATH_BUFFER] = "x";
  EXPECT_EQ(QorGetMgrLangFolder(nullptr, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(QorGetQorcommIniFolder_02(out, nullptr), 0);
  const plclink::OpenRecord record{};
  EXPECT_EQ(QorGetMgrLangFolder(&record, nullptr), 0);
  EXPECT_EQ(QorGetQorcommIniFolder_02(nullptr, "x"), 0);
}

}  // namespace
