// The mail manager's command line: "TAVRO <folder>" from the main program,
// nothing (or anything else) when a user or the mail queue library starts
// it.
#pragma once

#include <string>
#include <string_view>

namespace mailsender {

inline constexpr const char* kHeadlessOption = "--headless";

struct CommandLine {
  bool started_by_main = false;
  std::string folder;  // the main program's folder; kept, not used
};

// The first word and the rest, cut at the first blank; the first word
// compared with "TAVRO" whatever its case. Without a blank the whole line
// is the rest and the program was started by the user.
CommandLine parse_command_line(std::string_view line);

}  // namespace mailsender
