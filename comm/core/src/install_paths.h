// Where the communication layer finds its installation and settings files.
#pragma once

#include <filesystem>
#include <string_view>

namespace plclink {

// The install folder of the communication layer (manager program, PLC
// table file, settings file): the registry's InstallLocation when the
// installer wrote one, else the folder of the running program.
std::filesystem::path install_folder();

// Full path of a settings file such as "KELM_QORCOMM.INI": in the install
// folder when that is writable, else in the user's application-data copy
// (made from the install folder's file on first use). Empty without an
// install folder.
std::filesystem::path settings_file_path(std::string_view name);

inline constexpr std::string_view kSettingsFileName = "KELM_QORCOMM.INI";
inline constexpr std::string_view kPlcTableFileName = "KELM_QorPlc.dat";

}  // namespace plclink
