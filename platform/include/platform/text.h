// Text conversions. Files of the suite hold 8-bit text in the Japanese code
// page (CP932); conversion to UTF-8 happens only at the display edge.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

PLATFORM_API Result<std::string> cp932_to_utf8(std::string_view text);
PLATFORM_API Result<std::string> utf8_to_cp932(std::string_view text);
PLATFORM_API Result<std::string> iso2022jp_to_utf8(std::string_view text);
PLATFORM_API Result<std::string> utf8_to_iso2022jp(std::string_view text);

// Lenient forms for display: undecodable bytes become U+FFFD / '?'.
PLATFORM_API std::string cp932_to_utf8_lossy(std::string_view text);
PLATFORM_API std::string utf8_to_cp932_lossy(std::string_view text);

// True for a CP932 lead byte (the first byte of a two-byte character).
PLATFORM_API bool is_cp932_lead_byte(unsigned char c);

PLATFORM_API bool iequals(std::string_view a, std::string_view b);  // ASCII case only
PLATFORM_API std::string to_upper_ascii(std::string_view text);
PLATFORM_API std::string to_lower_ascii(std::string_view text);
PLATFORM_API std::string_view trim(std::string_view text);  // spaces and tabs

}  // namespace platform
