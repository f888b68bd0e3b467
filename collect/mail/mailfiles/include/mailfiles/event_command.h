// The event command line of a received command mail: the one rule by which
// the mail manager accepts a mail and the main program applies its lines.
#pragma once

#include <optional>
#include <string_view>

#include "mailfiles/export.h"

namespace mailfiles {

// The highest event a command line can name.
inline constexpr int kLastCommandEvent = 1599;

struct EventCommand {
  int event = 0;  // 0 to kLastCommandEvent
  bool on = false;
  bool operator==(const EventCommand&) const = default;
};

// A body line of the form "V", a decimal word of none, one or two digits,
// one hexadecimal bit digit, "-" and "0" (off) or "1" (on). Blanks, tabs
// and line ends anywhere and the case of the letters are ignored. The
// event is word x 16 + bit: "v1f - 1" is event 31 on, "V99F-0" event 1599
// off. Anything else gives nothing.
MAILFILES_CXX_API std::optional<EventCommand> ParseEventCommandLine(std::string_view line);

}  // namespace mailfiles
