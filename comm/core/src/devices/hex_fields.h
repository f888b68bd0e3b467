// Hexadecimal fields of PLC text protocol frames: a byte is two
// characters; a 16-bit word four, low byte first ("3412" is 0x1234) unless
// a command sends the high byte first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plclink {

// 0-9, A-F, a-f; nullopt for any other character.
std::optional<int> hex_digit(char c);

// The value of the leading hexadecimal digits of `text` (0 when there are
// none); stops at the first other character. Wraps beyond 32 bits.
std::uint32_t leading_hex(std::string_view text);

// Four characters, low byte first, each byte read from its leading
// hexadecimal digits (a short text reads its missing characters as none).
std::uint16_t low_first_word(std::string_view text);
// Four characters read as one number, high byte first.
std::uint16_t high_first_word(std::string_view text);
// Exactly four hexadecimal digits, low byte first; nullopt otherwise.
std::optional<std::uint16_t> strict_low_first_word(std::string_view text);

// Reply fields at fixed positions, read strictly: the `width` characters of
// `text` at `at` must lie inside it and all be digits of the field's base
// (hexadecimal, or decimal), else nullopt. Widths up to 8 (hexadecimal)
// and 9 (decimal).
std::optional<std::uint32_t> hex_field(std::string_view text, std::size_t at, std::size_t width);
std::optional<std::uint32_t> decimal_field(std::string_view text, std::size_t at,
                                           std::size_t width);
// Four hexadecimal characters at `at`, low byte first, read strictly.
std::optional<std::uint16_t> low_first_word_field(std::string_view text, std::size_t at);

// "%02X%02X" of the low byte, then the high byte, and a NUL (5 bytes).
void write_low_first_word(std::uint16_t value, char* out);

// Up to two characters as a byte, never refusing a character: one below
// "A" counts as a digit, one below "a" as an upper-case letter, any other
// as a lower-case letter.
std::uint8_t loose_hex_byte(std::string_view text);

}  // namespace plclink
