/*
 * Computes a check code as the XOR of all bytes of a text, and frames the text with that code as
 * two uppercase hex digits followed by a carriage return.
 */
#include "plclink/check_code.h"

namespace plclink {

PLCLINK_CXX_API std::uint8_t text_check_code(std::string_view covered) {
  std::uint8_t code = 0;
  for (const char c : covered) code ^= static_cast<std::uint8_t>(c);
  return code;
}

PLCLINK_CXX_API std::string with_check_code(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::uint8_t code = text_check_code(text);
  std::string framed;
  framed.reserve(text.size() + 3);
  framed.append(text);
  // The high nibble comes first: code 0x5A appends '5' and then 'A'.
  framed += kDigits[code >> 4];
  framed += kDigits[code & 0xF];
  framed += kFrameCarriageReturn;
  return framed;
}

}  // namespace plclink
