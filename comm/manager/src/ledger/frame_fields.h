// Where the fields of a PLC text frame and of its reply stand, and the
// commands the ledger knows by name.
#pragma once

#include <cstddef>
#include <string_view>

namespace commmanager::frame_fields {

inline constexpr std::size_t kStationAt = 1;
inline constexpr std::size_t kStationSize = 2;
inline constexpr std::size_t kMarkAt = 3;  // "#" in a command frame, "$" or "!" in a reply
inline constexpr std::size_t kEchoSize = 2;
inline constexpr std::size_t kCheckCodeSize = 2;
inline constexpr std::string_view kStationOnLine = "EE";
inline constexpr std::string_view kLinkUnit = "AA";

// A word read: "RD", the area's letters, the first and the last word in
// five digits each.
inline constexpr std::string_view kWordRead = "RD";
inline constexpr std::size_t kWordReadDigits = 5;
inline constexpr int kWordChars = 4;
inline constexpr std::string_view kStatusRead = "RT";
inline constexpr std::string_view kRepeatRequest = "RQ";

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace commmanager::frame_fields
