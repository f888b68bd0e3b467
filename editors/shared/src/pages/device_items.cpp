/*
 * Keeps a combo list of device names: the names given at construction, plus at most one extra name
 * when a stored kind is not among them. kept_items and kept_item show a stored index outside a
 * fixed list as one extra marked item and select it.
 */
#include "editorshared/device_items.h"

#include "commonlib/device_info.h"
#include "editorshared/device_names.h"

namespace editorshared {

DeviceItems::DeviceItems(std::vector<std::string> listed)
    : listed_(listed.size()), names_(std::move(listed)) {}

std::int16_t bit_device_kind(const std::string& name) {
  return commonlib_T_GetDeviceCode(name.c_str(), 1);
}

int DeviceItems::item_of(std::int16_t kind) {
  // Dropping any extra name from an earlier call keeps at most one extra after the listed names.
  names_.resize(listed_);
  for (std::size_t i = 0; i < listed_; ++i) {
    if (bit_device_kind(names_[i]) == kind) return static_cast<int>(i);
  }
  // An unlisted kind takes the first name of that kind from the full device list, appended at
  // index listed_; the result is -1 when no name matches.
  for (const std::string& name : device_names("AllDevice", true)) {
    if (bit_device_kind(name) == kind) {
      names_.push_back(name);
      return static_cast<int>(listed_);
    }
  }
  return -1;
}

std::string marked_item(std::string text) {
  return text + " *";
}

std::vector<std::string> kept_items(std::vector<std::string> fixed, int stored) {
  // With 3 fixed items and stored 7, the list gets "7 *" at index 3, and kept_item(3, 7) returns 3
  // to select it.
  if (stored < 0 || static_cast<std::size_t>(stored) >= fixed.size())
    fixed.push_back(marked_item(std::to_string(stored)));
  return fixed;
}

int kept_item(std::size_t fixed, int stored) {
  return stored >= 0 && static_cast<std::size_t>(stored) < fixed ? stored
                                                                  : static_cast<int>(fixed);
}

std::vector<std::string> timer_stations() {
  // The items are "0" to "254".
  constexpr int kStations = 255;
  std::vector<std::string> items;
  for (int i = 0; i < kStations; ++i) items.push_back(std::to_string(i));
  return items;
}

std::string DeviceItems::name(int item) const {
  // Out-of-range items give an empty name.
  return item >= 0 && static_cast<std::size_t>(item) < names_.size() ? names_[item] : std::string();
}

}  // namespace editorshared
