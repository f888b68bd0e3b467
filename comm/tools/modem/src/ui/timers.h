// The window timers of the modem programs' models (the line monitor, the
// confirmation's 5 s, the hang-up's 1-s poll and 300-s force button): a
// model starts and stops them by id and is called back on each tick. The
// windowed programs run them on the event loop; tests let time pass by
// hand.
#pragma once

#include <cstdint>

namespace modem {

class TimerClient {
 public:
  virtual ~TimerClient() = default;
  virtual void on_timer(int id) = 0;
};

// A timer fires every `interval_ms` until it is stopped; starting a
// running timer again restarts it with the new interval.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual void start(TimerClient& client, int id, std::uint32_t interval_ms) = 0;
  virtual void stop(TimerClient& client, int id) = 0;
};

}  // namespace modem
