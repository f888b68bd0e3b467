/*
 * Turns millisecond time-outs into steady-clock deadlines and sleeps on a 32-bit word with the
 * Linux futex system call. A caller makes one Deadline when its wait starts. futex_wait asks that
 * Deadline for the time left on each call, so a caller that loops over spurious wake-ups keeps one
 * fixed end instead of restarting its time-out. futex_wake_all wakes every waiter on the same
 * word.
 */
#include "wait_support.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/sync.h"

namespace platform::detail {
namespace {

timespec to_timespec(std::chrono::nanoseconds ns) {
  // Clamps a deadline that has already passed to zero; otherwise -5 ms would give tv_sec 0 and
  // tv_nsec -5000000, which the kernel rejects.
  if (ns.count() < 0) ns = std::chrono::nanoseconds(0);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
  return ts;
}

}  // namespace

Deadline::Deadline(std::uint32_t timeout_ms)
    : infinite_(timeout_ms == kInfinite),
      end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite_ ? 0 : timeout_ms)) {}

bool Deadline::expired() const { return !infinite_ && std::chrono::steady_clock::now() >= end_; }

timespec Deadline::remaining() const { return to_timespec(end_ - std::chrono::steady_clock::now()); }

timespec Deadline::absolute() const {
  // steady_clock is CLOCK_MONOTONIC on Linux.
  return to_timespec(end_.time_since_epoch());
}

FutexWait futex_wait(std::uint32_t& word, std::uint32_t expected, const Deadline& deadline) {
  timespec left{};
  timespec* timeout = nullptr;
  if (!deadline.infinite()) {
    left = deadline.remaining();
    // A deadline that has already run out is reported here without entering the system call.
    if (left.tv_sec == 0 && left.tv_nsec == 0) return FutexWait::timed_out;
    timeout = &left;
  }
  if (::syscall(SYS_futex, &word, FUTEX_WAIT, expected, timeout, nullptr, 0) == 0) {
    return FutexWait::woken;
  }
  switch (errno) {
    case EAGAIN:  // the word changed before we slept
    // An interrupting signal counts as a wake-up: the caller re-checks its condition, and its
    // fixed Deadline still bounds the total wait.
    case EINTR:
      return FutexWait::woken;
    case ETIMEDOUT:
      return FutexWait::timed_out;
    default:
      return FutexWait::failed;
  }
}

void futex_wake_all(std::uint32_t& word) {
  ::syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace platform::detail
