// Cutting byte streams into frames: the serial line and the TCP connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_side.h"
#include "plcsim/ether_framing.h"
#include "plcsim/frame_collector.h"

namespace plcsim {
namespace {

using plcsim_test::pc_frame;

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

template <typename Collector>
std::vector<StreamPiece> feed_in_chunks(Collector& c, const std::string& stream, std::size_t chunk) {
  std::vector<StreamPiece> all;
  for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
    for (auto& p : c.feed(std::string_view(stream).substr(pos, chunk))) all.push_back(std::move(p));
  }
  return all;
}

// "F:<frame>|" and "N:<noise>|" in order, neighbouring noise joined (small
// chunks bring noise in several pieces).
std::string summary(const std::vector<StreamPiece>& pieces) {
  std::string s;
  bool last_noise = false;
  for (const auto& p : pieces) {
    if (!p.frame && last_noise) {
      s.insert(s.size() - 1, p.bytes);
    } else {
      s += (p.frame ? "F:" : "N:") + p.bytes + "|";
    }
    last_noise = !p.frame;
  }
  return s;
}

TEST(FrameCollector, CutsFramesAndNoiseWhateverTheChunks) {
  std::string a = pc_frame("%01#RT");
  std::string b = pc_frame("<EE#RDD0000000001");
  struct Row {
    std::string stream;
    std::string expected;
  };
  const Row rows[] = {
      {a, "F:" + a + "|"},
      {a + b, "F:" + a + "|F:" + b + "|"},
      {"xy" + a, "N:xy|F:" + a + "|"},
      {"%01#RD" + a, "N:%01#RD|F:" + a + "|"},  // a frame cut short, then a whole one
      {a + "\r\n", "F:" + a + "|N:\r\n|"},
  };
  for (const auto& r : rows) {
    for (std::size_t chunk : {1u, 3u, 1000u}) {
      FrameCollector c;
      EXPECT_EQ(summary(feed_in_chunks(c, r.stream, chunk)), r.expected) << "chunk " << chunk;
    }
  }
}

TEST(FrameCollector, DropsAnEndlessFrame) {
  FrameCollector c;
  auto pieces = c.feed("%" + std::string(FrameCollector::kMaxFrame + 10, '0'));
  ASSERT_FALSE(pieces.empty());
  EXPECT_FALSE(pieces.back().frame);
  EXPECT_FALSE(c.in_frame());
  auto next = c.feed(pc_frame("%01#RT"));
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(next[0].frame);
}

TEST(EtherFraming, RequestHeaderMatchesTheUnitLayout) {
  // No route, unit station 1, PC station 64, a ten-character text.
  EXPECT_EQ(ether_request_header(1, 64, 13),
            bytes({0x10, 0x00, 0x0D, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x40}));
}

TEST(EtherFraming, ReplyHeaderHasTheLengthThePcSkips) {
  struct Row {
    std::string request;
    std::string expected;
  };
  const Row rows[] = {
      {ether_request_header(1, 64, 9),
       bytes({0x10, 0, 21, 0, 3, 0, 3, 0, 0, 0, 0x40, 0x01})},
      // A routed unit: one route station, request station part of four bytes.
      {bytes({0x10, 0, 9, 0, 3, 0, 3, 0, 1, 1, 0x05, 0x02, 0x40, 0x0A}),
       bytes({0x10, 0, 21, 0, 3, 0, 3, 0, 1, 1, 0x0A, 0x40, 0x02, 0x05})},
      // The same without the last byte: the reply is padded to 12 + 2 x 1.
      {bytes({0x10, 0, 9, 0, 3, 0, 3, 0, 1, 1, 0x05, 0x02, 0x40}),
       bytes({0x10, 0, 21, 0, 3, 0, 3, 0, 1, 1, 0x40, 0x02, 0x05, 0x00})},
      // Two route stations.
      {bytes({0x10, 0, 9, 0, 3, 0, 3, 0, 2, 2, 1, 2, 3, 4, 5, 6}),
       bytes({0x10, 0, 21, 0, 3, 0, 3, 0, 2, 2, 6, 5, 4, 3, 2, 1})},
  };
  for (const auto& r : rows) {
    std::string reply = ether_reply_header(r.request, 21);
    EXPECT_EQ(reply, r.expected);
    EXPECT_EQ(reply.size(), 12u + 2u * static_cast<unsigned char>(reply[9]));
  }
}

TEST(EtherCollector, FindsFramesWithAndWithoutHeaders) {
  std::string a = pc_frame("%01#RT");
  std::string b = pc_frame("%02#RDD0000000001");
  std::string plain = ether_request_header(1, 64, a.size());
  std::string routed = bytes({0x10, 0, static_cast<int>(b.size()), 0, 3, 0, 3, 0, 1, 1, 5, 2, 64, 10});
  std::string routed13 = bytes({0x10, 0, static_cast<int>(b.size()), 0, 3, 0, 3, 0, 1, 1, 5, 2, 64});
  // A station byte that looks like a start character must not fool it.
  std::string tricky = ether_request_header('%', '<', a.size());
  struct Row {
    std::string stream;
    std::vector<std::pair<std::string, std::string>> frames;  // header, frame
  };
  const Row rows[] = {
      {plain + a, {{plain, a}}},
      {routed + b, {{routed, b}}},
      {routed13 + b, {{routed13, b}}},
      {tricky + a, {{tricky, a}}},
      {a + b, {{"", a}, {"", b}}},
      {"zz" + plain + a + b, {{plain, a}, {"", b}}},
  };
  for (const auto& r : rows) {
    for (std::size_t chunk : {1u, 5u, 1000u}) {
      EtherCollector c;
      auto pieces = feed_in_chunks(c, r.stream, chunk);
      std::vector<std::pair<std::string, std::string>> got;
      for (const auto& p : pieces) {
        if (p.frame) got.emplace_back(p.header, p.bytes);
      }
      EXPECT_EQ(got, r.frames) << "chunk " << chunk;
    }
  }
}

}  // namespace
}  // namespace plcsim
