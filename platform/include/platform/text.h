// Text conversions. Files of the suite hold 8-bit text in the Japanese code
// page (CP932); conversion to UTF-8 happens only at the display edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

Result<std::string> cp932_to_utf8(std::string_view text);
Result<std::string> utf8_to_cp932(std::string_view text);
Result<std::string> iso2022jp_to_utf8(std::string_view text);
Result<std::string> utf8_to_iso2022jp(std::string_view text);

// Lenient forms for display: undecodable bytes become U+FFFD / '?'.
std::string cp932_to_utf8_lossy(std::string_view text);
std::string utf8_to_cp932_lossy(std::string_view text);

// True for a CP932 lead byte (the first byte of a two-byte character).
bool is_cp932_lead_byte(unsigned char c);
// The longest start of `text` of at most `max_bytes` bytes that ends on a
// character boundary (a lead byte is never kept without its second byte).
std::string_view cut_cp932(std::string_view text, std::size_t max_bytes);

bool iequals(std::string_view a, std::string_view b);  // ASCII case only
std::string to_upper_ascii(std::string_view text);
std::string to_lower_ascii(std::string_view text);
std::string_view trim(std::string_view text);          // spaces and tabs

}  // namespace platform
