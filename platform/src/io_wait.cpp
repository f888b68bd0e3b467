/*
 * Polls one descriptor against a single deadline, working out the wait left after each EINTR so
 * that signals never stretch the total time-out.
 */
#include "io_wait.h"

#include <cerrno>
#include <chrono>
#include <climits>

namespace platform::io {

int wait_for(int fd, short events, std::uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Rounding up keeps a 0.4 ms remainder from becoming a zero-time poll, and the clamp fits
    // poll's int argument.
    const int ms = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, ms);
    if (r > 0) return p.revents;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace platform::io
