// Building the text of one CSV file: cells end with their comma, rows with
// CR LF, and every cell is quoted as CSV readers expect, so that a text
// holding a comma, a quote or a line break stays one cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace csvexport {

inline constexpr std::string_view kRowEnd = "\r\n";

class CsvText {
 public:
  // A text cell: a quote, an apostrophe (so that a spreadsheet never reads
  // the text as a number), the text with each quote doubled, a quote.
  void text(std::string_view value);
  // A cell written as it stands; quoted (quotes doubled) when it holds a
  // comma, a quote or a line break.
  void cell(std::string_view value);
  // A number in decimal, right-aligned in `width` places.
  void number(long value, int width = 0);
  // `n` empty cells.
  void empty(int n = 1);
  // A first line as the resources hold it, ended as a row.
  void header(std::string_view line);
  void end_row();

  const std::string& bytes() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// The text of a fixed-size field, up to its first NUL.
std::string field_text(const char* field, std::size_t size);
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return field_text(field, N);
}

// A number in decimal, right-aligned in `width` places.
std::string decimal(long value, int width = 0);

// A bit device number n as the word n / 16 in decimal (right-aligned in
// `word_width` places) and the bit n % 16 as one upper-case hexadecimal
// digit; nullopt for a negative number, which names no device (a "none").
std::optional<std::string> word_and_bit(int number, int word_width = 0);

// A format text of the resources filled with `args` in order: each
// conversion (%d, %s, %c, %X ..., with optional flags and a width) takes the
// next argument as text, padded to its width; "%%" is a percent sign. The
// resources are data, never handed to printf, so a format text can neither
// read nor write what it is not given.
std::string fill_format(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace csvexport
