// Device names as commands carry them.
#pragma once

#include <optional>
#include <string_view>

#include "plcsim/plc_model.h"

namespace plcsim {

// One contact (five characters): the area letter and four characters, which
// are the decimal contact number for T, C and E (numbered in decimal) and
// otherwise three decimal digits of the word and one hexadecimal digit of
// the bit.
struct ContactName {
  Area area;
  int number;
};
std::optional<ContactName> contact_name(std::string_view name);

// One word of a monitor registration. Short form, six characters: "D", "F",
// "L", "S", "K" (data, file, link, set and elapsed value registers) and
// five decimal digits; "WL", "WR", "WY", "WX" (contacts as words) and four;
// "IX0000", "IY0000", or "I0", a bank (two decimal) and a register (two
// hexadecimal). Long form, eight characters: "D00", "L00", "S00", "K00" and
// five digits; "F", a bank and five digits; "WL0" (and so on) and five;
// "I", a bank and five hexadecimal digits.
struct WordName {
  Area area;
  int bank;
  int address;
};
inline constexpr std::size_t kShortWordName = 6;
inline constexpr std::size_t kLongWordName = 8;
inline constexpr std::size_t kContactNameChars = 5;
std::optional<WordName> word_name(std::string_view name, bool long_form);

}  // namespace plcsim
