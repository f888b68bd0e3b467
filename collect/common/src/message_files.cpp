/*
 * Reads one message from the message files: the kind and language choose the file name, the
 * program folder from the location ini (or else the current folder) chooses where it lies, and the
 * line number chooses the line, whose text after a four-character prefix is returned. Every
 * failure along the way yields an empty string.
 */
#include "message_files.h"

#include <fstream>

#include "commonlib/location_ini.h"
#include "platform/folders.h"

namespace commonlib {
namespace {

constexpr std::size_t kLinePrefix = 4;
// With the four-character prefix removed, at most 95 characters of text remain.
constexpr std::size_t kLineChars = 99;  // as much of a line as counts
constexpr const char* kNoFolder = "ERR";

}  // namespace

std::string message_file_name(int kind, int language) {
  const char* names[2][3] = {
      {"P_JQNET.MSG", "P_EQNET.MSG", "P_CQNET.MSG"},
      {"P_JANOTH.MSG", "P_EANOTH.MSG", "P_CANOTH.MSG"},
  };
  int row = 0;
  if (kind == kNetworkTexts) {
    row = 0;
  } else if (kind == kGeneralTexts) {
    row = 1;
  } else {
    return {};
  }
  // Any language other than Japanese or English takes the third column.
  const int column = language == kJapanese ? 0 : language == kEnglish ? 1 : 2;
  return names[row][column];
}

std::string message_from_line(std::string_view raw_line) {
  // Cutting at the first CR or LF strips the CR that binary reading keeps, so "0001Ready\r" yields
  // "Ready".
  std::string_view text = raw_line.substr(0, raw_line.find_first_of("\r\n"));
  if (text.size() > kLineChars) text = text.substr(0, kLineChars);
  // A line too short for its prefix holds no text.
  if (text.size() <= kLinePrefix) return {};
  return std::string(text.substr(kLinePrefix));
}

std::string read_message_line(std::istream& in, int line) {
  if (line < 1) return {};
  std::string text;
  for (int n = 1; n <= line; ++n) {
    // Reads `line` lines, keeping only the last.
    if (!std::getline(in, text)) return {};  // the file has fewer lines
  }
  return message_from_line(text);
}

std::string read_message_line(const std::filesystem::path& file, int line) {
  if (line < 1) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return read_message_line(in, line);
}

std::string message_text(int kind, int line, int language) {
  const std::string name = message_file_name(kind, language);
  if (name.empty()) return {};
  // The fallback "ERR" marks a missing setting; a folder that starts with it counts as none too,
  // and the current folder is used.
  const std::string folder = program_folder_setting(kShortFolderChars, kNoFolder);
  const bool no_folder = folder.empty() || folder.starts_with(kNoFolder);
  const std::filesystem::path dir = no_folder ? std::filesystem::path(".") : std::filesystem::path(folder);
  return read_message_line(platform::resolve_file_ci(dir, name), line);
}

}  // namespace commonlib
