/*
 * Keeps test timers in a map keyed by client and id, on a clock that moves only when the test
 * calls advance or tick. start stores a due time of now plus the interval. advance fires the
 * earliest due timer repeatedly, ties going to the earlier start, until none falls within the
 * window. tick advances exactly to one timer's next due time.
 */
#include "manual_timers.h"

#include <optional>

namespace modem_test {

void ManualTimers::start(modem::TimerClient& client, int id, std::uint32_t interval_ms) {
  // Starting a running key again replaces its entry. starts_ gives each start a rank that breaks
  // ties between equal due times.
  timers_[{&client, id}] = Running{interval_ms, now_ + interval_ms, starts_++};
}

void ManualTimers::stop(modem::TimerClient& client, int id) { timers_.erase({&client, id}); }

bool ManualTimers::running(const modem::TimerClient& client, int id) const {
  return timers_.count({&client, id}) != 0;
}

void ManualTimers::advance(std::uint64_t ms) {
  const std::uint64_t until = now_ + ms;
  // The map is scanned again after every firing, because on_timer may have added, removed or
  // rescheduled timers.
  for (;;) {
    std::optional<Key> next;
    for (const auto& [key, timer] : timers_) {
      if (timer.due > until) continue;
      if (!next || timer.due < timers_[*next].due ||
          (timer.due == timers_[*next].due && timer.order < timers_[*next].order)) {
        next = key;
      }
    }
    if (!next) break;
    Running& timer = timers_[*next];
    now_ = timer.due;
    // The timer is rescheduled before the call, so a restart made inside on_timer overwrites this
    // new due time.
    timer.due += timer.interval;
    // The client may stop or restart its timers, or end, while it runs.
    const_cast<modem::TimerClient*>(next->first)->on_timer(next->second);
  }
  now_ = until;
}

bool ManualTimers::tick(const modem::TimerClient& client, int id) {
  const auto it = timers_.find({&client, id});
  if (it == timers_.end()) return false;
  const std::uint64_t due = it->second.due;
  // A due time that has already passed gives advance(0), which still fires the timer.
  advance(due > now_ ? due - now_ : 0);
  return true;
}

}  // namespace modem_test
