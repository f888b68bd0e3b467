// The binary header of Ethernet frames: built for each route form, and
// taken off replies whatever the pieces they arrive in.
#include "ethernet/ether_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commmanager::EtherDeframer;
using commmanager::ether_frame_header;
using commmanager::HeaderRoute;

// Each int is narrowed to one char, so a header can be written out as its byte values, zeros
// included.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

TEST(EtherFrameHeader, EachRouteFormHasItsStationPart) {
  struct Case {
    const char* what;
    std::string_view link_text;
    bool variant;
    std::string expected;
  };
  // Unit station 1, computer station 64, the frame for station 5, a
  // 13-byte payload (a 10-character frame, its check code and CR).
  const Case cases[] = {
      {"no route", "", false, bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 0, 0, 1, 64})},
      {"variant form", "", true, bytes({0x10, 0, 13, 0, 4, 0, 0, 0, 0, 0, 1, 64})},
      {"one hop to unit A", "%EE#0C1A", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 1, 1, 1, 5, 64, 0x0A})},
      {"one hop, no unit digit", "%EE#0C1x", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 1, 1, 1, 5, 64})},
      {"one hop, text ends early", "%EE#0C", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 1, 1, 1, 5, 64})},
      {"link route without hops", "%EE#LC0103050000", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 0, 0})},
      {"link route of ten (no hop digit)", "%EE#LC0103050010", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 10, 10})},
      {"link route of two hops", "%EE#LC01030500020203" "0405", false,
       bytes({0x10, 0, 13, 0, 3, 0, 3, 0, 2, 2, 2, 3, 5, 64, 4, 5})},
  };
  // Only the link text and the variant flag change between cases; destination 1, source 64,
  // request station 5 and the 13-byte payload stay fixed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderRoute route;
    route.destination = 1;
    route.source = 64;
    route.link_text = c.link_text;
    route.request_station = 5;
    route.variant = c.variant;
    EXPECT_EQ(ether_frame_header(route, 13), c.expected);
  }
  HeaderRoute plain{1, 64};
  // The length 0x0123 must come out at bytes 2 and 3 as 0x23, then 0x01.
  EXPECT_EQ(ether_frame_header(plain, 0x0123).substr(2, 2), bytes({0x23, 0x01}))
      << "the length is written low byte first";
}

// A unit's reply: a header of 12 + 2 x B bytes (B = 2 here) and its payload.
const std::string kReplyFrame = "%01$RD0100**\r";
// Byte 2 holds only the payload length's low byte, which is enough for payloads under 256. The
// route count is written twice, then 2 + 2 × routes filler bytes of 7 follow. That gives 12 + 2 ×
// routes header bytes: 16 for the default of 2 and 12 for none.
std::string reply_with_header(const std::string& frame, int routes = 2) {
  std::string header = bytes({0x10, 0, static_cast<int>(frame.size()), 0, 3, 0, 3, 0, routes, routes});
  header += std::string(2 + 2 * routes, '\x07');
  return header + frame;
}

TEST(EtherDeframer, JoinsAHeaderAndPayloadCutAnywhere) {
  // Two replies back to back, the second with no routes, so the stream crosses both header sizes.
  const std::string stream = reply_with_header(kReplyFrame) + reply_with_header("%01$WD**\r", 0);
  const std::string payloads = kReplyFrame + "%01$WD**\r";
  // cut1 takes every position and cut2 every third one from there, so splits fall inside each
  // header, inside each payload and on the boundary between the two replies. The payload string is
  // shared across the three feeds, which must add up to both payloads in order.
  for (std::size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= stream.size(); cut2 += 3) {
      EtherDeframer deframer;
      std::string payload;
      ASSERT_TRUE(deframer.feed(stream.substr(0, cut1), payload));
      ASSERT_TRUE(deframer.feed(stream.substr(cut1, cut2 - cut1), payload));
      ASSERT_TRUE(deframer.feed(stream.substr(cut2), payload));
      ASSERT_EQ(payload, payloads) << cut1 << " " << cut2;
      EXPECT_FALSE(deframer.inside_message());
    }
  }
}

TEST(EtherDeframer, RefusesWhatIsNoHeader) {
  struct Case {
    const char* what;
    std::string stream;
  };
  std::string too_long = reply_with_header(kReplyFrame);
  too_long[2] = 0x03;  // 2051 bytes
  too_long[3] = 0x08;
  std::string empty = reply_with_header(kReplyFrame);
  empty[2] = 0;
  std::string second_byte = reply_with_header(kReplyFrame);
  second_byte[1] = 1;
  const Case cases[] = {
      {"a bare reply", kReplyFrame},
      {"a reply behind noise", "\r" + reply_with_header(kReplyFrame)},
      {"a header whose second byte is not 0", second_byte},
      {"a payload longer than a reply can be", too_long},
      {"an empty payload", empty},
      {"a bare reply after a good one", reply_with_header(kReplyFrame) + kReplyFrame},
  };
  // A fresh deframer for each case, so each refusal is judged from the start of a stream and must
  // leave it outside any message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EtherDeframer deframer;
    std::string payload;
    EXPECT_FALSE(deframer.feed(c.stream, payload));
    EXPECT_FALSE(deframer.inside_message()) << "it starts afresh";
  }
}

}  // namespace
