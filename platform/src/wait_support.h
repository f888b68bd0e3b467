// Time-outs and futex waits shared by the event, semaphore and mutex.
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::detail {

// The end of a wait of `timeout_ms` (kInfinite: none), on the monotonic clock
// so that setting the wall clock never stretches or cuts a wait.
class Deadline {
 public:
  explicit Deadline(std::uint32_t timeout_ms);

  bool infinite() const { return infinite_; }
  bool expired() const;
  // Time left, never negative.
  timespec remaining() const;
  // The deadline itself, for calls that take an absolute CLOCK_MONOTONIC time.
  timespec absolute() const;

 private:
  bool infinite_;
  std::chrono::steady_clock::time_point end_;
};

enum class FutexWait { woken, timed_out, failed };

// Sleeps while `*word` still holds `expected`, at most until `deadline`.
// Wake-ups may be spurious: callers re-check their condition and loop. The
// futex is not private, so waiters in other processes that map the same
// page are woken too.
FutexWait futex_wait(std::uint32_t& word, std::uint32_t expected, const Deadline& deadline);
void futex_wake_all(std::uint32_t& word);

using AtomicWord = std::atomic_ref<std::uint32_t>;
static_assert(AtomicWord::is_always_lock_free);

}  // namespace platform::detail
