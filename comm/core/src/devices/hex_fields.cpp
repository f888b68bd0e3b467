/*
 * Reads the hexadecimal and decimal fields of text frames in two ways. The strict readers return
 * nullopt for a field that runs outside the text or holds a wrong character. The loose readers
 * never fail and take whatever leading digits they find. Words are built from two-character bytes,
 * low byte first, and write_low_first_word produces the same layout that low_first_word reads.
 */
#include "devices/hex_fields.h"

#include <cstdio>

namespace plclink {
namespace {

constexpr std::size_t kByteChars = 2;
constexpr std::size_t kWordChars = 4;

}  // namespace

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

std::optional<std::uint32_t> hex_field(std::string_view text, std::size_t at, std::size_t width) {
  constexpr std::size_t kMostHexDigits = 8;
  // At most eight hexadecimal digits, so the value fits 32 bits. `at` is tested before
  // `text.size() - at` is taken, so the subtraction cannot wrap: with size 10 and at 12 the field
  // is refused.
  if (width == 0 || width > kMostHexDigits || at > text.size() || text.size() - at < width) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : text.substr(at, width)) {
    const auto digit = hex_digit(c);
    if (!digit) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(*digit);
  }
  return value;
}

std::optional<std::uint32_t> decimal_field(std::string_view text, std::size_t at,
                                           std::size_t width) {
  // Nine digits reach at most 999999999, which fits 32 bits.
  constexpr std::size_t kMostDecimalDigits = 9;
  if (width == 0 || width > kMostDecimalDigits || at > text.size() || text.size() - at < width) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : text.substr(at, width)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

std::optional<std::uint16_t> low_first_word_field(std::string_view text, std::size_t at) {
  const auto low = hex_field(text, at, kByteChars);
  const auto high = hex_field(text, at + kByteChars, kByteChars);
  if (!low || !high) return std::nullopt;
  // "3412" at 0 gives high 0x12 and low 0x34, so 0x1234.
  return static_cast<std::uint16_t>(*high << 8 | *low);
}

std::uint32_t leading_hex(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    const auto digit = hex_digit(c);
    if (!digit) break;
    value = value * 16 + static_cast<std::uint32_t>(*digit);
  }
  return value;
}

std::uint16_t low_first_word(std::string_view text) {
  text = text.substr(0, kWordChars);
  const std::uint32_t low = leading_hex(text.substr(0, kByteChars));
  // A short text reads missing characters as none: "34" gives 0x0034, and "341" gives high 0x1, so
  // 0x0134.
  const std::uint32_t high = text.size() > kByteChars ? leading_hex(text.substr(kByteChars)) : 0;
  return static_cast<std::uint16_t>(low | high << 8);
}

std::uint16_t high_first_word(std::string_view text) {
  return static_cast<std::uint16_t>(leading_hex(text.substr(0, kWordChars)));
}

std::optional<std::uint16_t> strict_low_first_word(std::string_view text) {
  if (text.size() != kWordChars) return std::nullopt;
  for (char c : text) {
    if (!hex_digit(c)) return std::nullopt;
  }
  return low_first_word(text);
}

void write_low_first_word(std::uint16_t value, char* out) {
  // A size of five allows exactly four characters and the NUL.
  std::snprintf(out, kWordChars + 1, "%02X%02X", value & 0xFFu, value >> 8);
}

std::uint8_t loose_hex_byte(std::string_view text) {
  unsigned value = 0;
  for (char c : text.substr(0, kByteChars)) {
    int digit = 0;
    // No character is refused: "1G" counts "G" as 16 and gives 1*16+16 = 0x20.
    if (c < 'A') {
      digit = c - '0';
    } else if (c < 'a') {
      digit = c - 'A' + 10;
    } else {
      digit = c - 'a' + 10;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace plclink
