/*
 * Turns a destination's line settings into the fixed-column properties text and back, and moves
 * title and number between fixed NUL-padded fields and strings. format_properties fills a printf
 * format from the baud table, with data bits as 8 minus the code, stop bits as the code plus 1,
 * and the parity letter. read_properties_text reads the same columns back by position, so it
 * relies on the six-wide baud field of properties_text. store_field cuts text only at a character
 * boundary, using the CP932 lead-byte test.
 */
#include "book/properties_text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace modem {
namespace {

constexpr std::array<std::string_view, kBaudCount> kBaudTexts = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Positions in "  9600-8-1-N".
constexpr std::size_t kBaudWidth = 6;
// These columns fit only the six-wide form that properties_text writes, not the printed form.
constexpr std::size_t kDataBitsAt = 7;
constexpr std::size_t kStopBitsAt = 9;
constexpr std::size_t kParityAt = 11;
constexpr std::array<char, 3> kParityLetters = {'N', 'O', 'E'};

char parity_letter(int parity) {
  return parity >= 0 && parity < static_cast<int>(kParityLetters.size())
             ? kParityLetters[static_cast<std::size_t>(parity)]
             : kParityLetters[0];
}

int digit_at(std::string_view text, std::size_t at) {
  // A position past the end, or a character that is not a digit, counts as 0.
  return at < text.size() && text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : 0;
}

std::string format_properties(const DestinationEntry& entry, const char* format) {
  char text[64];
  const std::string baud(baud_text(entry.baud_index));
  // Baud index 3, data code 1, stop code 0 and parity 2 give "  9600-7-1-E".
  std::snprintf(text, sizeof text, format, baud.c_str(), 8 - entry.data_length_code,
                entry.stop_bit_code + 1, std::string(1, parity_letter(entry.parity)).c_str());
  return text;
}

}  // namespace

std::string_view baud_text(int baud_index) {
  return baud_index >= 0 && baud_index < kBaudCount ? kBaudTexts[static_cast<std::size_t>(baud_index)]
                                                    : kBaudTexts[0];
}

std::string properties_text(const DestinationEntry& entry) {
  return format_properties(entry, "%6s-%d-%d-%s");
}

std::string printed_properties_text(const DestinationEntry& entry) {
  return format_properties(entry, "%s-%d-%d-%s");
}

void read_properties_text(std::string_view text, DestinationEntry& entry) {
  if (text.empty()) {
    entry.baud_index = kDefaultBaudIndex;
    entry.data_length_code = 0;
    entry.stop_bit_code = 0;
    entry.parity = 0;
    return;
  }
  // The first six characters as a number: blanks, then digits.
  const std::string_view field = platform::trim(text.substr(0, kBaudWidth));
  long baud = 0;
  // A field that does not start with digits leaves baud at 0, which matches no listed rate.
  std::from_chars(field.data(), field.data() + field.size(), baud);
  entry.baud_index = 0;
  // The search starts at 1, so 1200 and any unlisted rate both leave index 0.
  for (std::size_t i = 1; i < kBaudTexts.size(); ++i) {
    long listed = 0;
    std::from_chars(kBaudTexts[i].data(), kBaudTexts[i].data() + kBaudTexts[i].size(), listed);
    if (baud == listed) entry.baud_index = static_cast<std::int16_t>(i);
  }
  // "  9600-7-2-O" reads back as data code 1, stop code 1 and parity 1.
  entry.data_length_code = static_cast<std::int16_t>(8 - digit_at(text, kDataBitsAt));
  entry.stop_bit_code = static_cast<std::int16_t>(digit_at(text, kStopBitsAt) - 1);
  const char parity = kParityAt < text.size() ? text[kParityAt] : '\0';
  entry.parity = parity == 'E' ? 2 : parity == 'O' ? 1 : 0;
}

void store_field(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::size_t length = 0;
  while (length < text.size()) {
    const std::size_t step =
        platform::is_cp932_lead_byte(static_cast<unsigned char>(text[length])) ? 2 : 1;
    // The loop stops before a character that would leave no room for the NUL: with size 42 at most
    // 41 bytes are kept, and a two-byte character starting at byte 40 is dropped whole. An
    // embedded NUL also ends the text.
    if (length + step > size - 1 || text[length] == '\0') break;
    length += step;
  }
  // A lone lead byte at the end can carry length one past the text, so the copy is clipped to the
  // text's size.
  std::memcpy(field, text.data(), std::min(length, text.size()));
}

std::string field_text(const char* field, std::size_t size) {
  // strnlen stops at the field size, so a field with no NUL yields all its bytes.
  return std::string(field, ::strnlen(field, size));
}

DestinationRow row_of(const DestinationEntry& entry) {
  return {field_text(entry.title, sizeof entry.title), field_text(entry.number, sizeof entry.number),
          properties_text(entry)};
}

DestinationEntry entry_of(const DestinationRow& row) {
  DestinationEntry entry{};
  store_field(entry.title, sizeof entry.title, row.title);
  store_field(entry.number, sizeof entry.number, row.number);
  read_properties_text(row.properties, entry);
  return entry;
}

}  // namespace modem
