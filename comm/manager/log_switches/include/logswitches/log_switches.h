// The log-file switches of the manager processes: one value per port family
// under one registry key, and the folder the log files go to. The monitor's
// Configuration dialog writes them; each manager process reads the switch
// of its own port. Both take the names, the key and the defaults from here.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logswitches {

inline constexpr std::string_view kLogSwitchKey =
    "HKEY_CURRENT_USER\\SOFTWARE\\KELM\\commmonitor\\LogFile";
inline constexpr std::string_view kFolderValue = "Folder";

// The 21 switch values in their stored order: the serial ports (a modem on
// one included), the network-H boards, the P board, every Ethernet manager
// together, and USB.
inline constexpr int kSwitchCount = 21;
inline constexpr std::array<std::string_view, kSwitchCount> kSwitchNames = {
    "Com1",  "Com2", "Com3",  "Com4",  "Com5",  "Com6",     "Com7",
    "Com8",  "Com9", "Com10", "Com11", "Com12", "Com13",    "Com14",
    "Com15", "H0",   "H1",    "H2",    "P",     "Ethernet", "USBDV"};

inline constexpr char kSwitchOn = '1';
inline constexpr char kSwitchOff = '0';

// The folder is at most this many characters when read.
inline constexpr std::size_t kFolderChars = 255;

// The index in kSwitchNames of the switch that covers a manager index;
// nullopt for an index no port has.
std::optional<int> switch_of_manager(int manager);

// The folder the log files go to while none is named.
std::filesystem::path default_log_folder();

struct LogSwitches {
  // One character per switch: the first character of each value, '0' for
  // a missing one. Only '1' switches a log file on.
  std::array<char, kSwitchCount> switches{};
  std::string folder;

  LogSwitches() { switches.fill(kSwitchOff); }
};

// Reads every switch and the folder (the default folder when none is
// stored); true when every value was found.
bool ReadLogSwitches(LogSwitches& out);

// Writes the 21 switches and the folder, creating the key as needed. The
// names of the values that could not be written, in the stored order
// (empty when all were written).
std::vector<std::string> WriteLogSwitches(const LogSwitches& in);

// Reads the switch of one manager and the folder; true when both were
// found (a missing one reads as '0' or the default folder).
bool ReadLogSwitch(int manager, char& switch_char, std::string& folder);

}  // namespace logswitches
