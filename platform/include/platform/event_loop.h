// A single-threaded event loop: descriptors, timers and calls posted from
// other threads. A program without a GUI runs it with run(); a Qt program
// watches fd() with a QSocketNotifier and calls dispatch(0) when it fires.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/result.h"

namespace platform {

class EventLoop {
 public:
  using Callback = std::function<void()>;
  using WatchId = std::uint32_t;
  using TimerId = std::uint32_t;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Calls `on_ready` whenever `fd` is readable (or closed / in error).
  WatchId watch_fd(int fd, Callback on_ready);
  void unwatch(WatchId id);

  // Repeating timer; the first call comes after `interval_ms`.
  TimerId add_timer(std::uint32_t interval_ms, Callback on_timer);
  // One-shot timer.
  TimerId add_single_shot(std::uint32_t delay_ms, Callback on_timer);
  void remove_timer(TimerId id);

  // Thread-safe: runs `call` in the loop's thread.
  void post(Callback call);

  // Runs until quit(); returns quit's code.
  int run();
  void quit(int code = 0);  // thread-safe
  bool quitting() const;

  // Dispatches what is ready, waiting at most `timeout_ms` for the first
  // event (kInfinite-style 0xFFFFFFFF waits without limit). Returns false
  // once quit() has been called.
  bool dispatch(std::uint32_t timeout_ms);

  // A descriptor that becomes readable when the loop has work.
  int fd() const;

  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
