/*
 * Converts between edit box text and stored numbers and device codes. Functions that take a box by
 * reference also rewrite it to the value kept, so the box shows what was stored. Device checks go
 * through commonlib calls and return false on refusal.
 */
#include "editorshared/box_values.h"

#include <cstdint>

#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "editorshared/byte_text.h"

namespace editorshared {

// With prefix 1, "V12" gives "12"; a text no longer than the prefix gives an empty string.
std::string text_after(const std::string& text, std::size_t prefix) {
  return text.size() > prefix ? text.substr(prefix) : std::string();
}

const std::string& zero_when_blank(std::string& box) {
  // A box of blanks only becomes "0", so built device texts always end in a number.
  if (trim_blanks_right(box).empty()) box = "0";
  return box;
}

std::int16_t take_number(std::string& box) {
  const WholeNumber number = leading_number(box);
  // A number that leading_number reports as out of range is stored as 0, and the box is rewritten
  // with the decimal value kept.
  const auto value = static_cast<std::int16_t>(number.in_range ? number.value : 0);
  box = std::to_string(value);
  return value;
}

bool bit_device(const std::string& text, std::int16_t& kind, std::int16_t& number) {
  std::int16_t code = 0;
  std::int32_t value = 0;
  // Refused when commonlib cannot parse the text or the value does not fit in int16; kind and
  // number are then left untouched.
  if (commonlib_W_spGetBitDev(text.c_str(), &code, &value) != 0 || value > INT16_MAX ||
      value < INT16_MIN)
    return false;
  kind = code;
  number = static_cast<std::int16_t>(value);
  return true;
}

std::string chosen_device(const std::vector<std::string>& devices, int index) {
  // An index outside the list, such as -1 for no choice, gives an empty name.
  return index >= 0 && static_cast<std::size_t>(index) < devices.size() ? devices[index]
                                                                         : std::string();
}

bool contact_device(const std::string& device, const std::string& number,
                    settingsfiles::SettingTrigger& contact) {
  // An empty device name is refused before commonlib is called.
  if (device.empty() || commonlib_T_DeviceCheck(device.c_str(), number.c_str(), 1) != 1)
    return false;
  contact.kind = commonlib_T_GetDeviceCode(device.c_str(), 1);
  contact.number = static_cast<std::int16_t>(commonlib_K_get_num16(number.c_str()));
  return true;
}

bool register_device(const char* device, const std::string& text, std::int16_t& kind,
                     std::int16_t& number) {
  if (commonlib_T_DeviceCheck(device, text.c_str(), 0) != 1) return false;
  kind = commonlib_T_GetDeviceCode(device, 0);
  number = commonlib_K_get_num10(text.c_str());
  return true;
}

}  // namespace editorshared
