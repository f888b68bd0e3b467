// convtool's command line: the data folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convtool {

inline constexpr std::size_t kFolderChars = 256;

inline constexpr std::string_view kUsage =
    "usage: convtool DATA-FOLDER\n"
    "  brings the settings files of DATA-FOLDER to version 2.8: makes the\n"
    "  default files that are missing, converts the older files and marks\n"
    "  them, then rebuilds the FTP download name table of the work folder.\n"
    "  The words are joined by blanks, so a folder with blanks needs no\n"
    "  quotes; \".\" is the current folder. At most 256 bytes.\n"
    "  -h, --help  this text\n";

// The data folder from the command line's words: joined by blanks (a
// path with blanks needs no quotes), every double quote removed, and a "/"
// appended; no words give the current folder (an empty text). nullopt
// when the text is longer than 256 bytes: cut short it would name another
// folder (its parent, as often as not).
std::optional<std::string> data_folder_text(const std::vector<std::string>& words);

// What the command line asks for.
struct CommandLine {
  enum class Kind {
    convert,      // `folder` is the data folder text
    help,         // -h or --help: the usage, nothing else
    usage_error,  // no folder or an unknown option: `problem` says which
    too_long,     // a folder text over 256 bytes: `problem` says so
  };
  Kind kind = Kind::usage_error;
  std::string folder;
  std::string problem;
};
CommandLine read_command_line(const std::vector<std::string>& words);

}  // namespace convtool
