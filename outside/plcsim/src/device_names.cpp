/*
 * Turns the device names that commands carry into an area and numbers. contact_name reads a
 * five-character contact name, while word_name checks the length of the short or long form and
 * passes the name to the matching parser. Each parser picks the area from the leading letters and
 * reads digits at fixed positions through decimal and hexadecimal, so an unknown letter, a
 * misplaced zero or an unreadable digit yields nullopt rather than a partial name.
 */
#include "device_names.h"

#include "text_fields.h"

namespace plcsim {
namespace {

// Any other letter gives nullopt, which makes the whole word name fail.
std::optional<Area> register_area(char letter) {
  switch (letter) {
    case 'D': return Area::DT;
    case 'F': return Area::FL;
    case 'L': return Area::LD;
    case 'S': return Area::SV;
    case 'K': return Area::EV;
    default: return std::nullopt;
  }
}

std::optional<Area> contact_word_area(char letter) {
  switch (letter) {
    case 'L': return Area::L;
    case 'R': return Area::R;
    case 'Y': return Area::Y;
    case 'X': return Area::X;
    default: return std::nullopt;
  }
}

// word_name has already checked the length is six, so every index and substring here stays inside
// the name.
std::optional<WordName> short_word_name(std::string_view name) {
  if (name[0] == 'W') {
    const auto area = contact_word_area(name[1]);
    const auto address = decimal(name.substr(2, 4));
    if (!area || !address) return std::nullopt;
    return WordName{*area, 0, *address};
  }
  if (name[0] == 'I') {
    // "IX0000" and "IY0000" are tested first because their second letter is not '0', so the
    // general "I0" form would refuse them; they become bank 0 with address 0 for X and 1 for Y.
    if (name.substr(2) == "0000" && (name[1] == 'X' || name[1] == 'Y')) {
      return WordName{Area::IX, 0, name[1] == 'X' ? 0 : 1};
    }
    // For example "I0031F" reads bank "03" in decimal and register "1F" in hexadecimal, giving
    // bank 3, address 31.
    const auto bank = decimal(name.substr(2, 2));
    const auto address = hexadecimal(name.substr(4, 2));
    if (name[1] != '0' || !bank || !address) return std::nullopt;
    return WordName{Area::IX, *bank, *address};
  }
  const auto area = register_area(name[0]);
  const auto address = decimal(name.substr(1, 5));
  if (!area || !address) return std::nullopt;
  return WordName{*area, 0, *address};
}

std::optional<WordName> long_word_name(std::string_view name) {
  if (name[0] == 'W') {
    const auto area = contact_word_area(name[1]);
    const auto address = decimal(name.substr(3, 5));
    if (!area || name[2] != '0' || !address) return std::nullopt;
    return WordName{*area, 0, *address};
  }
  if (name[0] == 'I') {
    const auto bank = decimal(name.substr(1, 2));
    const auto address = hexadecimal(name.substr(3, 5));
    if (!bank || !address) return std::nullopt;
    return WordName{Area::IX, *bank, *address};
  }
  const auto area = register_area(name[0]);
  const auto bank = decimal(name.substr(1, 2));
  const auto address = decimal(name.substr(3, 5));
  if (!area || !bank || !address) return std::nullopt;
  // A name like "D01…" is refused here, while "F01…" keeps bank 1.
  if (*area != Area::FL && *bank != 0) return std::nullopt;  // only FL has banks
  return WordName{*area, *bank, *address};
}

}  // namespace

std::optional<ContactName> contact_name(std::string_view name) {
  if (name.size() != kContactNameChars) return std::nullopt;
  auto area = contact_area_for_letter(name[0]);
  if (!area) return std::nullopt;
  // Contacts in T, C and E take all four characters as one decimal number, with no bit digit.
  if (*area == Area::T || *area == Area::C || *area == Area::E) {
    auto number = decimal(name.substr(1, 4));
    if (!number) return std::nullopt;
    return ContactName{*area, *number};
  }
  auto word = decimal(name.substr(1, 3));
  auto bit = hex_value(name[4]);
  if (!word || !bit) return std::nullopt;
  // For example word "012" and bit "A" give 12 * 16 + 10 = 202, one number per bit counted across
  // words.
  return ContactName{*area, *word * 16 + *bit};
}

std::optional<WordName> word_name(std::string_view name, bool long_form) {
  if (name.size() != (long_form ? kLongWordName : kShortWordName)) return std::nullopt;
  return long_form ? long_word_name(name) : short_word_name(name);
}

}  // namespace plcsim
