#include "settings_folders.h"

#include <string>
#include <system_error>

#include "language_names.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace plclink {
namespace {

namespace fs = std::filesystem;

// The registry holds at most 128 bytes per folder value; a longer text
// was never written by an installer and is not taken for a folder.
constexpr std::size_t kRegistryFolderLimit = 128;

std::optional<fs::path> registry_folder(std::string_view value) {
  const std::optional<std::string> text = platform::registry::get_string(kLayerRegistryKey, value);
  if (!text || text->empty() || text->size() >= kRegistryFolderLimit) return std::nullopt;
  return fs::path(*text);
}

// Callers written for backslash paths may hand in "\name"; the name is
// always taken relative to the folder.
std::string_view relative_name(std::string_view name) {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  return name;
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
  const std::optional<fs::path> resources = layer_resource_folder();
  if (!resources) return std::nullopt;
  std::string name(language_folder_name(language));
  name += tool_variant_suffix(tool);
  return *resources / name;
}

SettingsFilePath settings_file_path(std::string_view name) {
  const std::optional<fs::path> install = layer_install_folder();
  const std::string_view file = relative_name(name);
  if (!install || file.empty()) return {};
  const fs::path installed = platform::resolve_file_ci(*install, file);
  if (platform::dir_writable(*install)) return {true, installed};

  // The installation is read-only for this user: work on a copy in the
  // user's application-data folder, made from the installed file once.
  const fs::path user_folder = platform::user_appdata_dir() / std::string(kUserSettingsFolder1) /
                               std::string(kUserSettingsFolder2);
  if (auto existing = platform::find_file_ci(user_folder, file)) return {true, *existing};
  const fs::path candidate = user_folder / std::string(file);
  if (!platform::ensure_dir(user_folder)) return {false, candidate};
  std::error_code ec;
  const bool copied =
      fs::copy_file(installed, candidate, fs::copy_options::overwrite_existing, ec) && !ec;
  return {copied, candidate};
}

}  // namespace plclink
