/*
 * Maps each manager index to one of 21 switch values under a single registry key, and reads and
 * writes those switches together with the log folder. The whole-table read and the single-manager
 * read share read_switch and read_folder. A missing value reads as '0', and a missing folder as
 * the default; the bool result tells whether everything was actually found. Writes go on value by
 * value and collect the names that failed instead of stopping at the first failure.
 */
#include "logswitches/log_switches.h"

#include "platform/folders.h"
#include "platform/registry.h"
#include "plclink/codes.h"

namespace logswitches {
namespace {

namespace registry = platform::registry;

// Positions of the families in kSwitchNames.
constexpr int kFirstCom = 0;
constexpr int kFirstBoardH = 15;
constexpr int kBoardP = 18;
constexpr int kEthernet = 19;
constexpr int kUsb = 20;

// These checks tie the positions above to the names table, and make the COM manager range exactly
// 15 long, so a COM index never reaches H0.
static_assert(kSwitchNames[kFirstBoardH] == "H0" && kSwitchNames[kBoardP] == "P" &&
              kSwitchNames[kEthernet] == "Ethernet" && kSwitchNames[kUsb] == "USBDV");
static_assert(plclink::kManagerComLast - plclink::kManagerComFirst + 1 == kFirstBoardH);

std::optional<std::string> read_folder() {
  auto folder = registry::get_string(kLogSwitchKey, kFolderValue);
  // A longer stored folder is cut to 255 characters.
  if (folder && folder->size() > kFolderChars) folder->resize(kFolderChars);
  return folder;
}

std::optional<char> read_switch(int index) {
  const auto value =
      registry::get_string(kLogSwitchKey, kSwitchNames[static_cast<std::size_t>(index)]);
  // An empty value counts as missing, so front() is never called on an empty string.
  if (!value || value->empty()) return std::nullopt;
  return value->front();
}

}  // namespace

std::optional<int> switch_of_manager(int manager) {
  using namespace plclink;
  if (manager >= kManagerComFirst && manager <= kManagerComLast) {
    // For example, manager 69 gives Com1 and 83 gives Com15.
    return kFirstCom + manager - kManagerComFirst;
  }
  if (manager >= kManagerBoardHFirst && manager <= kManagerBoardHLast) {
    return kFirstBoardH + manager - kManagerBoardHFirst;
  }
  if (manager == kManagerBoardP) return kBoardP;
  // Every Ethernet manager shares the one switch at position 19.
  if (manager >= kManagerEtherFirst && manager <= kManagerEtherLast) return kEthernet;
  if (manager == kManagerUsb) return kUsb;
  return std::nullopt;
}

std::filesystem::path default_log_folder() {
  return platform::user_appdata_dir() / "KELM QORNET";
}

bool ReadLogSwitches(LogSwitches& out) {
  bool complete = true;
  for (int i = 0; i < kSwitchCount; ++i) {
    const auto value = read_switch(i);
    out.switches[static_cast<std::size_t>(i)] = value.value_or(kSwitchOff);
    // The loop keeps going after a miss, so every slot is filled.
    complete = complete && value.has_value();
  }
  const auto folder = read_folder();
  out.folder = folder ? *folder : default_log_folder().string();
  return complete && folder.has_value();
}

std::vector<std::string> WriteLogSwitches(const LogSwitches& in) {
  std::vector<std::string> failed;
  for (int i = 0; i < kSwitchCount; ++i) {
    const char value = in.switches[static_cast<std::size_t>(i)];
    const std::string_view name = kSwitchNames[static_cast<std::size_t>(i)];
    if (!registry::set_string(kLogSwitchKey, name, std::string_view(&value, 1)).ok()) {
      failed.emplace_back(name);
    }
  }
  // The folder is written even when some switches failed.
  if (!registry::set_string(kLogSwitchKey, kFolderValue, in.folder).ok()) {
    failed.emplace_back(kFolderValue);
  }
  return failed;
}

bool ReadLogSwitch(int manager, char& switch_char, std::string& folder) {
  const auto index = switch_of_manager(manager);
  // An index that no port has skips the read, gives '0' and makes the result false.
  const auto value = index ? read_switch(*index) : std::nullopt;
  switch_char = value.value_or(kSwitchOff);
  const auto named = read_folder();
  folder = named ? *named : default_log_folder().string();
  return value.has_value() && named.has_value();
}

}  // namespace logswitches
