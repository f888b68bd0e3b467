// The image-device commands through the task's manager and the direct
// transmission check.
#pragma once

#include <cstdint>
#include <span>

#include "image_device/image_frames.h"
#include "plclink/image_device.h"

namespace plclink {

// One exchange: the message of `command` with one selector word and the
// data item, in a frame with the manager's next sequence number; the
// answer's data item into `out` (`out_length` its length). 0 or an error.
struct ImageRequest {
  std::uint16_t command;
  std::uint16_t selector;
  std::uint16_t type = kImageTypeNone;
  std::span<const std::uint8_t> data;
};
int image_exchange(OpenRecord& open, const ImageRequest& request, std::span<std::uint8_t> out,
                   std::size_t& out_length);

// The sequence number of the frame of the direct check.
inline constexpr std::uint16_t kDirectCheckSequence = 0;

int check_transmission(const char* address, int port, int timeout_ms);

}  // namespace plclink
