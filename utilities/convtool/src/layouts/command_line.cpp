/*
 * Turns convtool's words into a CommandLine. Only the first word is tested for help or a leading
 * "-"; then all words together become the folder text. The kind starts as usage_error, so the two
 * returns that do not set it report that kind.
 */
#include "layouts/command_line.h"

#include "utilities/joined_words.h"

namespace convtool {

std::optional<std::string> data_folder_text(const std::vector<std::string>& words) {
  std::string text = utilities::joined_words(words);
  std::erase(text, '"');
  // The limit is checked before the "/" goes on, so a 256-byte text passes and comes out as 257
  // bytes.
  if (text.size() > kFolderChars) return std::nullopt;
  if (text.empty()) return text;
  return text + "/";
}

CommandLine read_command_line(const std::vector<std::string>& words) {
  CommandLine line;
  if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
    line.kind = CommandLine::Kind::help;
    return line;
  }
  // A folder whose name begins with "-" is given as "./-name".
  if (!words.empty() && words[0].starts_with('-')) {
    line.problem = "unknown option " + words[0];
    return line;
  }
  const std::optional<std::string> folder = data_folder_text(words);
  if (!folder) {
    line.kind = CommandLine::Kind::too_long;
    line.problem = "The data folder is longer than " + std::to_string(kFolderChars) +
                   " bytes; nothing was converted.";
    return line;
  }
  if (folder->empty()) {
    line.problem = "no data folder given";
    return line;
  }
  line.kind = CommandLine::Kind::convert;
  line.folder = *folder;
  return line;
}

}  // namespace convtool
