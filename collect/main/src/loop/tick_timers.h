// The eleven tick timers of the main loop. A timer expires when more than
// its period has passed since it last expired; the elapsed time is the
// unsigned difference of two tick counts, so it is right across the wrap
// of the 32-bit count (the polling threads compare their ticks alike).
#pragma once

#include <array>
#include <cstdint>

namespace tavro {

struct TickTimer {
  std::uint32_t period = 0;  // ms
  std::uint32_t last = 0;
  std::int32_t expired = 0;
};

inline constexpr int kTickTimers = 11;
using TickTimerTable = std::array<TickTimer, kTickTimers>;

namespace timer {
inline constexpr int kCollect = 0;
inline constexpr int kLinkArea = 1;
inline constexpr int kFiles = 2;
inline constexpr int kMacros = 3;
inline constexpr int kReconnect = 4;
inline constexpr int kEvents = 5;
inline constexpr int kLinkKick = 6;
inline constexpr int kAppStart = 7;
inline constexpr int kEthernet = 8;
inline constexpr int kMail = 9;
inline constexpr int kSpare = 10;
inline constexpr std::uint32_t kFixedPeriod = 500;
}  // namespace timer

inline std::uint32_t ticks_between(std::uint32_t from, std::uint32_t to) { return to - from; }

// One timer of `period` ms whose last expiry was at `last`: true, and
// `last` moved on, when more than the period has passed.
inline bool take_expiry(std::uint32_t& last, std::uint32_t now, std::uint32_t period) {
  if (ticks_between(last, now) <= period) return false;
  last = now;
  return true;
}

inline void update_tick_timers(TickTimerTable& table, std::uint32_t now) {
  for (TickTimer& t : table) {
    if (ticks_between(t.last, now) > t.period) {
      t.expired = 1;
      t.last = now;
    }
  }
}

}  // namespace tavro
