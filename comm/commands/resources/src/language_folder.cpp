/*
 * Asks the core library for the folder; any answer other than 1 gives nullopt, otherwise the
 * filled buffer becomes the path.
 */
#include "language_folder.h"

#include "plclink/settings_folders.h"

namespace plcresources {

std::optional<std::filesystem::path> installed_language_folder(int language, int tool_code) {
  plclink::OpenRecord record{};
  record.language = static_cast<std::int16_t>(language);
  record.tool_code = static_cast<std::int16_t>(tool_code);
  char folder[PLCLINK_PATH_BUFFER] = {};
  if (QorGetMgrLangFolder(&record, folder) != 1) return std::nullopt;
  return std::filesystem::path(folder);
}

}  // namespace plcresources
