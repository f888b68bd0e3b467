// Folders of the communication layer: the install folder (programs, the
// settings file, the PLC table), the resource folder (language folders) and
// the folder that a settings file is read from and written to.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace plclink {

// Registry key and values that an installation may set; without them the
// folder of the running program is the install folder and the install
// folder also holds the language folders.
inline constexpr std::string_view kLayerRegistryKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";
inline constexpr std::string_view kInstallLocationValue = "InstallLocation";
inline constexpr std::string_view kResourceLocationValue = "ResourceLocation";

// Per-user copy of the settings files when the install folder is not
// writable: below the user's application-data folder.
inline constexpr std::string_view kUserSettingsFolder1 = "Vandrelix QOR Control";
inline constexpr std::string_view kUserSettingsFolder2 = "QORNET Manager";

std::optional<std::filesystem::path> layer_install_folder();
std::optional<std::filesystem::path> layer_resource_folder();

// Resource folder / language folder name + tool variant.
std::optional<std::filesystem::path> language_folder(int language, int tool);

struct SettingsFilePath {
  bool ok = false;              // found (or copied to the per-user folder)
  std::filesystem::path path;   // what callers use, whatever ok says
};

// Where the settings file `name` lives: in the install folder when it is
// writable, else in the per-user folder, where it is copied from the
// install folder the first time.
SettingsFilePath settings_file_path(std::string_view name);

}  // namespace plclink
