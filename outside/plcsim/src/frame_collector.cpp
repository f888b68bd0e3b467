/*
 * Splits a byte stream into frames from a start character through CR, keeping an unfinished frame
 * in frame_ between calls. Every other byte comes out as noise.
 */
#include "plcsim/frame_collector.h"

#include "plcsim/protocol_codes.h"

namespace plcsim {

std::vector<StreamPiece> FrameCollector::feed(std::string_view bytes) {
  std::vector<StreamPiece> pieces;
  std::string noise;
  auto flush_noise = [&] {
    if (!noise.empty()) pieces.push_back({false, {}, std::move(noise)});
    noise.clear();
  };
  for (char c : bytes) {
    if (c == kStartNormal || c == kStartLong) {
      noise += frame_;  // an unfinished frame is noise now
      frame_.assign(1, c);
      flush_noise();
      continue;
    }
    if (frame_.empty()) {
      noise += c;
      continue;
    }
    frame_ += c;
    if (c == kCr) {
      pieces.push_back({true, {}, std::move(frame_)});
      frame_.clear();
    } else if (frame_.size() > kMaxFrame) {
      noise += frame_;
      frame_.clear();
    }
  }
  flush_noise();
  return pieces;
}

}  // namespace plcsim
