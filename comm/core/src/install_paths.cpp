#include "install_paths.h"

#include <system_error>

#include "platform/folders.h"
#include "platform/registry.h"

namespace plclink {
namespace {

constexpr std::string_view kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";
constexpr std::string_view kInstallValue = "InstallLocation";
constexpr const char* kUserFolder1 = "Vandrelix QOR Control";
constexpr const char* kUserFolder2 = "QORNET Manager";

}  // namespace

std::filesystem::path install_folder() {
  if (auto location = platform::registry::get_string(kInstallKey, kInstallValue)) {
    if (!location->empty()) return *location;
  }
  return platform::install_dir();
}

std::filesystem::path settings_file_path(std::string_view name) {
  const std::filesystem::path install = install_folder();
  if (install.empty()) return {};
  const std::filesystem::path installed = platform::resolve_file_ci(install, name);
  if (platform::dir_writable(install)) return installed;

  // The installation is read-only for this user: work on a copy in the
  // user's application-data folder.
  const std::filesystem::path folder =
      platform::user_appdata_dir() / kUserFolder1 / kUserFolder2;
  if (auto existing = platform::find_file_ci(folder, name)) return *existing;
  const std::filesystem::path copy = folder / std::string(name);
  if (!platform::ensure_dir(folder)) return installed;
  std::error_code ec;
  if (std::filesystem::exists(installed, ec)) {
    std::filesystem::copy_file(installed, copy, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) return installed;
  }
  return copy;
}

}  // namespace plclink
