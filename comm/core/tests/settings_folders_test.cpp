// The folders of the layer: install and resource folders (registry or the
// program's folder), the language folders, and where the settings file
// lies when the install folder is writable and when it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "settings_folders.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// The full path of the settings file as found by the layer; `found` gets the call's result.
std::string settings_path_of(std::int32_t* found) {
  char out[kPathBufferSize] = {};
  *found = QorGetQorcommIniFolder_02(out, "KELM_QORCOMM.INI");
  return out;
}

// The per-user folder that takes the copy of the settings when the install folder cannot be
// written.
std::filesystem::path user_folder() {
  return platform::user_appdata_dir() / "Vandrelix QOR Control" / "QORNET Manager";
}

// Without registry values both folders are the install folder; once the registry names folders,
// those are used instead.
TEST_F(PlcLinkTest, InstallAndResourceFoldersComeFromTheRegistryOrTheProgram) {
  char out[kFolderBufferSize] = {};
  EXPECT_EQ(QorGetQORNETFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), install_dir_);
  EXPECT_EQ(QorGetQornetResFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), install_dir_) << "the install folder holds the languages";

  struct ForgetRegistry {
    // Deletes the registry key when the test ends, passes or fails, so later tests see no registry
    // values.
    ~ForgetRegistry() { (void)platform::registry::delete_key(kLayerRegistryKey); }
  } forget;
  const auto installed = testsupport::make_temp_dir("installed");
  const auto resources = testsupport::make_temp_dir("resources");
  ASSERT_TRUE(platform::registry::set_string(kLayerRegistryKey, "InstallLocation",
                                             installed.string()));
  ASSERT_TRUE(platform::registry::set_string(kLayerRegistryKey, "ResourceLocation",
                                             resources.string()));
  EXPECT_EQ(QorGetQorcommIniFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), installed);
  EXPECT_EQ(QorGetQornetResFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), resources);

  // A registry value longer than 128 bytes was never an installer's; the
  // program's folder, too long for the caller's 128 bytes, is not cut.
  ASSERT_TRUE(platform::registry::set_string(kLayerRegistryKey, "InstallLocation",
                                             "/" + std::string(200, 'x')));
  ::setenv("PLCSUITE_INSTALL_DIR", ("/" + std::string(200, 'y')).c_str(), 1);
  // Both the registry value and the program's folder are longer than the 128-byte buffer: the
  // answer is 0 with an empty string, never a shortened path.
  EXPECT_EQ(QorGetQORNETFolder(out), 0);
  EXPECT_STREQ(out, "");
}

// The language indexes a folder name; for the Chinese rows the tool code picks the variant.
// Languages 10 and -1 fall back to "English".
TEST_F(PlcLinkTest, LanguageFoldersByLanguageAndToolVariant) {
  const struct {
    int language;
    int tool_code;
    const char* folder;
  } rows[] = {
      {0, 1, "Japanese"},      {1, 5, "English"},     {2, 101, "Chinese_s001"},
      {3, 1205, "Chinese_t012"}, {4, 0, "Korean"},      {5, 0, "Spanish"},
      {6, 0, "Italian"},       {7, 0, "German"},      {8, 0, "French"},
      {9, -1, "Thai"},         {10, 0, "English"},    {-1, 0, "English"},
  };
  for (const auto& row : rows) {
    OpenRecord record{};
    record.language = static_cast<std::int16_t>(row.language);
    record.tool_code = static_cast<std::int16_t>(row.tool_code);
    char out[kPathBufferSize] = {};
    ASSERT_EQ(QorGetMgrLangFolder(&record, out), 1);
    EXPECT_EQ(std::filesystem::path(out), install_dir_ / row.folder) << row.language;
  }
  char out[kPathBufferSize] = {'x'};
  // A null record answers 0 and clears the buffer that held 'x'.
  EXPECT_EQ(QorGetMgrLangFolder(nullptr, out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(PlcLinkTest, SettingsFileLiesInAWritableInstallFolder) {
  std::int32_t found = 0;
  EXPECT_EQ(settings_path_of(&found), (install_dir_ / "KELM_QORCOMM.INI").string());
  EXPECT_EQ(found, 1);
  // An existing file is found whatever the case of its name.
  testsupport::write_file(install_dir_ / "kelm_qorcomm.ini", "");
  EXPECT_EQ(settings_path_of(&found), (install_dir_ / "kelm_qorcomm.ini").string());
  EXPECT_FALSE(std::filesystem::exists(user_folder()));
}

TEST_F(PlcLinkTest, ReadOnlyInstallFolderGetsAUserCopyOfTheSettings) {
  testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI", "[SOFTNAME]\r\nTAVRO=15\r\n");
  // Owner read and execute only, so the layer cannot write into the install folder.
  std::filesystem::permissions(install_dir_, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
  struct Restore {
    std::filesystem::path dir;
    ~Restore() { std::filesystem::permissions(dir, std::filesystem::perms::owner_all); }
  } restore{install_dir_};
  // Some users, such as the superuser, write into read-only folders anyway; the test is skipped
  // for them.
  if (platform::dir_writable(install_dir_)) {
    GTEST_SKIP() << "this user writes into read-only folders";
  }

  std::int32_t found = 0;
  const std::filesystem::path copy = user_folder() / "KELM_QORCOMM.INI";
  // The settings are copied into the user folder and that copy's path is returned with found = 1.
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(found, 1);
  EXPECT_EQ(testsupport::read_file(copy), "[SOFTNAME]\r\nTAVRO=15\r\n");

  // The copy is the user's from now on: it is not copied over again.
  testsupport::write_file(copy, "[SOFTNAME]\r\nTAVRO=17\r\n");
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(testsupport::read_file(copy), "[SOFTNAME]\r\nTAVRO=17\r\n");
  OpenRecord record{};
  // QorFileOpen reads entry TAVRO from the user's edited copy, not from the install folder's file.
  ASSERT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  EXPECT_EQ(+record.port_kind, kPortEthernet17);
}

TEST_F(PlcLinkTest, MissingInstallFolderStillGetsSettingsInTheUserFolder) {
  const std::filesystem::path gone = install_dir_ / "not-installed";
  ::setenv("PLCSUITE_INSTALL_DIR", gone.c_str(), 1);
  std::int32_t found = 1;
  const std::filesystem::path copy = user_folder() / "KELM_QORCOMM.INI";
  // With no install folder the path still points into the user folder, but found is 0 because
  // there was no file to copy.
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(found, 0) << "there was nothing to copy";
  OpenRecord record{};
  // Opening then creates the user's file, while the missing install folder is not created.
  EXPECT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(copy));
  EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
