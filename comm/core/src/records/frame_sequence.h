// Sequence numbers of the frames that carry one (routed raw sends and
// image-device frames): 1 to 9999, then 1 again, kept per manager in its
// ManagerBlock so that every process numbers the manager's frames alike.
#pragma once

#include <cstdint>
#include <string>

#include "plclink/blocks.h"

namespace plclink {

// The number after `current` (0 at creation and 9999 are followed by 1).
std::uint16_t next_frame_sequence(std::uint16_t current);

// Advances the manager's number and returns the new one.
std::uint16_t advance_frame_sequence(ManagerBlock& block);

// The number as the frame carries it ("%04d").
std::string format_frame_sequence(std::uint16_t number);

}  // namespace plclink
