/*
 * Rebuilds the manager's command line from its arguments (join_arguments) and reads the manager
 * index and language from it (parse_manager_command_line); the tool code is left at its default.
 */
#include "command_line.h"

#include <cstdlib>

namespace commmanager {
namespace {

// As the C library's string-to-integer conversion reads a leading number.
int leading_integer(std::string_view text) {
  // std::atoi needs a null-terminated string, which a string_view need not be, so the text is
  // copied first.
  const std::string copy(text);
  return std::atoi(copy.c_str());
}

}  // namespace

ManagerCommandLine parse_manager_command_line(std::string_view line) {
  ManagerCommandLine parsed;
  // For "-2 -1 -5", the manager is 2 and the language 1. A line without any '-' keeps the
  // defaults: manager 1, language 0.
  const std::size_t first = line.find('-');
  if (first == std::string_view::npos) return parsed;
  parsed.manager = leading_integer(line.substr(first + 1));
  const std::size_t second = line.find('-', first + 1);
  if (second != std::string_view::npos) {
    parsed.language = static_cast<std::int16_t>(leading_integer(line.substr(second + 1)));
  }
  return parsed;
}

std::string join_arguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace commmanager
