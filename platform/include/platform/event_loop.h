// A single-threaded event loop: descriptors, timers and calls posted from
// other threads. A program without a GUI runs it with run(); a Qt program
// watches fd() with a QSocketNotifier and calls dispatch(0) when it fires.
//
// Callbacks run in the thread that dispatches. A callback may dispatch again
// (a modal wait); while it does, its own descriptor or timer is held back,
// so no callback is ever re-entered. Watches and timers may be added and
// removed from any thread and from inside callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

class PLATFORM_API EventLoop {
 public:
  using Callback = std::function<void()>;
  using WatchId = std::uint32_t;
  using TimerId = std::uint32_t;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Calls `on_ready` whenever `fd` is readable (or closed / in error).
  // Returns 0 when the descriptor cannot be watched (not open, or watched
  // already).
  WatchId watch_fd(int fd, Callback on_ready);
  void unwatch(WatchId id);

  // Repeating timer; the first call comes after `interval_ms` (at least
  // 1 ms). Ticks missed while the loop was busy are not made up for.
  TimerId add_timer(std::uint32_t interval_ms, Callback on_timer);
  // One-shot timer.
  TimerId add_single_shot(std::uint32_t delay_ms, Callback on_timer);
  void remove_timer(TimerId id);

  // Thread-safe: runs `call` in the loop's thread.
  void post(Callback call);

  // Runs until quit(); returns quit's code and clears the request, so the
  // loop can be run again (a nested run() ends at the first quit()).
  int run();
  void quit(int code = 0);  // thread-safe
  bool quitting() const;

  // Dispatches what is ready, waiting at most `timeout_ms` for the first
  // event (kInfinite-style 0xFFFFFFFF waits without limit). Returns false
  // once quit() has been called.
  bool dispatch(std::uint32_t timeout_ms);

  // A descriptor that becomes readable when the loop has work.
  int fd() const;

  // True in the thread that dispatches the loop (the one that last did, or
  // the creator before anyone has): work that waits for this loop must not
  // run in it.
  bool is_loop_thread() const;

  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
