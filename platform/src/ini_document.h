// An INI file held as its lines, so that a change touches only the lines it
// must and everything else (comments, order, line endings, 8-bit text) is
// written back byte for byte. Shared by the profile functions and the
// registry stand-in; not part of the public API.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::ini {

// Name comparison for section and key names: ASCII case is ignored, but the
// second byte of a two-byte character of the Japanese code page is compared
// exactly (it may fall into the ASCII letter range).
bool names_equal(std::string_view a, std::string_view b);

// The stored value as a reader sees it: blanks around it dropped, then a
// surrounding pair of double or of single quotes.
std::string_view unquote(std::string_view raw_value);

// Checks what a writer hands in, so that no value can add lines or
// sections of its own to the file.
Status check_section_name(std::string_view section);
Status check_key_name(std::string_view key);
Status check_value(std::string_view value);

class Document {
 public:
  Document() = default;
  explicit Document(std::string_view bytes);

  std::string render() const;

  // Value of the first key of that name in the first section of that name,
  // as stored (blanks dropped, quotes kept); nullopt when missing.
  std::optional<std::string_view> raw_value(std::string_view section, std::string_view key) const;
  bool has_section(std::string_view section) const;
  // Each name once (the first spelling), as the registry's keys are listed.
  std::vector<std::string> section_names() const;
  // Every section line and every key line of the first section of that
  // name, as the private-profile listings give them: a name that appears
  // twice is listed twice, a line "=value" is a key with an empty name.
  std::vector<std::string> section_names_as_written() const;
  std::vector<std::string> key_names_as_written(std::string_view section) const;
  // Key and other lines of the first section of that name ("key=value"),
  // comments and blank lines dropped.
  std::vector<std::string> section_lines(std::string_view section) const;
  std::vector<std::string> key_names(std::string_view section) const;

  // Each returns whether the document changed.
  bool set_value(std::string_view section, std::string_view key, std::string_view value);
  bool delete_key(std::string_view section, std::string_view key);
  bool delete_section(std::string_view section);
  bool replace_section(std::string_view section, const std::vector<std::string>& lines);
  // Adds an empty section when there is none of that name.
  bool ensure_section(std::string_view section);

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\r\n", "\n", "\r" or "" (last line without one)
  };
  struct Range {
    std::size_t header = 0;  // index of the "[name]" line
    std::size_t end = 0;     // one past the last line of the body
  };

  std::optional<Range> find_section(std::string_view section) const;
  std::vector<Range> all_sections(std::string_view section) const;
  std::size_t section_end(std::size_t header) const;
  std::optional<std::size_t> find_key(const Range& range, std::string_view key) const;
  // Where the lines that belong to the next section (its leading comments
  // and the blank lines before them) begin, when a section follows.
  std::size_t body_end_before_trailer(const Range& range) const;
  void insert_line(std::size_t at, std::string text);
  void append_line(std::string text);

  std::vector<Line> lines_;
  std::string eol_ = "\r\n";  // for new lines: the file's own ending, CR LF for a new file
  // A UTF-8 byte-order mark that began the file: kept out of the first
  // line, so that it cannot hide a section there, and written back.
  bool byte_order_mark_ = false;
};

}  // namespace platform::ini
