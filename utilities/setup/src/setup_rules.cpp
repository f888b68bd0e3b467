/*
 * Turns the helpers' arguments and the install manifest into decisions. The words are joined into
 * one line that is compared exactly, case included, and the manifest is split into distinct
 * top-level file names; setupcopy and setuplaunch act on the results.
 */
#include "setup_rules.h"

#include <algorithm>
#include <cctype>

#include "utilities/joined_words.h"

namespace setup {

std::string command_line(const std::vector<std::string>& words) { return utilities::joined_words(words); }

CopyCommand copy_command(std::string_view line) {
  if (line.empty()) return CopyCommand::none;
  if (line == "RESET") return CopyCommand::reset;
  if (line == "REMOVEALL") return CopyCommand::remove_all;
  if (line == "REMOVEALLRESET") return CopyCommand::remove_all_reset;
  return CopyCommand::copy;
}

bool asks_restart(CopyCommand command) {
  return command == CopyCommand::reset || command == CopyCommand::remove_all_reset;
}

bool is_reinstall(std::string_view line) { return line == "TAVRO Installer"; }

std::vector<std::string> package_files(std::string_view manifest) {
  std::vector<std::string> names;
  while (!manifest.empty()) {
    const std::size_t end = manifest.find('\n');
    std::string_view line = manifest.substr(0, end);
    // A last line without a newline takes the rest of the text, and the whole text is then
    // consumed.
    manifest.remove_prefix(end == std::string_view::npos ? manifest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line == "." || line == ".." ||
        line.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
      continue;
    }
    // A repeated name is kept once, where it first appeared.
    if (std::find(names.begin(), names.end(), line) == names.end()) names.emplace_back(line);
  }
  return names;
}

bool is_kept_package(std::string_view name) {
  const std::string_view kept = kKeptPackage;
  return name.size() == kept.size() &&
         std::equal(name.begin(), name.end(), kept.begin(), [](char a, char b) {
           // kKeptPackage is compared as written, in lower case, so "TAVRO_PACK.EXE" matches.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace setup
