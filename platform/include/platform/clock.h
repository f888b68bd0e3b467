// Millisecond tick count and local time.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the tick
// count the suite's timers compare with unsigned subtraction.
PLATFORM_API std::uint32_t tick_count();

// Milliseconds elapsed from `since` to now, correct across the wrap.
inline std::uint32_t ticks_since(std::uint32_t since) { return tick_count() - since; }

struct LocalTime {
  int year = 0;         // e.g. 2026
  int month = 0;        // 1..12
  int day = 0;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 0;  // 0 = Sunday
};

PLATFORM_API LocalTime local_time();

PLATFORM_API void sleep_ms(std::uint32_t ms);

}  // namespace platform
