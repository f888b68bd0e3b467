/*
 * Turns the menu file's text into MenuLine records and those into a MenuNode tree. parse_menu_file
 * cuts the text into lines of at most kLinePiece bytes and numbers them from kFirstId. parse_line
 * splits each line into level, caption and command, cutting each field to its byte limit without
 * splitting a two-byte character. build_menu nests the lines by level through the recursive
 * add_lines, whose shared `close` counter lets one drop in level end several pop-ups.
 */
#include "menu_file.h"

#include <algorithm>

#include "platform/text.h"

namespace menulist {
namespace {

// At most `max` bytes, never ending inside a two-byte character.
std::string cut(std::string_view text, std::size_t max) {
  std::size_t n = 0;
  while (n < text.size()) {
    // Example with max 79: a two-byte character plus 77 single bytes reach n = 79. A further
    // two-byte character would need 81, so 79 bytes are kept.
    const std::size_t width =
        platform::is_cp932_lead_byte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + width > max) break;
    n += width;
  }
  return std::string(text.substr(0, n));
}

// The standard text-to-integer reading: blanks skipped, a sign, digits.
std::int16_t level_of(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap of 100000 keeps long digit runs from overflowing before the clamp to the int16
    // range. "70000" gives 32767, and "-x" gives 0.
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  }
  value = negative ? -value : value;
  return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

MenuLine parse_line(std::string_view line, std::size_t index) {
  MenuLine m;
  m.id = kFirstId + static_cast<std::int32_t>(index);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t semicolon = line.find(';');
  std::string_view rest = line;
  if (semicolon != std::string_view::npos) {
    m.level = level_of(line.substr(0, semicolon));
    rest = line.substr(semicolon + 1);
  }
  // The last comma splits the text, so commas stay in the caption: "A, comma, inside,cmd" gives
  // caption "A, comma, inside" and command "cmd". A line without ';' keeps level 0.
  const std::size_t comma = rest.rfind(',');
  if (comma == std::string_view::npos) {
    m.caption = cut(rest, kCaptionBytes);
  } else {
    m.caption = cut(rest.substr(0, comma), kCaptionBytes);
    m.command = cut(rest.substr(comma + 1), kCommandBytes);
    m.has_command = true;
  }
  return m;
}

using Lines = std::vector<MenuLine>;

std::int16_t level_after(const Lines& lines, std::size_t index) {
  return index + 1 < lines.size() ? lines[index + 1].level : 0;  // the end marker
}

// Appends lines from `index` to `menu`; returns the index of the last line
// it took. `close` counts the levels still to leave on the way back.
std::size_t add_lines(MenuNode& menu, const Lines& lines, std::size_t index, int& close) {
  while (index < lines.size()) {
    const MenuLine& line = lines[index];
    MenuNode item;
    item.id = line.id;
    item.caption = line.caption;
    item.separator = line.caption.empty();
    menu.children.push_back(std::move(item));
    const std::int16_t next = level_after(lines, index);
    // The items of a deeper next line go under the item just added. On return, a positive close
    // means this level ends too, so the count drops by one and this call returns as well.
    if (next > line.level) {
      const std::size_t reached = add_lines(menu.children.back(), lines, index + 1, close);
      if (close > 0) {
        --close;
        return reached;
      }
      index = reached + 1;
    } else if (next == line.level) {
      ++index;
    } else {
      // Example: a level-3 line followed by a level-1 line sets close to 1. The level-3 list
      // returns, that 1 makes the level-2 list return too, and the level-1 list goes on with the
      // next line.
      close = line.level - next - 1;
      return index;
    }
  }
  return index;
}

}  // namespace

std::vector<MenuLine> parse_menu_file(std::string_view text) {
  std::vector<MenuLine> lines;
  while (!text.empty() && lines.size() < kMaxLines) {
    const std::size_t feed = text.find('\n');
    std::size_t take = std::min(feed == std::string_view::npos ? text.size() : feed, kLinePiece);
    // A piece cut at kLinePiece does not end its line, so the rest becomes the next line. "1;c,"
    // with 400 bytes after it, followed by "1;d", gives three lines.
    const bool ends_line = take == feed;
    lines.push_back(parse_line(text.substr(0, take), lines.size()));
    text.remove_prefix(take + (ends_line ? 1 : 0));
  }
  return lines;
}

MenuNode build_menu(const std::vector<MenuLine>& lines) {
  MenuNode bar;
  MenuNode first;
  first.id = kFirstId;
  if (!lines.empty()) first.caption = lines.front().caption;
  int close = 0;
  // The first line is only the bar item, and nesting starts at the second line. Lines that
  // add_lines leaves behind after a drop below that level are never added.
  if (lines.size() > 1) add_lines(first, lines, 1, close);
  bar.children.push_back(std::move(first));
  return bar;
}

Command parse_command(std::string_view command) {
  Command c;
  const std::size_t blank = command.find(' ');
  const std::string_view word = command.substr(0, blank);
  if (word.empty()) return c;
  if (word == "EXIT") {
    c.kind = Command::Kind::exit;
  } else if (word == "WNDSET") {
    c.kind = Command::Kind::switch_on_top;
  } else {
    c.kind = Command::Kind::start;
    c.program = std::string(word);
    if (blank != std::string_view::npos) c.arguments = cut(command.substr(blank + 1), kArgumentBytes);
  }
  return c;
}

}  // namespace menulist
