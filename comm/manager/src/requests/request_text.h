// Small helpers the request paths share: the frame text of a request and
// the seconds of the settings as a wait in milliseconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/sync.h"
#include "plclink/records.h"

namespace commmanager::requests {

inline std::string_view frame_text(const plclink::RequestRecord& request) {
  return std::string_view(request.data, ::strnlen(request.data, sizeof request.data));
}

inline std::uint32_t seconds_to_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u, platform::kInfinite - 1));
}

}  // namespace commmanager::requests
