// The number lists and scroll bars of the editor windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editorkit {

// A line of a number list: "%3d :%s".
std::string list_line(int number, std::string_view comment);

// `number` within first..last.
std::int16_t clamp_number(int number, int first, int last);

enum class ScrollAction { line_up, line_down, page_up, page_down, thumb, other };

struct ScrollRange {
  int first;
  int last;
  int page;
};

// Where a scroll request moves the bar from `position`: a line or a page,
// stopping at the range's ends, or to the thumb; nowhere for the rest.
int scrolled(const ScrollRange& range, int position, ScrollAction action, int thumb = 0);

// A text field as the files hold it: cut at a character boundary to
// `max_bytes` (the field's characters, its NUL not counted).
std::string field_text(std::string_view text, std::size_t max_bytes);

// The text of a fixed field, up to its first NUL.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Copies `text` into a fixed field, cut to leave room for the NUL, the
// rest zero.
template <std::size_t N>
void set_field(char (&field)[N], std::string_view text) {
  const std::string cut = field_text(text, N - 1);
  for (std::size_t i = 0; i < N; ++i) field[i] = i < cut.size() ? cut[i] : '\0';
}

}  // namespace editorkit
