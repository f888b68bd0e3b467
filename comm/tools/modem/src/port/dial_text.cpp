/*
 * Checks edit text against the dial characters and a field's byte limit, and builds the dial
 * command by putting the mode's prefix directly before the number.
 */
#include "port/dial_text.h"

#include <algorithm>

namespace modem {

bool is_dial_number(std::string_view number) {
  return std::all_of(number.begin(), number.end(),
                     [](char c) { return kDialCharacters.find(c) != std::string_view::npos; });
}

bool fits_field(std::string_view cp932_text, std::size_t max_bytes) {
  return cp932_text.size() <= max_bytes;
}

// Any mode other than 0 and 1 uses the stored prefix as it stands.
std::string dial_text(int dial_mode, std::string_view prefix, std::string_view number) {
  std::string text;
  switch (dial_mode) {
    case kDialPulse: text = "ATDP"; break;
    case kDialTone: text = "ATDT"; break;
    default: text = prefix; break;
  }
  return text + std::string(number);
}

}  // namespace modem
