// Where the communication layer finds its installation and settings files.
#pragma once

#include <filesystem>
#include <string_view>

namespace plclink {

// The install folder of the communication layer (manager program, PLC
// table file, settings file): the registry's InstallLocation when the
// installer wrote one, else the folder of the running program.
std::filesystem::path install_folder();

// The folder of the language folders: the registry's ResourceLocation when
// the installer wrote one, else the install folder.
std::filesystem::path resource_folder();

// Where a settings file lives, and whether it is there to use: found in a
// writable install folder, found in the per-user folder, or copied there
// just now.
struct SettingsFileLocation {
  std::filesystem::path path;  // what callers use whatever `found` says
  bool found = false;
};

// A settings file such as "KELM_QORCOMM.INI": in the install folder when
// that is writable, else in the user's application-data copy (made from the
// install folder's file on first use). Empty path without an install
// folder. A leading backslash of `name` is ignored.
SettingsFileLocation locate_settings_file(std::string_view name);

// locate_settings_file(name).path.
std::filesystem::path settings_file_path(std::string_view name);

inline constexpr std::string_view kSettingsFileName = "KELM_QORCOMM.INI";
inline constexpr std::string_view kPlcTableFileName = "KELM_QorPlc.dat";

}  // namespace plclink
