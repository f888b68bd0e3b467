// The Configuration dialog's model: one check box per log-file switch, the
// folder the manager processes write their log files to, and what OK
// stores.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "logswitches/log_switches.h"

namespace commmonitor {

inline constexpr int kConfigDialog = 142;
inline constexpr int kFolderBox = 1022;
inline constexpr int kBrowseButton = 1023;

struct SwitchBox {
  int control;             // check box id
  std::string_view value;  // the switch it sets
  std::string_view label;
  int column;  // 0: the ports with their file names; 1: COM6 to COM15 by name
};

// The check boxes in dialog order: 1013 to 1021, then 1024 to 1035.
extern const std::array<SwitchBox, logswitches::kSwitchCount> kSwitchBoxes;

inline constexpr std::string_view kColumnHeader = "<Device>                < Log File Name >   ";
inline constexpr std::string_view kModeGroup = "Communication Log Mode";
inline constexpr std::string_view kFolderGroup = "Current Folder";

class LogConfigModel {
 public:
  // Opening: reads the switches; a box is checked for every value but '0'.
  void load();

  const std::string& folder() const { return folder_; }
  bool checked(int control) const;
  void set_checked(int control, bool on);
  const std::array<bool, logswitches::kSwitchCount>& checks() const { return checks_; }

  // Browse: the chosen folder becomes the folder, without a trailing
  // separator (the root stays the root).
  void choose_folder(const std::filesystem::path& chosen);

  // OK: writes "1" for every checked box and "0" for the others, and the
  // folder. The names of the values that were not written (empty: all
  // were).
  std::vector<std::string> save() const;

 private:
  std::array<bool, logswitches::kSwitchCount> checks_{};
  std::string folder_;
};

// The message for values that were not written.
std::string unwritten_message(const std::vector<std::string>& names);

}  // namespace commmonitor
