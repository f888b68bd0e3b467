// This process's view of the shared state: the mapping, its lock and the
// answer event, opened on first use and kept for the life of the process.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "shared_area.h"

namespace sheetlink::detail {

// How long a call waits for a lock that another process holds for a copy.
// A holder that died hands the lock on at once (abandoned); only a holder
// that is stopped outright makes the call give up with kErrStateBusy.
inline constexpr std::uint32_t kLockWaitMs = 500;

class State {
 public:
  // nullptr when the state cannot be opened (or has another layout).
  static State* get();
  // Forgets this process's view (tests move to a fresh namespace after it).
  static void close_for_tests();
  // In a child forked by a test: leaves the view inherited from the parent
  // untouched (its handles belong to the parent) and opens one of its own
  // on next use.
  static void leave_inherited_for_tests();

  // Runs `body(area)` under the lock; its int16 result, or kErrStateBusy.
  template <typename Body>
  std::int16_t locked(Body&& body) {
    const platform::WaitResult got = lock_.wait(kLockWaitMs);
    if (got != platform::WaitResult::signalled && got != platform::WaitResult::abandoned) {
      return kErrStateBusy;
    }
    const std::int16_t result = std::forward<Body>(body)(*area());
    lock_.release();
    return result;
  }

  platform::NamedEvent& answer_event() { return answer_; }

  // The message channel this process shows as a message window, -1 none.
  std::int16_t own_channel = kNoChannel;

 private:
  State() = default;
  SharedArea* area() const { return memory_.as<SharedArea>(); }
  bool open();

  platform::SharedMemory memory_;
  platform::NamedMutex lock_;
  platform::NamedEvent answer_;
};

// Runs `body(area)` under the lock of this process's state; kErrNoState
// when there is none.
template <typename Body>
std::int16_t with_area(Body&& body) {
  State* state = State::get();
  if (state == nullptr) return kErrNoState;
  return state->locked(std::forward<Body>(body));
}

// The slot of channel 0, 1 or 3; nullptr for any other number.
MessageChannel* channel_slot(SharedArea& area, std::int16_t channel);

}  // namespace sheetlink::detail
