// A request to end the process (SIGTERM, SIGINT) as a call in an event
// loop's thread, so that a program closes as it would for a close message
// instead of dying where it stands.
#pragma once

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

}  // namespace platform
