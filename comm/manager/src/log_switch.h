// The per-port switch of the communication log file, which the monitor
// program keeps in the registry, and the names of the log files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace commmanager {

inline constexpr std::string_view kLogSwitchKey =
    "HKEY_CURRENT_USER\\SOFTWARE\\KELM\\commmonitor\\LogFile";
inline constexpr std::string_view kLogFolderValue = "Folder";
inline constexpr std::size_t kLogFolderSize = 256;
inline constexpr std::size_t kLogFileNameSize = 256;

// The registry value that switches a manager's log file, and the start of
// the file's name ("QorEthernet5_" for manager 9); nullopt for an index no
// port has.
struct LogTarget {
  std::string value_name;
  std::string base_name;
};
std::optional<LogTarget> log_target(int manager);

// The folder used when the monitor has named none.
std::filesystem::path default_log_folder();

// Reads the switch of `manager`: its first character, '0' when the key or
// value is missing; and the folder, the default when none is named. 1 when
// both were read, 0 when something fell back to its default.
int ReadLogSwitch(char& switch_char, std::string& folder, int manager);

// "<base>_YYMMDD_HHMMSS.Log" (the Ethernet base ends in "_" already).
std::string log_file_name(std::string_view base_name, const platform::LocalTime& time);

}  // namespace commmanager
