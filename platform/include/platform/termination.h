// A request to end the process (SIGTERM, SIGINT) as a call in an event
// loop's thread, so that a program closes as it would for a close message
// instead of dying where it stands.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "platform/export.h"
#include "platform/result.h"

namespace platform {

class PLATFORM_API TerminationWatch {
 public:
  // From now on SIGTERM and SIGINT run `on_request` in `loop`'s thread
  // (once per signal received) instead of ending the process. One watch
  // per process; the default actions come back with its end.
  static Result<std::unique_ptr<TerminationWatch>> start(EventLoop& loop, std::function<void()> on_request);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  TerminationWatch(EventLoop& loop, EventLoop::WatchId watch, int read_fd)
      : loop_(loop), watch_(watch), read_fd_(read_fd) {}
  EventLoop& loop_;
  EventLoop::WatchId watch_;
  int read_fd_;
};

// Files of this process that must not outlive it when a signal ends it
// (SIGTERM, SIGINT or SIGHUP where the signal's action is still to end
// the process): a program's work copies, which nobody else removes. The
// signal removes them and then ends the process as it would have. Where
// the program takes these signals itself (a TerminationWatch) it closes
// in order and removes its files on the way. False when the file cannot
// be held (too long a path, or 32 files held already).
PLATFORM_API bool remove_on_termination(const std::filesystem::path& file);
// The file is no longer removed by such a signal (it is gone or kept).
PLATFORM_API void keep_on_termination(const std::filesystem::path& file);

}  // namespace platform
