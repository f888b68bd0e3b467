// Routing texts: the full frame of a link configuration command (LC or 0C)
// that makes the PLC route the following frames to another network. The
// manager must send a task's routing text before the task's frames
// whenever the route set on the line differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plclink {

// True for a frame that clears the route ("LC0000000000", "0C00", "0C10").
bool routing_text_clears_route(std::string_view frame);

// What must go on the line before a task's next frame, given the task's
// and the manager's routing texts.
struct PendingRoute {
  bool send = false;             // a frame must be sent first
  std::string frame;             // that frame
  std::string manager_text;      // the manager's routing text afterwards
};
PendingRoute pending_route(std::string_view task_text, std::string_view manager_text);

// A routing frame as the caller stored it ends in the check code and CR;
// the routing text is the frame without those three characters.
std::string_view routing_text_of_frame(std::string_view frame);

// Kind and number of a frame's link command: kind 2 for "#LC" (number:
// the route digits + 1), kind 1 for "#0C" (number: the two digits after
// it), kind 0 for any other command (number unchanged) and for a text
// without '#' (number 0).
struct FrameCommand {
  std::uint8_t kind = 0;
  std::optional<std::uint8_t> number;  // nullopt: leave the caller's number
};
FrameCommand analyse_frame_command(std::string_view frame);

}  // namespace plclink
