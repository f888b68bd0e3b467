#include "message_base.h"

#include <filesystem>
#include <string>

#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "sheetlink/records.h"

namespace sheetlink::detail {

namespace {

// The work folder the location INI names, read by commonlib's rules (the
// common application-data folder, else a copy left in the Windows folder)
// but not through commonlib: linking it would load its windowed half with
// every spreadsheet-side program, sheetctl among them.
std::string work_folder() {
  for (const std::filesystem::path& dir : {platform::common_appdata_dir(), platform::windows_dir()}) {
    if (const auto ini = platform::find_file_ci(dir, commonlib::kLocationIniName)) {
      return platform::profile::get_string(*ini, commonlib::kLocationSection, commonlib::kWorkFolderKey, "",
                                           commonlib::kLongFolderChars);
    }
  }
  return {};
}

}  // namespace

std::int32_t read_message_base() {
  int user_start = kDefaultUserStart;
  const std::string work_folder_text = work_folder();
  if (!work_folder_text.empty()) {
    const auto ini = platform::resolve_file_ci(work_folder_text, "TAVRO.INI");
    user_start = platform::profile::get_int(ini, "ETC", "WMUSERST", kDefaultUserStart);
  }
  return message_base_of(user_start);
}

}  // namespace sheetlink::detail
