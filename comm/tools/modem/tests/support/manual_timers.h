// Timers that run on test time: nothing fires until the test lets time
// pass, so 300 s take no time at all.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "ui/timers.h"

namespace modem_test {

class ManualTimers final : public modem::Timers {
 public:
  void start(modem::TimerClient& client, int id, std::uint32_t interval_ms) override;
  void stop(modem::TimerClient& client, int id) override;

  bool running(const modem::TimerClient& client, int id) const;
  // Lets `ms` pass, firing every timer that falls due, in time order.
  void advance(std::uint64_t ms);
  // Lets time pass to the next tick of the timer and fires it; false when
  // it does not run.
  bool tick(const modem::TimerClient& client, int id);
  std::uint64_t now() const { return now_; }

 private:
  struct Running {
    std::uint32_t interval = 0;
    std::uint64_t due = 0;
    std::uint64_t order = 0;
  };
  using Key = std::pair<const modem::TimerClient*, int>;
  std::map<Key, Running> timers_;
  std::uint64_t now_ = 0;
  std::uint64_t starts_ = 0;
};

}  // namespace modem_test
