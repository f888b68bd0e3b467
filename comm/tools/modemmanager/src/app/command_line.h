// The modem manager's command line: "-" and a tool number, and "-h" with
// the caller's window. Scanned from its first character; each "-" starts a
// switch and a later switch of a kind replaces an earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace modemmanager {

// A switch takes at most this many digits; a longer run is no number.
inline constexpr std::size_t kMaxSwitchDigits = 9;

struct CommandLine {
  std::optional<std::uint32_t> tool_number;  // "-<digits>"; "-" and another character: 0
  std::uint32_t caller_window = 0;           // "-h<digits>"
};

CommandLine parse_command_line(std::string_view line);

}  // namespace modemmanager
