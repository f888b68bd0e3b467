#include "texts/language_folder.h"

#include <cstring>
#include <string>

#include "tasks/install_paths.h"
#include "texts/language_names.h"
#include "plclink/settings_folders.h"

namespace plclink {
namespace {

// Copies a path into a caller's buffer of PLCLINK_PATH_BUFFER bytes. A
// path that does not fit is not cut, which would name another file: the
// buffer is left empty.
bool copy_path(const std::filesystem::path& path, char* out) {
  const std::string text = path.string();
  if (text.empty() || text.size() >= PLCLINK_PATH_BUFFER) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

std::filesystem::path language_folder(int language, int tool) {
  const std::filesystem::path resources = resource_folder();
  if (resources.empty()) return {};
  return resources / (std::string(language_folder_name(language)) + tool_variant_suffix(tool));
}

}  // namespace plclink

PLCLINK_API std::int32_t QorGetMgrLangFolder(const OpenRecord* record, char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (record == nullptr) return 0;
  return plclink::copy_path(plclink::language_folder(record->language, record->tool_code), out) ? 1
                                                                                                : 0;
}

PLCLINK_API std::int32_t QorGetQorcommIniFolder_02(char* out, const char* name) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (name == nullptr) return 0;
  const plclink::SettingsFileLocation where = plclink::locate_settings_file(name);
  return plclink::copy_path(where.path, out) && where.found ? 1 : 0;
}
