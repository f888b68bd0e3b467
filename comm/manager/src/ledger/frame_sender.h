// Whom a frame went out for. Every frame a station gets is recorded with
// its sender: what the station repeats on request is the answer to the
// last frame it got, and only the caller whose frame that was may take it.
#pragma once

#include <cstdint>

namespace commmanager {

struct FrameSender {
  enum class Role : std::uint8_t {
    // The caller's own frames: its request's text, raw frame or the frames
    // its request asks for (a monitor read, the next part of an answer).
    caller,
    // The frames that settle a station's line before a request's frame.
    settle,
    // Other frames the manager adds for a request: the task's route set
    // before its frame, a monitor list registered.
    manager,
  };
  int task = 0;
  Role role = Role::caller;
  // The exchange it went out by (each has a number of its own, 0: none):
  // the same text written again by the same exchange, for the same
  // request, is a copy of the frame, whose answer is the copy's too.
  std::uint64_t exchange = 0;

  // Whether the frame is `task`'s own.
  bool is_callers(int caller) const { return role == Role::caller && task == caller; }
  auto operator<=>(const FrameSender&) const = default;
};

// A number for a new exchange, never given before in this process.
std::uint64_t new_exchange_number();

}  // namespace commmanager
