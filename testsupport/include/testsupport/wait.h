// Waiting in tests for something another process does.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace testsupport {

// Polls `condition` until it holds (true) or `timeout_ms` passes (false).
template <typename Condition>
bool eventually(Condition condition, std::uint32_t timeout_ms = 5000) {
  const std::uint32_t start = platform::tick_count();
  for (;;) {
    if (condition()) return true;
    if (platform::ticks_since(start) >= timeout_ms) return false;
    platform::sleep_ms(5);
  }
}

}  // namespace testsupport
