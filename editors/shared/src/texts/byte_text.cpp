/*
 * Fixed-width byte text in the code page: cutting through platform::cut_cp932 and padding to a
 * byte width, trimming blanks, cutting at a NUL, reading a leading number as the number fields do,
 * and writing right-aligned numeric columns.
 */
#include "editorshared/byte_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text.h"

namespace editorshared {

std::string cut_bytes(std::string_view text, std::size_t width) {
  return std::string(platform::cut_cp932(text, width));
}

// Pads with blanks after the cut, so "AB" at width 4 becomes "AB  ".
std::string fix_byte_len(std::string_view text, std::size_t width) {
  std::string fixed = cut_bytes(text, width);
  fixed.resize(width, ' ');
  return fixed;
}

std::string fix_byte_len_dbcs(std::string_view text, std::size_t width) {
  return fix_byte_len(text, width);
}

// With no NUL, find returns npos and the whole text is kept.
std::string_view cut_at_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

std::string_view trim_blanks_right(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  // All-blank or empty text gives an empty view.
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view()
                                         : trim_blanks_right(text.substr(start));
}

std::string column_text(std::string_view column) {
  std::string_view text = trim_blanks(column);
  for (;;) {
    // Each pass cuts text to its own length with cut_cp932 and trims trailing blanks; the loop
    // stops once a pass removes nothing, so both what the cut drops and the blanks it exposes are
    // gone.
    const std::string_view whole = trim_blanks_right(platform::cut_cp932(text, text.size()));
    if (whole.size() == text.size()) return std::string(text);
    text = whole;
  }
}

// Reads an optional sign, digits and an optional fraction, stopping at the first other character;
// text that is empty or all blanks gives the default result. " 12.5x" gives 12, "-2.5" gives -2,
// "abc" gives {true, 0}, and "40000" falls outside int16 and gives {false, 0}.
WholeNumber leading_number(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  if (negative) value = -value;
  // Halves go to the even number, as the number fields always rounded.
  const double rounded = std::nearbyint(value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    return {false, 0};
  }
  return {true, static_cast<int>(rounded)};
}

std::string right_aligned(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  // Longer digits keep only their leftmost width characters, so 12345 at width 3 gives "123".
  if (digits.size() >= width) return digits.substr(0, width);
  return std::string(width - digits.size(), ' ') + digits;
}

// The number is right-aligned in width, then blanks are added to make width + blanks in all: 7
// with width 4 and blanks 2 gives "   7  ", and 1234567 gives "123456".
std::string number_column(long value, std::size_t width, std::size_t blanks) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  text.resize(std::max(text.size(), width + blanks), ' ');
  return text.substr(0, width + blanks);
}

// Pads with NUL bytes instead of blanks after the cut, so "AB" at width 4 becomes "AB" and two
// NULs.
std::string nul_padded(std::string_view text, std::size_t width) {
  std::string field = cut_bytes(text, width);
  field.resize(width, '\0');
  return field;
}

}  // namespace editorshared
