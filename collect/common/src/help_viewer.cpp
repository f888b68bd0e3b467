/*
 * Finds the help file in the program folder named by the location ini, matching its name in any
 * case.
 */
#include "help_viewer.h"

#include "commonlib/location_ini.h"
#include "platform/folders.h"

namespace commonlib {

std::filesystem::path help_file() {
  const std::string folder = program_folder_setting(kShortFolderChars);
  if (folder.empty()) return {};
  auto found = platform::find_file_ci(folder, kHelpFileName);
  return found ? *found : std::filesystem::path();
}

}  // namespace commonlib
