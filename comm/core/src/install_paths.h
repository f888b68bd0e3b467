// Where the communication layer finds its installation and its files.
#pragma once

#include <filesystem>
#include <string_view>

namespace plclink {

// The install folder of the communication layer (manager program, PLC
// table file, settings file): the registry's InstallLocation when the
// installer wrote one, else the folder of the running program. Empty when
// there is none. The settings file's own folder: settings_folders.h.
std::filesystem::path install_folder();

inline constexpr std::string_view kSettingsFileName = "KELM_QORCOMM.INI";
inline constexpr std::string_view kPlcTableFileName = "KELM_QorPlc.dat";

}  // namespace plclink
