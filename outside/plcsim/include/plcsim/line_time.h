// The time bytes take on a serial line. A byte on the wire is a start bit,
// its data bits, a parity bit unless the line has none, and its stop bits:
// ten bit times for 8N1, so at 9600 baud a byte takes 1.04 ms.
//
// With line time on, the pseudo-terminal front end counts a frame as
// received only once its last byte would have arrived, and writes every
// reply byte no earlier than the line would have carried it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/result.h"
#include "platform/serial.h"

namespace plcsim {

// The monotonic clock that every process on the machine shares, so that a
// reader of the frame log can set its times against its own.
using LineClock = std::chrono::steady_clock;
using LineInstant = LineClock::time_point;

struct LineFormat {
  int data_bits = 8;  // 7 or 8
  platform::Parity parity = platform::Parity::none;
  int stop_bits = 1;  // 1 or 2
};

// A PLC that takes longer than this to answer is not one a caller waits for.
inline constexpr std::uint32_t kMaxTurnaroundMs = 60000;

// The line's timing: what a pseudo-terminal cannot show (data bits and
// parity; its stop bits are taken from here too) and the PLC's answer delay.
struct LineTime {
  LineFormat format;
  std::uint32_t turnaround_ms = 0;  // from a frame's last byte to the answer's first
};

// "8N1", "7E2", ...: data bits (7, 8), parity (N, O, E, M, S), stop bits (1, 2).
platform::Result<LineFormat> parse_line_format(std::string_view text);

int bits_per_byte(const LineFormat& format);

// The time `bytes` bytes take at `baud`.
std::chrono::nanoseconds line_time(std::size_t bytes, std::uint32_t baud, const LineFormat& format);

// The first byte began, the last byte ended.
struct LineSpan {
  LineInstant start;
  LineInstant end;
};

// A received frame's span, and what its answer costs: the answer's first
// byte goes out `turnaround` after the frame's last byte, each byte takes
// `byte_time`.
struct LinePace {
  LineSpan received;
  std::chrono::nanoseconds byte_time{0};
  std::chrono::milliseconds turnaround{0};
};

// Microseconds of the line clock, as the frame log keeps them.
std::int64_t log_time_us(LineInstant instant);

// When the bytes of a stream read in batches crossed the line. The sender
// wrote a batch just before it was read; its bytes then went out back to
// back, each beginning when the previous one had ended (or when it was
// written, if the line was idle) and taking one byte time. Bytes are
// numbered from 0 in the order they were read.
class LineArrivals {
 public:
  // The next `count` bytes, read at `read_at`.
  void add(std::size_t count, LineInstant read_at, std::chrono::nanoseconds byte_time);
  // When byte `index` began and ended; an index that has been forgotten or
  // not added yet gives the span of the nearest byte known.
  LineSpan byte(std::uint64_t index) const;
  // The span from byte `first` to byte `last`, both included.
  LineSpan bytes(std::uint64_t first, std::uint64_t last) const;
  // Drops what is known of the bytes before `index`.
  void forget_before(std::uint64_t index);
  std::uint64_t count() const { return next_; }

 private:
  struct Batch {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    LineInstant start;
    std::chrono::nanoseconds byte_time{0};
  };
  std::deque<Batch> batches_;
  std::uint64_t next_ = 0;
  LineInstant free_at_{};  // when the line's last byte so far ends
};

}  // namespace plcsim
