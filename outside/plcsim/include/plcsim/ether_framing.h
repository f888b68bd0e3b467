// The binary header that Ethernet units put in front of a text frame:
//   0x10, 0, payload length (low byte first), 3, 0, 3, 0, route count B,
//   B again, then the station part (destination and source station, with the
//   route stations between them when B is not 0).
// The payload is the frame text with its check code and CR. A PC may also
// send bare frames (no header); the answer then goes back bare.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plcsim/frame_collector.h"  // StreamPiece

namespace plcsim {

inline constexpr unsigned char kEtherHeaderMark = 0x10;
inline constexpr std::size_t kEtherFixedHeader = 10;  // bytes before the station part

// The header of an answer to a request that came with `request_header`. The
// PC skips 12 + 2 x B bytes of an answer's header (B: byte 9), so the station
// part always has 2 + 2 x B bytes: the request's station part in reverse
// order (the way back), padded with zeros where the request's was shorter.
std::string ether_reply_header(std::string_view request_header, std::size_t payload_length);

// The header the PC sends without a route: destination, then source station.
std::string ether_request_header(unsigned destination, unsigned source, std::size_t payload_length);

// Cuts a TCP byte stream into frames, each with or without a header.
// The request header's length is not written in it: it is 10 + the station
// part, whose length depends on the PC's route. So each length that a header
// can have is tried, and the one after which the payload length ends on the
// frame's CR wins.
class EtherCollector {
 public:
  static constexpr std::size_t kMaxPayload = 4096;

  std::vector<StreamPiece> feed(std::string_view bytes);

 private:
  std::string buffer_;
};

}  // namespace plcsim
