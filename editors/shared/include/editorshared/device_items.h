// The device box of a page: the bit devices of a section of the device
// information file, each item standing for the DeviceKind that [DeviceCode]
// gives its name, whatever the section's order. A stored kind that no item
// has is shown as an extra item after them, named as [AllDevice] names it,
// and kept until the user chooses another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editorshared {

class DeviceItems {
 public:
  explicit DeviceItems(std::vector<std::string> listed = {});

  // The item of a stored kind; -1 when no device of that kind is known.
  // The extra item of the previous call goes.
  int item_of(std::int16_t kind);
  // The section's names, then the extra item when there is one.
  const std::vector<std::string>& names() const { return names_; }
  bool empty() const { return listed_ == 0; }
  bool extra(int item) const { return item >= 0 && static_cast<std::size_t>(item) >= listed_; }
  // The name of an item; empty outside the list.
  std::string name(int item) const;

 private:
  std::size_t listed_;
  std::vector<std::string> names_;
};

// A list box's item that stands for a stored value none of its fixed
// items is: the value marked.
std::string marked_item(std::string text);
// The items of a list box of fixed items and, when `stored` is not an
// index of them, the stored value after them, marked.
std::vector<std::string> kept_items(std::vector<std::string> fixed, int stored);
// The item of a stored index: itself when it is one of the `fixed` items,
// else the marked item after them.
int kept_item(std::size_t fixed, int stored);
// The stations of a timer's list box, "0" to "254".
std::vector<std::string> timer_stations();

// The DeviceKind of a bit-device name ([DeviceCode]), -1 when it has none.
std::int16_t bit_device_kind(const std::string& name);

}  // namespace editorshared
