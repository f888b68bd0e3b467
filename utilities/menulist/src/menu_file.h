// W_MENU.TXT, the menu of the menu bar, and the menu tree it gives.
//
// A line is "<level>;<caption>,<command>": the level a decimal number, the
// caption the text up to the line's last ",", the command behind it; a
// line without "," has a caption only. An empty caption is a separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace menulist {

inline constexpr std::size_t kMaxLines = 200;
inline constexpr std::size_t kLinePiece = 339;     // longer lines are cut into pieces
inline constexpr std::size_t kCaptionBytes = 79;
inline constexpr std::size_t kCommandBytes = 251;
inline constexpr std::size_t kArgumentBytes = 255;
inline constexpr std::int32_t kFirstId = 400;

struct MenuLine {
  std::int16_t level = 0;
  bool has_command = false;
  std::int32_t id = 0;
  std::string caption;  // CP932
  std::string command;
};

// The lines of the file, at most 200; the last line counts also without
// its line feed.
std::vector<MenuLine> parse_menu_file(std::string_view text);

struct MenuNode {
  std::int32_t id = 0;
  std::string caption;
  bool separator = false;
  std::vector<MenuNode> children;  // a pop-up when not empty
};

// The menu bar: one item (the first line) whose pop-up holds the lines
// from the second on, nested by their levels. Lines behind one whose level
// is below the second line's are not shown.
MenuNode build_menu(const std::vector<MenuLine>& lines);

// What a command asks for.
struct Command {
  enum class Kind { none, exit, switch_on_top, start } kind = Kind::none;
  std::string program;    // for start: the file name
  std::string arguments;  // for start: the text behind the first blank
};
// "EXIT" and "WNDSET" count as whole words only.
Command parse_command(std::string_view command);

}  // namespace menulist
