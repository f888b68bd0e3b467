// Cuts the byte stream of a serial line into frames: a frame runs from a
// start character ('%' or '<') to the first CR. Bytes outside frames are
// noise. A start character inside a frame begins a new frame (text frames
// never carry one in their data), so a frame cut short by the sender does
// not spoil the next one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plcsim {

struct StreamPiece {
  bool frame = false;   // false: noise
  std::string header;   // Ethernet header of the frame (EtherCollector only)
  std::string bytes;
};

class FrameCollector {
 public:
  // Frames longer than this without a CR are dropped as noise.
  static constexpr std::size_t kMaxFrame = 4096;

  std::vector<StreamPiece> feed(std::string_view bytes);
  bool in_frame() const { return !frame_.empty(); }

 private:
  std::string frame_;
};

}  // namespace plcsim
