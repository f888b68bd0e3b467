// Named mutexes, events and semaphores with the semantics the suite relies
// on from Windows, shared between processes through the per-user namespace.
// An empty name makes an object private to the process.
//
// Lifetime: an object lives while some process holds it; after the last
// holder is gone (closed or crashed) the next open creates it afresh.
// A mutex whose owner thread or process died goes to the next waiter with
// WaitResult::abandoned (and is then owned by it); it is never left locked.
//
// Opening an object that exists already ignores the creation arguments
// (initial owner, reset kind, initial state or count) and reports
// created_new() == false. wait/release/set/... may be called from several
// threads at once; close, moves and destruction must not overlap other calls
// on the same object. Nothing here throws; a call on a closed object fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult {
  signalled,   // acquired / the event was set
  timed_out,
  abandoned,   // mutex only: acquired, but its previous owner died holding it
  failed,
};

class PLATFORM_API NamedMutex {
 public:
  static Result<NamedMutex> open_or_create(std::string_view name, bool initially_owned = false);
  static Result<NamedMutex> open_existing(std::string_view name);

  NamedMutex();
  NamedMutex(NamedMutex&&) noexcept;
  NamedMutex& operator=(NamedMutex&&) noexcept;
  ~NamedMutex();

  bool valid() const;
  bool created_new() const;
  // Recursive for the owning thread: each successful wait needs one release.
  WaitResult wait(std::uint32_t timeout_ms = kInfinite);
  WaitResult try_lock() { return wait(0); }
  // False when the calling thread does not own the mutex.
  bool release();
  // A mutex closed while a thread still owns it stays owned by that thread
  // and is handed on as abandoned once the thread ends.
  void close();

  struct State;
 private:
  std::unique_ptr<State> state_;
};

class PLATFORM_API NamedEvent {
 public:
  static Result<NamedEvent> open_or_create(std::string_view name, bool manual_reset,
                                           bool initially_set);
  static Result<NamedEvent> open_existing(std::string_view name);

  NamedEvent();
  NamedEvent(NamedEvent&&) noexcept;
  NamedEvent& operator=(NamedEvent&&) noexcept;
  ~NamedEvent();

  bool valid() const;
  bool created_new() const;
  bool set();
  bool reset();
  // Releases the threads waiting now (manual reset: all, auto reset: one)
  // and leaves the event not set.
  bool pulse();
  // Auto-reset events are reset by the wait that consumes them.
  WaitResult wait(std::uint32_t timeout_ms = kInfinite);
  bool is_set() const;
  void close();

  struct State;
 private:
  std::unique_ptr<State> state_;
};

class PLATFORM_API NamedSemaphore {
 public:
  // Refuses counts outside 0 <= initial <= maximum, maximum > 0.
  static Result<NamedSemaphore> open_or_create(std::string_view name, std::int32_t initial,
                                               std::int32_t maximum);
  static Result<NamedSemaphore> open_existing(std::string_view name);

  NamedSemaphore();
  NamedSemaphore(NamedSemaphore&&) noexcept;
  NamedSemaphore& operator=(NamedSemaphore&&) noexcept;
  ~NamedSemaphore();

  bool valid() const;
  bool created_new() const;
  WaitResult wait(std::uint32_t timeout_ms = kInfinite);
  // Adds `count` (at least 1); false (and nothing changes) when that would
  // pass the maximum.
  bool release(std::int32_t count = 1, std::int32_t* previous = nullptr);
  void close();

  struct State;
 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
