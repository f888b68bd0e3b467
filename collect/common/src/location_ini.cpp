/*
 * Keeps a copy of the location ini in the common application-data folder, copied from the Windows
 * folder when missing there, and reads the program and work folder settings from it.
 * location_ini_path prepares the copy at most once per process before returning the path that
 * every setting read uses.
 */
#include "commonlib/location_ini.h"

#include <mutex>
#include <system_error>

#include "platform/folders.h"
#include "platform/profile.h"

namespace commonlib {

namespace fs = std::filesystem;

int prepare_location_ini() {
  const fs::path appdata = platform::common_appdata_dir();
  if (platform::find_file_ci(appdata, kLocationIniName)) return 0;
  const auto original = platform::find_file_ci(platform::windows_dir(), kLocationIniName);
  if (!original) return -1;
  // A folder that cannot be made or a failed copy still returns 0; only a missing original gives
  // -1.
  if (platform::ensure_config_dir(appdata)) {
    std::error_code ec;
    fs::copy_file(*original, appdata / kLocationIniName, fs::copy_options::overwrite_existing, ec);
  }
  return 0;
}

fs::path location_ini_path() {
  static std::once_flag prepared;
  // call_once means a failed preparation is not retried later in this process.
  std::call_once(prepared, [] { prepare_location_ini(); });
  return platform::resolve_file_ci(platform::common_appdata_dir(), kLocationIniName);
}

std::string program_folder_setting(std::size_t max_chars, const std::string& fallback) {
  return platform::profile::get_string(location_ini_path(), kLocationSection, kProgramFolderKey,
                                       fallback, max_chars);
}

std::string work_folder_setting() {
  return platform::profile::get_string(location_ini_path(), kLocationSection, kWorkFolderKey, "",
                                       kLongFolderChars);
}

}  // namespace commonlib
