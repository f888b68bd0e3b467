#include "settings_folders.h"

#include <platform/folders.h>
#include <platform/registry.h>

#include <cstring>
#include <string>
#include <system_error>

#include "language_names.h"
#include "layer_fields.h"
#include "plclink/settings_folders.h"

namespace plclink {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> registry_folder(std::string_view value) {
  std::optional<std::string> text = platform::registry::get_string(kLayerRegistryKey, value);
  if (!text || text->empty()) return std::nullopt;
  return fs::path(*text);
}

// Callers written for backslash paths may hand in "\name"; the name is
// always taken relative to the folder.
fs::path relative_name(std::string_view name) {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  return fs::path(std::string(name));
}

bool is_readable_file(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

}  // namespace

std::optional<fs::path> layer_install_folder() {
  if (auto folder = registry_folder(kInstallLocationValue)) return folder;
  fs::path folder = platform::install_dir();
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::optional<fs::path> layer_resource_folder() {
  if (auto folder = registry_folder(kResourceLocationValue)) return folder;
  return layer_install_folder();
}

std::optional<fs::path> language_folder(int language, int tool) {
  std::optional<fs::path> resources = layer_resource_folder();
  if (!resources) return std::nullopt;
  std::string name(language_folder_name(language));
  name += tool_variant_suffix(tool);
  return *resources / name;
}

SettingsFilePath settings_file_path(std::string_view name) {
  const std::optional<fs::path> install = layer_install_folder();
  if (!install) return {};
  const fs::path file = relative_name(name);
  SettingsFilePath result{false, *install / file};
  if (platform::dir_writable(*install)) {
    result.ok = true;
    return result;
  }
  const fs::path user_folder =
      platform::user_appdata_dir() / std::string(kUserSettingsFolder1) / std::string(kUserSettingsFolder2);
  const fs::path candidate = user_folder / file;
  if (is_readable_file(candidate)) return {true, candidate};
  if (!platform::ensure_dir(candidate.parent_path())) return {false, candidate};
  std::error_code ec;
  const bool copied =
      fs::copy_file(result.path, candidate, fs::copy_options::overwrite_existing, ec) && !ec;
  return {copied, candidate};
}

}  // namespace plclink

// ---- Exports -----------------------------------------------------------------

namespace plclink {
namespace {

// Copies a path into a caller's buffer of PLCLINK_PATH_BUFFER bytes; a path
// that does not fit is not cut (a cut path names another file) but left
// empty.
bool copy_path(const std::filesystem::path& path, char* out) {
  const std::string text = path.string();
  if (text.size() >= PLCLINK_PATH_BUFFER) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace
}  // namespace plclink

PLCLINK_API int QorGetMgrLangFolder(OpenRecord* record, char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (record == nullptr) return 0;
  const plclink::LanguageAndTool words = plclink::record_language_and_tool(*record);
  const auto folder = plclink::language_folder(words.language, words.tool);
  return folder && plclink::copy_path(*folder, out) ? 1 : 0;
}

PLCLINK_API int QorGetQorcommIniFolder_02(char* out, const char* name) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (name == nullptr) return 0;
  const plclink::SettingsFilePath where = plclink::settings_file_path(name);
  if (where.path.empty()) return 0;
  return plclink::copy_path(where.path, out) && where.ok ? 1 : 0;
}
