#include "editorshared/box_values.h"

#include <cstdint>

#include "commonlib/device_address.h"
#include "editorshared/byte_text.h"

namespace editorshared {

std::string text_after(const std::string& text, std::size_t prefix) {
  return text.size() > prefix ? text.substr(prefix) : std::string();
}

const std::string& zero_when_blank(std::string& box) {
  if (trim_blanks_right(box).empty()) box = "0";
  return box;
}

std::int16_t take_number(std::string& box) {
  const WholeNumber number = leading_number(box);
  const auto value = static_cast<std::int16_t>(number.in_range ? number.value : 0);
  box = std::to_string(value);
  return value;
}

bool bit_device(const std::string& text, std::int16_t& kind, std::int16_t& number) {
  std::int16_t code = 0;
  std::int32_t value = 0;
  if (commonlib_W_spGetBitDev(text.c_str(), &code, &value) != 0 || value > INT16_MAX ||
      value < INT16_MIN)
    return false;
  kind = code;
  number = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace editorshared
