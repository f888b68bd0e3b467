/*
 * Holds the two time-out value lists the parameter dialogs offer, along with the text rules around
 * them. It maps a stored value to the text a list shows and to its position in the list, reads a
 * typed entry as a number (0 for anything unreadable), and cuts text to a byte limit without
 * splitting a two-byte character; set_field in the header uses cut_text to fit a record field.
 */
#include "dialogs/dialog_values.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/text.h"

namespace commsetup {
namespace {

constexpr std::array<int, 20> kTimeouts = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
constexpr std::array<int, 30> kLineTimeouts = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,
                                               15, 20, 25, 30, 35, 40,  45,  50,  55,  60,
                                               70, 80, 90, 100, 110, 120, 130, 140, 150, 180};

}  // namespace

std::span<const int> timeout_values() { return kTimeouts; }
std::span<const int> line_timeout_values() { return kLineTimeouts; }

std::string list_text_for(std::span<const int> values, int value) {
  // A value the list lacks falls back to the first entry, so 12 in the time-out list shows "1"; an
  // empty list gives empty text.
  if (std::find(values.begin(), values.end(), value) != values.end()) return std::to_string(value);
  return values.empty() ? std::string() : std::to_string(values.front());
}

int list_position_of(std::span<const int> values, int value) {
  const auto it = std::find(values.begin(), values.end(), value);
  // A missing value maps to 0, the same position as the first entry.
  return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

int entry_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars accepts a leading minus but not a plus, so one plus is dropped here first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow, empty text and partial parses such as "12a" all give 0; " 15 " trims to "15" and
  // gives 15.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

std::string cut_text(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t n = 0;
  while (n < limit) {
    const std::size_t width =
        platform::is_cp932_lead_byte(static_cast<unsigned char>(text[n])) ? 2 : 1;
    // A lead byte counts as a two-byte character, so with limit 3 and a two-byte character
    // starting at byte 2, n stops at 2 rather than keep half of it.
    if (n + width > limit) break;
    n += width;
  }
  return std::string(text.substr(0, n));
}

}  // namespace commsetup
