/*
 * Computes a one-byte XOR check code over a frame's text and writes it as two uppercase hex
 * digits. It also reads two hex digits back, in either case, and frames outgoing text as the text,
 * then its code, then the continue mark if the text ended in one, then a carriage return.
 */
#include "plcsim/check_code.h"

#include <cstdio>

#include "plcsim/protocol_codes.h"

namespace plcsim {

std::uint8_t check_code(std::string_view covered) {
  std::uint8_t code = 0;
  // XOR of every byte, so empty text gives 0 and "AB" gives 0x41 ^ 0x42 = 0x03.
  for (char c : covered) code ^= static_cast<std::uint8_t>(c);
  return code;
}

std::string format_check_code(std::uint8_t code) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(code));
  return digits;
}

namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> parse_check_code(std::string_view digits) {
  if (digits.size() != 2) return std::nullopt;
  auto high = hex_digit(digits[0]);
  auto low = hex_digit(digits[1]);
  if (!high || !low) return std::nullopt;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

bool check_code_matches(std::string_view covered, std::string_view digits) {
  // The kNoCheckCode digits pass for any text without a code being computed.
  if (digits == kNoCheckCode) return true;
  auto code = parse_check_code(digits);
  return code && *code == check_code(covered);
}

std::string add_check_code(std::string_view text) {
  // A trailing continue mark is kept out of the covered text and put back after the code, so the
  // code covers only what precedes the mark.
  bool continued = !text.empty() && text.back() == kContinueMark;
  std::string_view covered = continued ? text.substr(0, text.size() - 1) : text;
  std::string framed(covered);
  framed += format_check_code(check_code(covered));
  if (continued) framed += kContinueMark;
  framed += kCr;
  return framed;
}

}  // namespace plcsim
