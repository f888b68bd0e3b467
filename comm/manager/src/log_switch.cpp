#include "log_switch.h"

#include <cstdio>

#include "platform/folders.h"
#include "platform/registry.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

constexpr int kBoardHCount = plclink::kManagerBoardHLast - plclink::kManagerBoardHFirst + 1;

}  // namespace

std::optional<LogTarget> log_target(int manager) {
  using namespace plclink;
  if (manager >= kManagerBoardHFirst && manager <= kManagerBoardHLast) {
    const std::string name = "H" + std::to_string(manager - kManagerBoardHFirst);
    static_assert(kBoardHCount == 3);
    return LogTarget{name, "Qor" + name};
  }
  if (manager == kManagerBoardP) return LogTarget{"P", "QorP"};
  if (manager >= kManagerEtherFirst && manager <= kManagerEtherLast) {
    char base[32];
    std::snprintf(base, sizeof base, "%s%d_", "QorEthernet", manager - (kManagerEtherFirst - 1));
    return LogTarget{"Ethernet", base};
  }
  if (manager >= kManagerComFirst && manager <= kManagerComLast) {
    const std::string name = "Com" + std::to_string(manager - kManagerComBase);
    return LogTarget{name, "Qor" + name};
  }
  if (manager == kManagerUsb) return LogTarget{"USBDV", "QorUSBDV"};
  return std::nullopt;
}

std::filesystem::path default_log_folder() {
  return platform::user_appdata_dir() / "KELM QORNET";
}

int ReadLogSwitch(char& switch_char, std::string& folder, int manager) {
  int complete = 1;
  switch_char = '0';
  const auto target = log_target(manager);
  const auto value =
      target ? platform::registry::get_string(kLogSwitchKey, target->value_name) : std::nullopt;
  if (value && !value->empty()) {
    switch_char = value->front();
  } else {
    complete = 0;
  }
  const auto named = platform::registry::get_string(kLogSwitchKey, kLogFolderValue);
  if (named) {
    folder = named->substr(0, kLogFolderSize - 1);
  } else {
    folder = default_log_folder().string();
    complete = 0;
  }
  return complete;
}

std::string log_file_name(std::string_view base_name, const platform::LocalTime& t) {
  std::string name(base_name);
  if (name.empty() || name.back() != '_') name += '_';
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d%02d.Log", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second);
  return name + stamp;
}

}  // namespace commmanager
