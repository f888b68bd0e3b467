/*
 * Splits the line at its first blank, and only a line with one can come from the main program:
 * "Tavro C:/w x" gives started_by_main true and folder "C:/w x".
 */
#include "app/command_line.h"

#include "platform/text.h"

namespace mailsender {

CommandLine parse_command_line(std::string_view line) {
  CommandLine parsed;
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) {
    parsed.folder = std::string(line);
    return parsed;
  }
  parsed.started_by_main = platform::iequals(line.substr(0, blank), "TAVRO");
  parsed.folder = std::string(line.substr(blank + 1));
  return parsed;
}

}  // namespace mailsender
