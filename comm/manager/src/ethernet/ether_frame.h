// The binary header that frames travel in between the manager and an
// Ethernet unit (when the connection's HEADER setting is 1), and the
// reading of it from the byte stream of a socket.
//
//   byte 0      0x10
//   byte 1      0
//   bytes 2-3   payload length, low byte first: the bytes that follow the
//               header (the frame with its check code and CR)
//   byte 4      3 (4 for the variant form)
//   byte 5      0
//   byte 6      3 (0 for the variant form)
//   byte 7      0
//   bytes 8-9   the route count B, twice
//   bytes 10... the station part, by the route of the frame (below)
//
// A unit's reply carries a header of 12 + 2 x B bytes (B from its byte 9).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace commmanager {

inline constexpr std::uint8_t kEtherHeaderMark = 0x10;
inline constexpr std::size_t kEtherFixedHeaderSize = 10;
// The most a reply may carry: the room the manager reads a reply into.
inline constexpr std::size_t kEtherPayloadLimit = 2050;

// What the station part of a frame's header is made of.
struct HeaderRoute {
  std::uint8_t destination = 0;  // the connection's unit station (PLC_STATION)
  std::uint8_t source = 0;       // the computer's station (COMP_STATION)
  // The task's link-configuration text, when the frame goes through a
  // route (empty: none), and the station the frame is for.
  std::string_view link_text;
  int request_station = 0;
  bool variant = false;  // bytes 4 and 6 are 4 and 0
};

// The header in front of a payload of `payload_length` bytes. Station part:
//   no link text:            destination, source (12 bytes in all)
//   link text "..#0C" (its characters 4 and 5): B = 1; destination, the
//                            request's station, source, and the value of
//                            the text's character 7 when it is a
//                            hexadecimal digit (13 or 14 bytes)
//   any other link text:     B = the two-digit number at characters 14-15,
//                            N = the digit at 15; N = 0 ends the header
//                            after byte 9; else the N two-digit numbers
//                            from character 16, the request's station, the
//                            source, and the next N numbers (12 + 2N bytes)
std::string ether_frame_header(const HeaderRoute& route, std::size_t payload_length);

// Takes the payload out of a socket's byte stream of header-framed replies,
// whatever the pieces the bytes come in: a header cut anywhere is joined
// first, and each header is checked before its payload is believed.
class EtherDeframer {
 public:
  // Appends the payload bytes found in `bytes` to `payload`. False when
  // the stream holds no header where one must begin (a frame sent without
  // its header, noise) or a header that cannot be (a payload longer than a
  // reply can be): the stream is out of step then, and the state is reset.
  bool feed(std::string_view bytes, std::string& payload);
  void reset();
  // True while a header or a payload has begun and is not complete.
  bool inside_message() const { return !header_.empty() || payload_left_ > 0; }

 private:
  std::string header_;          // the header so far
  std::size_t header_size_ = 0;  // known once its fixed part has come
  std::size_t payload_left_ = 0;
};

// The results of the frame rules (a line's write and read) in the
// Ethernet line's own codes.
int ether_code(int result);

}  // namespace commmanager
