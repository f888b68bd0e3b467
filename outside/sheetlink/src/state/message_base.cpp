#include "message_base.h"

#include <string>

#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "sheetlink/records.h"

namespace sheetlink::detail {

std::int32_t read_message_base() {
  int user_start = kDefaultUserStart;
  const std::string work_folder = commonlib::work_folder_setting();
  if (!work_folder.empty()) {
    const auto ini = platform::resolve_file_ci(work_folder, "TAVRO.INI");
    user_start = platform::profile::get_int(ini, "ETC", "WMUSERST", kDefaultUserStart);
  }
  return message_base_of(user_start);
}

}  // namespace sheetlink::detail
