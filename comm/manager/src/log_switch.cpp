/*
 * Builds the names for a manager's communication log: the registry value and file-name base found
 * through the manager's switch index, the reading of that switch, and the timestamped file name.
 */
#include "log_switch.h"

#include <cstdio>

#include "plclink/codes.h"

namespace commmanager {

std::optional<LogTarget> log_target(int manager) {
  using namespace plclink;
  const auto index = logswitches::switch_of_manager(manager);
  if (!index) return std::nullopt;
  const std::string name(logswitches::kSwitchNames[static_cast<std::size_t>(*index)]);
  if (manager >= kManagerEtherFirst && manager <= kManagerEtherLast) {
    // Every Ethernet manager has a file of its own under the one switch.
    char base[32];
    // Numbers Ethernet managers from 1, so kManagerEtherFirst gets "QorEthernet1_".
    std::snprintf(base, sizeof base, "%s%d_", "QorEthernet", manager - (kManagerEtherFirst - 1));
    return LogTarget{name, base};
  }
  return LogTarget{name, "Qor" + name};
}

int ReadLogSwitch(char& switch_char, std::string& folder, int manager) {
  return logswitches::ReadLogSwitch(manager, switch_char, folder) ? 1 : 0;
}

std::string log_file_name(std::string_view base_name, const platform::LocalTime& t) {
  std::string name(base_name);
  // The '_' is added only when missing, so an Ethernet base isn't doubled.
  if (name.empty() || name.back() != '_') name += '_';
  char stamp[96];
  // year % 100 keeps two year digits.
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d%02d.Log", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second);
  return name + stamp;
}

}  // namespace commmanager
