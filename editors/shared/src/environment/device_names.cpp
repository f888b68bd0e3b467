/*
 * Fills a vector with the device names of one section of the device information file, through
 * commonlib's list-filling call.
 */
#include "editorshared/device_names.h"

#include "commonlib/device_info.h"
#include "commonlib/list_control.h"

namespace editorshared {
namespace {

class NameList final : public commonlib::ListControl {
 public:
  void clear() override { names.clear(); }
  void add_item(std::string_view text) override { names.emplace_back(text); }
  std::vector<std::string> names;
};

}  // namespace

std::vector<std::string> device_names(const std::string& section, bool bits) {
  NameList list;
  // A result of 0 from commonlib_T_DeviceSet yields no names, even any the list had already taken.
  if (commonlib_T_DeviceSet(&list, section.c_str(), bits ? 1 : 0) == 0) return {};
  return list.names;
}

}  // namespace editorshared
