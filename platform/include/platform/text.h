// Text conversions. Files of the suite hold 8-bit text in the Japanese code
// page (CP932); conversion to UTF-8 happens only at the display edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

PLATFORM_API Result<std::string> cp932_to_utf8(std::string_view text);
PLATFORM_API Result<std::string> utf8_to_cp932(std::string_view text);
// ISO-2022-JP text read through iso2022jp_to_cp932.
PLATFORM_API Result<std::string> iso2022jp_to_utf8(std::string_view text);

// CP932 text as mail sends it in ISO-2022-JP: each run of two-byte
// characters goes out as their JIS codes between ESC $ B and ESC ( B; the
// special-symbol row stays row 13 and the extension block goes out as the
// selected extension rows 89 to 92 (where CP932 mail readers take them back).
// Single-byte characters, half-width katakana included, are copied as they
// are. Fails on bytes that are not CP932, on user-defined characters (they
// have no JIS code) and on ESC, SO and SI, which would shift the reader.
PLATFORM_API Result<std::string> cp932_to_iso2022jp(std::string_view text);
// The same for UTF-8 text: every character that CP932 holds.
PLATFORM_API Result<std::string> utf8_to_iso2022jp(std::string_view text);
// ISO-2022-JP text as mail brings it, in CP932: the inverse of
// cp932_to_iso2022jp (rows 13 and 89 to 92 go back to their CP932 codes).
// ESC $ B and ESC $ @ begin two-byte stretches, ESC ( B and ESC ( J single
// bytes, ESC ( I half-width katakana as 7-bit bytes; a stretch left open
// ends with its line (CR or LF). 8-bit bytes outside a stretch are taken as CP932. Fails on
// another escape, a stretch cut within a character, a byte that is no JIS
// code within one, and a code CP932 has no character for.
PLATFORM_API Result<std::string> iso2022jp_to_cp932(std::string_view text);
// The same, never failing: what has no CP932 form becomes the geta mark
// (0x81AC) and an escape of another set is dropped (its two-byte
// characters each become the mark).
PLATFORM_API std::string iso2022jp_to_cp932_lossy(std::string_view text);

// Lenient forms for display: undecodable bytes become U+FFFD / '?'.
PLATFORM_API std::string cp932_to_utf8_lossy(std::string_view text);
PLATFORM_API std::string utf8_to_cp932_lossy(std::string_view text);

// True for a CP932 lead byte (the first byte of a two-byte character).
PLATFORM_API bool is_cp932_lead_byte(unsigned char c);
// The longest start of `text` of at most `max_bytes` bytes that ends on a
// character boundary (a lead byte is never kept without its second byte).
PLATFORM_API std::string_view cut_cp932(std::string_view text, std::size_t max_bytes);

PLATFORM_API bool iequals(std::string_view a, std::string_view b);  // ASCII case only
PLATFORM_API std::string to_upper_ascii(std::string_view text);
PLATFORM_API std::string to_lower_ascii(std::string_view text);
// The same for CP932 text: two-byte characters are kept as they are (their
// second byte may fall in the range of the ASCII letters).
PLATFORM_API bool iequals_cp932(std::string_view a, std::string_view b);
PLATFORM_API std::string to_lower_ascii_cp932(std::string_view text);
PLATFORM_API std::string_view trim(std::string_view text);  // spaces and tabs

}  // namespace platform
