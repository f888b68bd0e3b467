// The manager's command line, as the core library writes it when it starts
// a manager: "-<manager index> -<language> -<tool code>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace commmanager {

struct ManagerCommandLine {
  int manager = 1;
  std::int16_t language = 0;
  std::int16_t tool_code = 0;  // never taken from the command line
};

// The number after the first '-' is the manager index, the number after
// the next '-' the language; scanning stops there. Each number is read as
// a leading decimal integer (no digits give 0).
ManagerCommandLine parse_manager_command_line(std::string_view line);

// The arguments joined with blanks, as one command line.
std::string join_arguments(int argc, const char* const* argv);

}  // namespace commmanager
