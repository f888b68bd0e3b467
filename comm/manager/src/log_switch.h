// The names of the communication log files. Whether a port writes one, and
// into which folder, is its log-file switch (logswitches/log_switches.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logswitches/log_switches.h"
#include "platform/clock.h"

namespace commmanager {

inline constexpr std::string_view kLogSwitchKey = logswitches::kLogSwitchKey;
inline constexpr std::size_t kLogFolderSize = logswitches::kFolderChars + 1;
inline constexpr std::size_t kLogFileNameSize = 256;

// The registry value that switches a manager's log file, and the start of
// the file's name ("QorEthernet5_" for manager 9); nullopt for an index no
// port has.
struct LogTarget {
  std::string value_name;
  std::string base_name;
};
std::optional<LogTarget> log_target(int manager);

using logswitches::default_log_folder;

// Reads the switch of `manager`: its first character, '0' when the key or
// value is missing; and the folder, the default when none is named. 1 when
// both were read, 0 when something fell back to its default.
int ReadLogSwitch(char& switch_char, std::string& folder, int manager);

// "<base>_YYMMDD_HHMMSS.Log" (the Ethernet base ends in "_" already).
std::string log_file_name(std::string_view base_name, const platform::LocalTime& time);

}  // namespace commmanager
