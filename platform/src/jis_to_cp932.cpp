// ISO-2022-JP text as mail brings it, read into CP932: the inverse of the
// mail form cp932_to_jis.cpp writes, and what other mail programs send.
//
// JIS X 0208 stretches (ESC $ B, and ESC $ @ of older programs) become
// two-byte codes by the code page's own arithmetic, so the special-symbol
// row 13 and the selected extension rows 89 to 92 come back as the codes
// they were written from. ESC ( B and ESC ( J switch back to single bytes,
// ESC ( I to half-width katakana given as 7-bit bytes.
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::string_view kGeta = "\x81\xac";  // the mark of a character without a form

enum class Mode { ascii, jis, katakana, other_two_byte };

// Whether CP932 defines the two-byte code, by the converter's own table.
bool defined_code(unsigned lead, unsigned trail) {
  static std::vector<bool> defined;
  static std::once_flag once;
  std::call_once(once, [] {
    defined.assign(0x10000, false);
    for (unsigned l = 0x81; l <= 0xFC; ++l) {
      if (!is_cp932_lead_byte(static_cast<unsigned char>(l))) continue;
      for (unsigned t = 0x40; t <= 0xFC; ++t) {
        if (t == 0x7F) continue;
        const char code[2] = {static_cast<char>(l), static_cast<char>(t)};
        defined[l << 8 | t] = cp932_to_utf8(std::string_view(code, 2)).ok();
      }
    }
  });
  return defined[(lead & 0xFF) << 8 | (trail & 0xFF)];
}

// The CP932 code of a JIS row and cell byte (0x21 to 0x7E each).
unsigned cp932_code(unsigned row, unsigned cell) {
  unsigned lead = ((row - 0x21) >> 1) + 0x81;
  if (lead > 0x9F) lead += 0x40;
  unsigned trail;
  if ((row & 1) != 0) {
    trail = cell + 0x1F;
    if (trail >= 0x7F) ++trail;
  } else {
    trail = cell + 0x7E;
  }
  return lead << 8 | trail;
}

bool jis_byte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// Reads `text`; with `lossy` every fault gives 〓 (or drops an unknown
// escape), otherwise the first one is the error.
Result<std::string> read_jis(std::string_view text, bool lossy) {
  std::string out;
  out.reserve(text.size());
  Mode mode = Mode::ascii;
  auto fault = [&](std::size_t at, const std::string& why) -> Result<std::string> {
    return make_error("the ISO-2022-JP text at byte " + std::to_string(at) + " " + why);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == kEsc) {
      const std::string_view rest = text.substr(i + 1);
      if (rest.starts_with("$B") || rest.starts_with("$@")) {
        mode = Mode::jis;
        i += 2;
      } else if (rest.starts_with("(B") || rest.starts_with("(J")) {
        mode = Mode::ascii;
        i += 2;
      } else if (rest.starts_with("(I")) {
        mode = Mode::katakana;
        i += 2;
      } else if (!lossy) {
        return fault(i, "is an escape this reader does not know");
      } else if (rest.starts_with("$(") && rest.size() >= 3) {
        mode = Mode::other_two_byte;  // another two-byte set: each character becomes the mark
        i += 3;
      } else if (rest.starts_with("$") && rest.size() >= 2) {
        mode = Mode::other_two_byte;
        i += 2;
      } else if (rest.starts_with("(") && rest.size() >= 2) {
        mode = Mode::ascii;
        i += 2;
      }
      continue;
    }
    // A line of mail ends in ASCII: a stretch left open ends with it.
    if (c == '\r' || c == '\n') mode = Mode::ascii;
    // Controls and blanks stand for themselves in every set.
    if (c < 0x21 || (mode == Mode::ascii && c < 0x80)) {
      out += static_cast<char>(c);
      continue;
    }
    switch (mode) {
      case Mode::ascii: {
        // 8-bit bytes outside a stretch: CP932 as some programs send it.
        if (c >= 0xA1 && c <= 0xDF) {
          out += static_cast<char>(c);
        } else if (is_cp932_lead_byte(c) && i + 1 < text.size() && defined_code(c, static_cast<unsigned char>(text[i + 1]))) {
          out += text.substr(i, 2);
          ++i;
        } else if (lossy) {
          out += kGeta;
        } else {
          return fault(i, "is not a character");
        }
        break;
      }
      case Mode::katakana:
        if (c <= 0x5F) {
          out += static_cast<char>(c + 0x80);
        } else if (c >= 0xA1 && c <= 0xDF) {
          out += static_cast<char>(c);
        } else if (lossy) {
          out += kGeta;
        } else {
          return fault(i, "is not a half-width katakana");
        }
        break;
      case Mode::jis:
      case Mode::other_two_byte: {
        const bool pair = i + 1 < text.size() && jis_byte(c) && jis_byte(static_cast<unsigned char>(text[i + 1]));
        if (!pair) {
          if (!lossy) return fault(i, "is not a whole two-byte character");
          out += kGeta;
          break;
        }
        const unsigned code = cp932_code(c, static_cast<unsigned char>(text[i + 1]));
        ++i;
        if (mode == Mode::jis && defined_code(code >> 8, code & 0xFF)) {
          out += static_cast<char>(code >> 8);
          out += static_cast<char>(code & 0xFF);
        } else if (lossy) {
          out += kGeta;
        } else {
          return fault(i - 1, "has no CP932 character");
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace

Result<std::string> iso2022jp_to_cp932(std::string_view text) { return read_jis(text, false); }

std::string iso2022jp_to_cp932_lossy(std::string_view text) {
  auto read = read_jis(text, true);
  return read ? std::move(*read) : std::string();
}

Result<std::string> iso2022jp_to_utf8(std::string_view text) {
  auto cp932 = iso2022jp_to_cp932(text);
  if (!cp932) return cp932.error();
  return cp932_to_utf8(*cp932);
}

}  // namespace platform
