// Value lists and text rules the parameter dialogs share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commsetup {

// The communication time-out lists: 1 to 10, then 15 to 60 in steps of 5.
std::span<const int> timeout_values();
// The modem's line time-out list: as above, then 70 to 150 in steps of
// 10, and 180.
std::span<const int> line_timeout_values();

// The decimal text of `value` when the list holds it, else the list's
// first entry: what a list shows for a value.
std::string list_text_for(std::span<const int> values, int value);
// The position of `value` in the list, else 0.
int list_position_of(std::span<const int> values, int value);

// The value of a time-out entry as typed: a whole decimal number (blanks
// around it allowed); 0 for anything else (empty, letters, a number
// followed by other characters), as the checks refuse 0.
int entry_number(std::string_view text);

// At most `limit` bytes of `text`, never ending in half of a two-byte
// character.
std::string cut_text(std::string_view text, std::size_t limit);

// The text of a fixed-size, NUL-padded record field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}
// Stores `text` in the field, cut to leave room for the NUL.
template <std::size_t N>
void set_field(char (&field)[N], std::string_view text) {
  const std::string cut = cut_text(text, N - 1);
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy(cut.begin(), cut.end(), field);
}

}  // namespace commsetup
