// Reading result texts from the per-language message files: line N of a
// file holds the text of line number N behind a 4-character line prefix.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace plclink {

// Longest text a caller receives, without its terminating NUL (callers
// pass buffers of 160 bytes).
inline constexpr std::size_t kResultTextMax = 159;

// The message carried by one raw line: the line prefix dropped, ended at
// the first CR or LF, cut after 80 characters, the first backslash-n pair
// turned into CR LF.
std::string message_from_line(std::string_view raw_line);

// Raw text of line `line` (counted from 1) of what `in` reads; nullopt when
// it ends before that line.
std::optional<std::string> read_stream_line(std::istream& in, int line);
// Raw text of line `line` (counted from 1) of `file`; nullopt when the file
// cannot be read or ends before that line.
std::optional<std::string> read_file_line(const std::filesystem::path& file, int line);

// The general message for a code without a text of its own: the code takes
// the place of the first "%d" and "%%" stands for "%". Nothing else in the
// line is interpreted, so a stray "%s" or "%n" is shown as it is.
std::string format_general_message(std::string_view format, int code);

// The text of `code` from the message files in `language_folder`: the file
// with the tool variant first, the plain file when that one is missing.
// Empty when neither file or the line exists (or no folder is known).
std::string result_text(int code, const std::filesystem::path& language_folder, int language,
                        int tool);

}  // namespace plclink
