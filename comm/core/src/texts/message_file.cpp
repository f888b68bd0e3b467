/*
 * Produces the text for a result code from the language's message file. open_first opens the first
 * file that exists, read_stream_line takes the wanted line, and message_from_line extracts the
 * message from it. result_text uses the code's own line, or fills the code into the general line,
 * and then trims the text to the result size.
 */
#include "texts/message_file.h"

#include <fstream>

#include "texts/language_names.h"
#include "texts/message_table.h"

namespace plclink {
namespace {

constexpr std::size_t kLinePrefix = 4;
constexpr std::size_t kMessageMax = 80;

std::optional<std::ifstream> open_first(const std::filesystem::path& folder, int language,
                                        int tool) {
  if (folder.empty()) return std::nullopt;
  // The variant-named file is tried before the plain one, so a variant file overrides the plain
  // file when both exist.
  for (bool with_variant : {true, false}) {
    std::ifstream in(folder / message_file_name(language, tool, with_variant), std::ios::binary);
    if (in) return in;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_stream_line(std::istream& in, int line) {
  if (line < 1) return std::nullopt;
  std::string text;
  // Lines count from 1. Line n is reached by reading and discarding the n-1 lines before it, and a
  // file shorter than that gives no line.
  for (int n = 1; n <= line; ++n) {
    if (!std::getline(in, text)) return std::nullopt;
  }
  return text;
}

std::string message_from_line(std::string_view raw_line) {
  // The first four characters are a prefix, so a line of four characters or fewer gives empty
  // text.
  if (raw_line.size() <= kLinePrefix) return {};
  std::string_view message = raw_line.substr(kLinePrefix);
  message = message.substr(0, message.find_first_of("\r\n"));
  // The 80-character limit applies before the escape is replaced, so the text may grow by one
  // character. Only the first "\n" becomes CR LF.
  message = message.substr(0, kMessageMax);
  std::string text(message);
  if (auto pos = text.find("\\n"); pos != std::string::npos) text.replace(pos, 2, "\r\n");
  return text;
}

std::optional<std::string> read_file_line(const std::filesystem::path& file, int line) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return read_stream_line(in, line);
}

// Replaces only the first %d with the code and turns %% into %; every other character is copied as
// it is. For example, "Error %d (%d)" with code -5 gives "Error -5 (%d)".
std::string format_general_message(std::string_view format, int code) {
  std::string text;
  bool code_placed = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (next == 'd' && !code_placed) {
        text += std::to_string(code);
        code_placed = true;
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

std::string result_text(int code, const std::filesystem::path& language_folder, int language,
                        int tool) {
  const std::optional<int> own_line = message_line_for_code(code);
  std::string text;
  if (auto in = open_first(language_folder, language, tool)) {
    if (auto raw = read_stream_line(*in, own_line.value_or(kGeneralMessageLine))) {
      text = message_from_line(*raw);
    }
  }
  // When no file or line was found, the text is empty and formatting leaves it empty.
  if (!own_line) text = format_general_message(text, code);
  if (text.size() > kResultTextMax) text.resize(kResultTextMax);
  return text;
}

}  // namespace plclink
