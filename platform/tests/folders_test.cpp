#include "platform/folders.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

using namespace platform;
using testsupport::Child;

namespace {

// Without HOME, the folders below the home folder come from the password
// database, never from the shared temporary folder.
TEST(Folders, HomeComesFromThePasswordDatabaseWhenHomeIsUnset) {
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const fs::path home = entry->pw_dir;
  Child child([&] {
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PLCSUITE_ROOT",
                                 "PLCSUITE_CONFIG_DIR", "PLCSUITE_WINDOWS_DIR", "PLCSUITE_APPDATA_DIR",
                                 "PLCSUITE_USER_APPDATA_DIR"}) {
      ::unsetenv(variable);
    }
    if (config_dir() != home / ".config" / "plcsuite") return 1;
    if (windows_dir() != home / ".config" / "plcsuite" / "windows") return 2;
    if (common_appdata_dir() != home / ".config" / "plcsuite" / "appdata") return 3;
    if (user_appdata_dir() != home / ".local" / "share" / "plcsuite") return 4;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
}

// A folder whose files steer the suite is refused when another user owns
// it or others can write to it; ensure_dir refuses only another user's.
TEST(Folders, SettingsFoldersThatOthersControlAreRefused) {
  const bool root = ::geteuid() == 0;
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  struct Row {
    const char* what;
    mode_t mode;
    bool foreign_owner;
    bool foreign_group;
    bool config_ok;
    bool plain_ok;
  };
  const std::vector<Row> rows = {
      {"own, private", 0700, false, false, true, true},
      {"own, readable by all", 0755, false, false, true, true},
      {"own, our group may write", 0770, false, false, true, true},
      {"own, anyone may write", 0777, false, false, false, true},
      {"own, anyone may write, sticky", 01777, false, false, false, true},
      {"own, another group may write", 0770, false, true, false, true},
      {"another user's", 0700, true, false, false, false},
  };
  const fs::path base = testsupport::make_temp_dir("folders");
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if ((r.foreign_owner || r.foreign_group) && (!root || nobody == nullptr || nogroup == nullptr)) {
      continue;  // only root can hand a folder to someone else
    }
    const fs::path dir = base / std::to_string(n++);
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    if (r.foreign_owner) ASSERT_EQ(::chown(dir.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    if (r.foreign_group) ASSERT_EQ(::chown(dir.c_str(), static_cast<uid_t>(-1), nogroup->gr_gid), 0);
    ASSERT_EQ(::chmod(dir.c_str(), r.mode), 0);
    const Status config = ensure_config_dir(dir);
    EXPECT_EQ(static_cast<bool>(config), r.config_ok);
    EXPECT_EQ(static_cast<bool>(check_config_dir(dir)), r.config_ok);
    if (!config) {
      EXPECT_EQ(config.error().code, EACCES);
      EXPECT_NE(config.error().message.find(dir.string()), std::string::npos) << config.error().message;
    }
    EXPECT_EQ(static_cast<bool>(ensure_dir(dir)), r.plain_ok);
  }

  // A missing folder passes the readers' check and is made private.
  const fs::path missing = base / "missing" / "deeper";
  EXPECT_TRUE(check_config_dir(missing));
  ASSERT_TRUE(ensure_config_dir(missing));
  struct stat st {};
  ASSERT_EQ(::stat(missing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The registry file, the COM port map and bare settings names are not read
// from or written to a folder that anyone may write to.
TEST(Folders, SettingsAreNeitherReadNorWrittenInAFolderAnyoneMayWrite) {
  const fs::path open_dir = testsupport::make_temp_dir("open");
  ASSERT_EQ(::chmod(open_dir.c_str(), 0777), 0);
  testsupport::write_file(open_dir / "registry.ini", "[HKEY_CURRENT_USER\\Planted]\r\nValue=sz:x\r\n");
  testsupport::write_file(open_dir / "comports.ini", "[Ports]\r\nCOM1=/tmp/planted\r\n");
  testsupport::write_file(open_dir / "W_TAVRO.INI", "[A]\r\nk=planted\r\n");
  Child child([&] {
    ::setenv("PLCSUITE_CONFIG_DIR", open_dir.c_str(), 1);
    ::setenv("PLCSUITE_WINDOWS_DIR", open_dir.c_str(), 1);
    ::unsetenv("PLCSUITE_COM1");
    if (registry::get_string("HKEY_CURRENT_USER\\Planted", "Value")) return 1;
    auto written = registry::set_string("HKEY_CURRENT_USER\\Mine", "Value", "y");
    if (written || written.error().code != EACCES) return 2;
    auto port = com_port_path(1);
    if (port || port.error().code != EACCES) return 3;
    if (profile::get_string("W_TAVRO.INI", "A", "k", "default") != "default") return 4;
    if (profile::write_string("W_TAVRO.INI", "A", "k", "mine")) return 5;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(testsupport::read_file(open_dir / "W_TAVRO.INI"), "[A]\r\nk=planted\r\n");
}

}  // namespace

namespace {
int g_data_of_this_program = 0;
}  // namespace

TEST(Folders, ModulePathNamesTheFileThatHoldsAnAddress) {
  // Code of the platform library lies in that library; data of the test
  // program in the program itself.
  const auto library = platform::module_path(reinterpret_cast<const void*>(&platform::temp_dir));
  EXPECT_TRUE(library.filename().string().starts_with("libplatform.so")) << library;
  EXPECT_TRUE(library.is_absolute());
  EXPECT_EQ(platform::module_path(&g_data_of_this_program), platform::executable_path());
  EXPECT_EQ(platform::module_path(nullptr), std::filesystem::path());
}

// The install folder: PLCSUITE_INSTALL_DIR where it is set, else the
// folder the suite's libraries were loaded from.
TEST(Folders, TheInstallFolderIsTheVariableBeforeTheLibrarysFolder) {
  const fs::path named = testsupport::make_temp_dir("install");
  Child child([&] {
    ::setenv("PLCSUITE_INSTALL_DIR", named.c_str(), 1);
    if (platform::install_dir() != named) return 1;
    ::unsetenv("PLCSUITE_INSTALL_DIR");
    const auto library = platform::module_path(reinterpret_cast<const void*>(&platform::install_dir));
    if (library.empty() || platform::install_dir() != library.parent_path()) return 2;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
}
