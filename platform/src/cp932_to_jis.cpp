// CP932 text as ISO-2022-JP, byte by byte, for the mail the suite sends.
//
// A two-byte character becomes its JIS code. The code page's own additions
// keep the places that CP932 mail readers take back: the special-symbol row
// (0x8740 to 0x879C) as row 13, the selected extension rows (0xED40 to
// 0xEEFC) as rows 89 to 92, and the extension block (0xFA40 to 0xFC4B) as the
// selected-extension character (or the row 13 or standard character) that is
// the same character.
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::string_view kToJis = "\x1b$B";
constexpr std::string_view kToAscii = "\x1b(B";

using Code = unsigned;  // lead byte << 8 | trail byte

// Position of a trail byte among the 188 that follow one lead byte.
unsigned trail_index(unsigned trail) { return trail < 0x7F ? trail - 0x40 : trail - 0x41; }

unsigned trail_at(unsigned index) { return index < 0x3F ? index + 0x40 : index + 0x41; }

// Position of a code counted from `first` along the trail bytes of
// consecutive lead bytes.
unsigned ordinal(Code code, Code first) {
  return ((code >> 8) - (first >> 8)) * 188 + trail_index(code & 0xFF) - trail_index(first & 0xFF);
}

Code code_at(Code first, unsigned n) {
  const unsigned index = trail_index(first & 0xFF) + n;
  return (((first >> 8) + index / 188) << 8) | trail_at(index % 188);
}

// The same character outside the extension block (0xFA40 to 0xFC4B).
Code without_extension_block(Code code) {
  if (code < 0xFA40 || code > 0xFC4B) return code;
  if (code <= 0xFA49) return 0xEEEF + (code - 0xFA40);  // small roman numerals
  if (code <= 0xFA53) return 0x8754 + (code - 0xFA4A);  // roman numerals
  switch (code) {
    case 0xFA54: return 0x81CA;  // not sign
    case 0xFA55: return 0xEEFA;  // broken bar
    case 0xFA56: return 0xEEFB;  // apostrophe
    case 0xFA57: return 0xEEFC;  // quotation mark
    case 0xFA58: return 0x878A;  // parenthesised "stock company"
    case 0xFA59: return 0x8782;  // numero
    case 0xFA5A: return 0x8784;  // telephone sign
    case 0xFA5B: return 0x81E6;  // because
    default: break;
  }
  // The kanji: the selected extension rows hold the same 360 in the same order.
  return code_at(0xED40, ordinal(code, 0xFA5C));
}

// JIS row and cell bytes (0x21 to 0x7E each) of a two-byte code; 0 when the
// code lies beyond row 94 (the user-defined area).
unsigned jis_code(Code code) {
  unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  if (lead >= 0xE0) lead -= 0x40;
  unsigned row = (lead - 0x81) * 2 + 0x21;
  unsigned cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  if (row > 0x7E) return 0;
  return row << 8 | cell;
}

Error refused(std::size_t offset, const std::string& why) {
  return make_error("the character at byte " + std::to_string(offset) + " " + why);
}

}  // namespace

Result<std::string> cp932_to_iso2022jp(std::string_view text) {
  // Undefined codes and cut-off characters are found by the code page's
  // own table; what passes is well-formed CP932.
  if (auto checked = cp932_to_utf8(text); !checked) return checked.error();
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 6);
  bool in_jis = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!is_cp932_lead_byte(c) || i + 1 == text.size()) {
      // ESC, SO and SI would shift the reader into another character set.
      if (c == kEsc || c == 0x0E || c == 0x0F) return refused(i, "is a shift code");
      if (in_jis) out += kToAscii;
      in_jis = false;
      out += static_cast<char>(c);
      continue;
    }
    const Code code = c << 8 | static_cast<unsigned char>(text[i + 1]);
    const unsigned jis = jis_code(without_extension_block(code));
    if (jis == 0) return refused(i, "is a user-defined character without a JIS code");
    if (!in_jis) out += kToJis;
    in_jis = true;
    out += static_cast<char>(jis >> 8);
    out += static_cast<char>(jis & 0xFF);
    ++i;
  }
  if (in_jis) out += kToAscii;
  return out;
}

Result<std::string> utf8_to_iso2022jp(std::string_view text) {
  auto cp932 = utf8_to_cp932(text);
  if (!cp932) return cp932.error();
  return cp932_to_iso2022jp(*cp932);
}

}  // namespace platform
