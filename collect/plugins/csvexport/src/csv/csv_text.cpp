/*
 * Builds CSV text in one buffer: every field is followed by a comma and every row ends with
 * kRowEnd. text() always quotes and puts an apostrophe before the value, while cell() quotes only
 * when the value holds a comma, quote or line break. The free helpers turn fixed fields, numbers,
 * word/bit device numbers and printf-style resource formats into texts for these fields.
 */
#include "csv/csv_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace csvexport {
namespace {

void append_quoted(std::string& out, std::string_view value) {
  for (char c : value) {
    // Doubling each quote keeps it inside a quoted field.
    if (c == '"') out += '"';
    out += c;
  }
}

bool needs_quotes(std::string_view value) {
  return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void CsvText::text(std::string_view value) {
  // For example, a"b becomes "'a""b",.
  out_ += "\"'";
  append_quoted(out_, value);
  out_ += "\",";
}

void CsvText::cell(std::string_view value) {
  if (needs_quotes(value)) {
    out_ += '"';
    append_quoted(out_, value);
    out_ += '"';
  } else {
    out_ += value;
  }
  out_ += ',';
}

void CsvText::number(long value, int width) {
  out_ += decimal(value, width);
  out_ += ',';
}

// A negative or zero n appends nothing.
void CsvText::empty(int n) { out_.append(static_cast<std::size_t>(n > 0 ? n : 0), ','); }

void CsvText::header(std::string_view line) {
  // The resources hold the line without its end; one given with it is
  // not ended twice.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  out_ += line;
  end_row();
}

void CsvText::end_row() { out_ += kRowEnd; }

std::string field_text(const char* field, std::size_t size) {
  // A field filled to its full size has no terminator, so the text stops at the first NUL or at
  // `size`.
  const void* nul = std::memchr(field, '\0', size);
  return std::string(field, nul ? static_cast<const char*>(nul) - field : size);
}

std::string decimal(long value, int width) {
  char buffer[32];
  // Right-aligned to `width`: decimal(7, 3) gives "  7".
  std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
  return buffer;
}

std::optional<std::string> word_and_bit(int number, int word_width) {
  if (number < 0) return std::nullopt;
  char buffer[32];
  // The word is in decimal, the bit a single hex digit. For example, 26 with width 2 gives word 1,
  // bit 10: " 1A".
  std::snprintf(buffer, sizeof buffer, "%*d%X", word_width, number / 16, number % 16);
  return std::string(buffer);
}

// Every conversion takes the next text. Only the '-' flag and the width matter, and missing
// arguments print as empty. For example, "%-4s|%3d" with {"ab", "7"} gives "ab  |  7".
std::string fill_format(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool left = false;
    while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr) {
      if (format[j] == '-') left = true;
      ++j;
    }
    std::size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
      // The width is capped at 64, so an overlong number in a format cannot ask for a huge
      // padding.
      width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[j] - '0'), 64);
      ++j;
    }
    // Length modifiers say nothing here: every argument is a text already.
    while (j < format.size() && std::strchr("hlLqjzt", format[j]) != nullptr) ++j;
    // A '%' with no conversion letter before the end is copied as it stands.
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    std::string_view value;
    if (next != args.end()) value = *next++;
    std::string padding(width > value.size() ? width - value.size() : 0, ' ');
    if (left) {
      out.append(value);
      out += padding;
    } else {
      out += padding;
      out.append(value);
    }
    // `i` lands on the conversion letter, and the loop's ++i steps past it.
    i = j;
  }
  return out;
}

}  // namespace csvexport
