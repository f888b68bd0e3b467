#include "app/command_line.h"

namespace modemmanager {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits from `at` on: their value (nullopt for none or more than nine
// of them) and where scanning goes on.
std::optional<std::uint32_t> read_digits(std::string_view line, std::size_t& at) {
  const std::size_t first = at;
  std::uint64_t value = 0;
  while (at < line.size() && is_digit(line[at])) {
    value = value * 10 + static_cast<std::uint64_t>(line[at] - '0');
    if (at - first >= kMaxSwitchDigits) value = 0;  // no overflow for long runs
    ++at;
  }
  const std::size_t digits = at - first;
  if (digits == 0 || digits > kMaxSwitchDigits) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

CommandLine parse_command_line(std::string_view line) {
  CommandLine parsed;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] != '-') {
      ++at;
      continue;
    }
    ++at;
    if (at < line.size() && (line[at] == 'h' || line[at] == 'H')) {
      ++at;
      parsed.caller_window = read_digits(line, at).value_or(0);
    } else if (at < line.size() && is_digit(line[at])) {
      parsed.tool_number = read_digits(line, at);
    } else {
      parsed.tool_number = 0;
    }
  }
  return parsed;
}

}  // namespace modemmanager
