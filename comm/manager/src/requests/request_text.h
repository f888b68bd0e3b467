// Small helpers the request paths share: the frame text of a request, the
// seconds of the settings as a wait in milliseconds, and the task's reply
// area emptied.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/sync.h"
#include "plclink/records.h"
#include "plclink/transport.h"

namespace commmanager::requests {

// What a raw request's answer is read into and stored from, on every line.
inline constexpr std::size_t kRawReplySize = 2100;

inline std::string_view frame_text(const plclink::RequestRecord& request) {
  return std::string_view(request.data, ::strnlen(request.data, sizeof request.data));
}

inline std::uint32_t seconds_to_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u, platform::kInfinite - 1));
}

// A request that ends without an answer of its own (nothing was sent, or
// nothing could be) leaves its task an empty reply area: its caller never
// reads an earlier request's answer as this one's.
inline void clear_reply(int task) { QorInterSetData(task, 0, nullptr); }

}  // namespace commmanager::requests
