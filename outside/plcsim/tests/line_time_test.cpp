#include "plcsim/line_time.h"

#include <gtest/gtest.h>

#include <string>

namespace plcsim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(LineTime, ByteTimesFollowTheFormatAndTheRate) {
  struct Case {
    const char* format;
    int bits;
    std::size_t bytes;
    std::uint32_t baud;
    std::int64_t ns;
  };
  const Case cases[] = {
      {"8N1", 10, 20, 9600, 20'833'333},   // a one-word read request
      {"8N1", 10, 13, 9600, 13'541'666},   // its reply
      {"7E2", 11, 1, 9600, 1'145'833},
      {"8o1", 11, 3125, 19200, 1'790'364'583},  // 600 words in 25 frames, both ways
      {"7S1", 10, 1, 115200, 86'805},
      {"8M2", 12, 0, 9600, 0},
  };
  for (const Case& c : cases) {
    auto format = parse_line_format(c.format);
    ASSERT_TRUE(format.ok()) << c.format;
    EXPECT_EQ(bits_per_byte(*format), c.bits) << c.format;
    EXPECT_EQ(line_time(c.bytes, c.baud, *format), nanoseconds(c.ns)) << c.format << " " << c.bytes;
  }
}

TEST(LineTime, RefusesFormatsALineCannotHave) {
  for (const char* text : {"", "8N", "8N1 ", "9N1", "6N1", "8X1", "8N0", "8N3", "N81"}) {
    auto format = parse_line_format(text);
    EXPECT_FALSE(format.ok()) << text;
    if (!format.ok()) {
      EXPECT_NE(format.error().message.find(text), std::string::npos) << format.error().message;
    }
  }
}

// Bytes read in batches go out back to back: a batch written while the line
// still carries the one before waits for it; one written to an idle line
// begins when it is written.
TEST(LineTime, ArrivalsKeepTheLineBusyFromByteToByte) {
  const LineInstant t0 = LineInstant(std::chrono::seconds(1000));
  const nanoseconds ms = milliseconds(1);
  LineArrivals arrivals;
  arrivals.add(3, t0, ms);                       // bytes 0..2: t0 .. t0+3
  arrivals.add(2, t0 + milliseconds(1), ms);     // bytes 3..4: the line is busy until t0+3
  arrivals.add(1, t0 + milliseconds(10), ms);    // byte 5: the line was idle
  arrivals.add(2, t0 + milliseconds(10), 2 * ms);  // bytes 6..7 at another rate
  EXPECT_EQ(arrivals.count(), 8u);

  struct Case {
    std::uint64_t first;
    std::uint64_t last;
    int start_ms;
    int end_ms;
  };
  const Case cases[] = {
      {0, 0, 0, 1}, {0, 2, 0, 3}, {2, 4, 2, 5}, {3, 3, 3, 4},
      {5, 5, 10, 11}, {4, 5, 4, 11}, {6, 7, 11, 15}, {0, 7, 0, 15},
  };
  for (const Case& c : cases) {
    const LineSpan span = arrivals.bytes(c.first, c.last);
    EXPECT_EQ(span.start, t0 + milliseconds(c.start_ms)) << c.first << ".." << c.last;
    EXPECT_EQ(span.end, t0 + milliseconds(c.end_ms)) << c.first << ".." << c.last;
  }

  arrivals.forget_before(5);
  EXPECT_EQ(arrivals.bytes(5, 7).start, t0 + milliseconds(10)) << "what is still needed stays";
  EXPECT_EQ(arrivals.bytes(5, 7).end, t0 + milliseconds(15));
  arrivals.add(1, t0, ms);  // read late, but the line was busy until t0+15
  EXPECT_EQ(arrivals.byte(8).start, t0 + milliseconds(15));
}

}  // namespace
}  // namespace plcsim
