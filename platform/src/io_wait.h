// Waiting on one descriptor with a time-out that survives signals. Not part
// of the public API.
#pragma once

#include <poll.h>

#include <cstdint>

namespace platform::io {

// poll() on one descriptor for at most `timeout_ms` in all, restarted after
// a signal. Returns the revents (0 on time-out) or -1 with errno set.
int wait_for(int fd, short events, std::uint32_t timeout_ms);

}  // namespace platform::io
