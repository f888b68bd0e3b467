// What the small utilities read: the menu bar's W_MENU.TXT and its
// commands, the message window's records, the set-up helpers' manifest.
#include <cstdlib>
#include <functional>

#include "fuzz_input.h"
#include "menu_file.h"
#include "message_window.h"
#include "setup_rules.h"

namespace {

// Every node of the tree is a line of the file, each at most once.
std::size_t count_nodes(const menulist::MenuNode& node) {
  // Counts every descendant of node but not node itself: a root with two children, one of which
  // has a child, gives 3.
  std::size_t n = 0;
  for (const auto& child : node.children) n += 1 + count_nodes(child);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  const std::string_view rest = input.rest();
  // The low two bits of the first byte pick one of four readers, and every byte after it goes to
  // that reader.
  switch (selector % 4) {
    case 0: {
      const auto lines = menulist::parse_menu_file(rest);
      if (lines.size() > menulist::kMaxLines) std::abort();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].caption.size() > menulist::kCaptionBytes) std::abort();
        if (lines[i].command.size() > menulist::kCommandBytes) std::abort();
        // Ids run on from kFirstId in line order, so the line at index i must carry kFirstId + i.
        if (lines[i].id != menulist::kFirstId + static_cast<std::int32_t>(i)) std::abort();
      }
      const auto menu = menulist::build_menu(lines);
      // The built menu must have exactly one top child, and its node count may not exceed the
      // number of lines, or 1 when the file gives none.
      if (menu.children.size() != 1 || count_nodes(menu) > std::max<std::size_t>(lines.size(), 1)) std::abort();
      break;
    }
    case 1: {
      const auto command = menulist::parse_command(rest);
      if (command.arguments.size() > menulist::kArgumentBytes) std::abort();
      if (command.kind == menulist::Command::Kind::start && command.program.empty()) std::abort();
      break;
    }
    case 2: {
      // Channels 0 to 3 each read the same bytes, and no record's text may be longer than those
      // bytes.
      for (std::int16_t channel : {0, 1, 2, 3}) {
        const auto message = msgwindow::read_record(channel, rest);
        if (message.text.size() > rest.size()) std::abort();
      }
      break;
    }
    default: {
      // A manifest name must be non-empty, must not be "..", and must contain no slash.
      for (const std::string& name : setup::package_files(rest)) {
        if (name.empty() || name == ".." || name.find('/') != std::string::npos) std::abort();
      }
      break;
    }
  }
  return 0;
}
