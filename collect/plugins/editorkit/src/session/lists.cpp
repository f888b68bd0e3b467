/*
 * Helpers for list editors: numbered list lines, range clamping, scroll positions and field text
 * cut to a byte size.
 */
#include "editorkit/lists.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace editorkit {

std::string list_line(int number, std::string_view comment) {
  char head[16];
  // Numbers take at least three columns: 7 with "Main" gives "  7 :Main".
  std::snprintf(head, sizeof head, "%3d :", number);
  return head + std::string(comment);
}

std::int16_t clamp_number(int number, int first, int last) {
  // When last is below first the range shrinks to first: clamp_number(5, 1, 0) gives 1.
  return static_cast<std::int16_t>(std::clamp(number, first, std::max(first, last)));
}

int scrolled(const ScrollRange& range, int position, ScrollAction action, int thumb) {
  int next = position;
  switch (action) {
    case ScrollAction::line_up:
      next = position - 1;
      break;
    case ScrollAction::line_down:
      next = position + 1;
      break;
    case ScrollAction::page_up:
      next = position - range.page;
      break;
    case ScrollAction::page_down:
      next = position + range.page;
      break;
    case ScrollAction::thumb:
      next = thumb;
      break;
    case ScrollAction::other:
      // Unknown actions keep the position as it is, without clamping.
      return position;
  }
  return std::clamp(next, range.first, range.last);
}

std::string field_text(std::string_view text, std::size_t max_bytes) {
  const std::size_t nul = text.find('\0');
  // Text ends at its first NUL before the byte cut.
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return std::string(platform::cut_cp932(text, max_bytes));
}

}  // namespace editorkit
