// The running marker: a small named mapping whose existence says that its
// creator runs. The platform's mappings disappear with their last holder,
// so a marker never outlives a crashed program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace commonlib {

inline constexpr std::size_t kMarkerSize = 10;
inline constexpr std::int32_t kMarkerExists = -1;
inline constexpr std::int16_t kMarkerTestMode = 1;
inline constexpr const char* kMainProgramMarker = "TAVRO";

// -1 when the marker exists or cannot be made; in test mode 0 (nothing stays
// behind); otherwise the handle of the marker now held by this process.
std::int32_t create_marker(std::int16_t mode, std::string_view name);
bool close_marker(std::int32_t handle);

}  // namespace commonlib
