// The message files of the data-collection programs: plain text, one
// message per line, line n holding message n after a four-character prefix.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace commonlib {

inline constexpr int kNetworkTexts = 2;
inline constexpr int kGeneralTexts = 4;
inline constexpr int kJapanese = 0;
inline constexpr int kEnglish = 1;

// P_JQNET.MSG and its kin; empty for a kind without a file.
std::string message_file_name(int kind, int language);

// Message `line` (from 1) of `file`: the line after its first four
// characters, up to its CR or LF, at most 95 characters. Empty when the
// file, the line or the text is missing.
std::string read_message_line(const std::filesystem::path& file, int line);
// The same for what `in` reads.
std::string read_message_line(std::istream& in, int line);
// The message one raw line of a file carries.
std::string message_from_line(std::string_view raw_line);

// The message from the file of the program folder (EXESTART); without a
// program folder, from the current folder.
std::string message_text(int kind, int line, int language);

}  // namespace commonlib
