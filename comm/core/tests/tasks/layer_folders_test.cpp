// The install and resource folders as callers get them, and the settings
// file of a program whose install folder is read-only or missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// Registry key whose InstallLocation and ResourceLocation values the folder lookups read.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";

// Returns the settings file path that QorGetQorcommIniFolder_02 gives for KELM_QORCOMM.INI, and
// stores its result, 1 or 0, through found.
std::string settings_path_of(std::int32_t* found) {
  char out[PLCLINK_PATH_BUFFER] = {};
  *found = QorGetQorcommIniFolder_02(out, "KELM_QORCOMM.INI");
  return out;
}

// Per-user folder where the settings copy goes when the install folder cannot take it.
std::filesystem::path user_folder() {
  return platform::user_appdata_dir() / "Vandrelix QOR Control" / "QORNET Manager";
}

TEST_F(PlcLinkTest, InstallAndResourceFoldersComeFromTheRegistryOrTheProgram) {
  // Deletes the key when the test ends, even after a failed assertion, so later tests see no
  // registry folders.
  struct ForgetRegistry {
    ~ForgetRegistry() { (void)platform::registry::delete_key(kKey); }
  } forget;
  char out[kFolderBufferSize] = {};
  // With no registry values, both lookups give the fixture's install folder and return 1.
  EXPECT_EQ(QorGetQORNETFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), install_dir_);
  EXPECT_EQ(QorGetQornetResFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), install_dir_) << "the install folder holds the languages";

  const auto installed = testsupport::make_temp_dir("installed");
  const auto resources = testsupport::make_temp_dir("resources");
  ASSERT_TRUE(platform::registry::set_string(kKey, "InstallLocation", installed.string()));
  ASSERT_TRUE(platform::registry::set_string(kKey, "ResourceLocation", resources.string()));
  // Once set, InstallLocation answers for the settings folder and ResourceLocation for the
  // resource folder.
  EXPECT_EQ(QorGetQorcommIniFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), installed);
  EXPECT_EQ(QorGetQornetResFolder(out), 1);
  EXPECT_EQ(std::filesystem::path(out), resources);

  // A folder too long for the caller's 128 bytes is not cut.
  ASSERT_TRUE(platform::registry::set_string(kKey, "InstallLocation",
                                             "/" + std::string(200, 'x')));
  // A 201-character folder is refused with 0 and an empty string.
  EXPECT_EQ(QorGetQORNETFolder(out), 0);
  EXPECT_STREQ(out, "");
  // A null buffer also returns 0.
  EXPECT_EQ(QorGetQORNETFolder(nullptr), 0);
}

TEST_F(PlcLinkTest, ReadOnlyInstallFolderGetsAUserCopyOfTheSettings) {
  testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI", "[SOFTNAME]\r\nTAVRO=15\r\n");
  // Read and enter only: the folder can be listed, but nothing can be written into it.
  std::filesystem::permissions(install_dir_, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
  // Gives the owner full rights back when the test ends, even on an early return, so the folder
  // can be cleaned up.
  struct Restore {
    std::filesystem::path dir;
    ~Restore() { std::filesystem::permissions(dir, std::filesystem::perms::owner_all); }
  } restore{install_dir_};
  // Some users, such as root, can write despite the permissions; then the copy cannot be shown, so
  // the test is skipped.
  if (platform::dir_writable(install_dir_)) {
    GTEST_SKIP() << "this user writes into read-only folders";
  }

  std::int32_t found = 0;
  const std::filesystem::path copy = user_folder() / "KELM_QORCOMM.INI";
  // The path is the per-user copy, the result is 1, and the copy holds the install file's bytes.
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(found, 1);
  EXPECT_EQ(testsupport::read_file(copy), "[SOFTNAME]\r\nTAVRO=15\r\n");

  // The copy is the user's from now on: it is not copied over again.
  testsupport::write_file(copy, "[SOFTNAME]\r\nTAVRO=17\r\n");
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(testsupport::read_file(copy), "[SOFTNAME]\r\nTAVRO=17\r\n");
  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  // QorFileOpen reads the user's edited copy, where TAVRO=17 sets the Ethernet 17 port kind.
  EXPECT_EQ(+record.port_kind, kPortEthernet17);
}

TEST_F(PlcLinkTest, MissingInstallFolderStillGetsSettingsInTheUserFolder) {
  const std::filesystem::path gone = install_dir_ / "not-installed";
  ::setenv("PLCSUITE_INSTALL_DIR", gone.c_str(), 1);
  // Starts at 1, so the 0 checked below must come from the call.
  std::int32_t found = 1;
  const std::filesystem::path copy = user_folder() / "KELM_QORCOMM.INI";
  EXPECT_EQ(settings_path_of(&found), copy.string());
  EXPECT_EQ(found, 0) << "there was nothing to copy";
  OpenRecord record{};
  // Opening still succeeds and leaves a settings file in the user folder; the missing install
  // folder is not created.
  EXPECT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(copy));
  EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
