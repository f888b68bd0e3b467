// The version classes of the settings files' heads: which conversions a
// data folder still needs.
#pragma once

#include <optional>
#include <string_view>

namespace convtool {

// 0 is the current layout ("2.4" to "2.8"); 1 to 7 are older versions,
// from "0.x" up to "2.3".
inline constexpr int kClassCurrent = 0;
inline constexpr int kClassOldest = 1;
inline constexpr int kClassNewest = 7;

// The class of a head (its first bytes, compared unsigned); nullopt when
// it is newer than this converter knows. A head shorter than three bytes
// reads as padded with NUL bytes.
std::optional<int> version_class(std::string_view head);

}  // namespace convtool
