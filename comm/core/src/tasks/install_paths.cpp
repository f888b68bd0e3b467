/*
 * Finds the install and resource folders, preferring the registry's values over the running
 * program's folder, and picks which copy of a settings file to use. When the install folder is
 * writable the file is used there. Otherwise it is used in a per-user folder under application
 * data, copied there from the installed file on first use. settings_file_path returns only the
 * chosen path.
 */
#include "tasks/install_paths.h"

#include <system_error>

#include "platform/folders.h"
#include "platform/registry.h"

namespace plclink {
namespace {

constexpr std::string_view kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";
constexpr std::string_view kInstallValue = "InstallLocation";
constexpr std::string_view kResourceValue = "ResourceLocation";
constexpr const char* kUserFolder1 = "Vandrelix QOR Control";
constexpr const char* kUserFolder2 = "QORNET Manager";

// An empty path when the registry has no such value; callers read empty as "fall back".
std::filesystem::path registry_folder(std::string_view value) {
  if (auto location = platform::registry::get_string(kInstallKey, value)) return *location;
  return {};
}

// Callers written for backslash paths may pass "\name": the name is always
// taken inside the folder.
std::string_view bare_name(std::string_view name) {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  return name;
}

}  // namespace

std::filesystem::path install_folder() {
  std::filesystem::path folder = registry_folder(kInstallValue);
  return folder.empty() ? platform::install_dir() : folder;
}

std::filesystem::path resource_folder() {
  std::filesystem::path folder = registry_folder(kResourceValue);
  // The install folder may itself have fallen back to the running program's folder.
  return folder.empty() ? install_folder() : folder;
}

SettingsFileLocation locate_settings_file(std::string_view name) {
  name = bare_name(name);
  const std::filesystem::path install = install_folder();
  // With no install folder the result is an empty path with found false.
  if (install.empty()) return {};
  const std::filesystem::path installed = platform::resolve_file_ci(install, name);
  if (platform::dir_writable(install)) return {installed, true};

  // The installation is read-only for this user: work on a copy in the
  // user's application-data folder.
  const std::filesystem::path folder = platform::user_appdata_dir() / kUserFolder1 / kUserFolder2;
  // If the per-user folder cannot be made, the installed path is given back, marked not found.
  if (!platform::ensure_config_dir(folder)) return {installed, false};
  // An earlier per-user copy wins over the installed file, so the user's changes are kept.
  if (auto existing = platform::find_file_ci(folder, name)) return {*existing, true};
  const std::filesystem::path copy = folder / std::string(name);
  std::error_code ec;
  // With nothing to copy, the per-user path is returned, not found, so a caller that writes the
  // file creates it there.
  if (!std::filesystem::exists(installed, ec)) return {copy, false};
  std::filesystem::copy_file(installed, copy, std::filesystem::copy_options::overwrite_existing,
                             ec);
  // A failed copy falls back to the installed path, marked not found.
  if (ec) return {installed, false};
  return {copy, true};
}

std::filesystem::path settings_file_path(std::string_view name) {
  return locate_settings_file(name).path;
}

}  // namespace plclink
