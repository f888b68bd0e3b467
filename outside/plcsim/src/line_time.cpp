/*
 * Parses the serial line format and converts byte counts into time on the line. LineArrivals
 * estimates when each received byte was on the wire. Bytes are numbered consecutively across add
 * calls, and each batch starts at the later of its read time and the end of the previous batch, so
 * batches queue back to back. byte and bytes look up instants by index, and forget_before drops
 * batches that end at or before a given index.
 */
#include "plcsim/line_time.h"

#include <algorithm>
#include <string>

namespace plcsim {

// The text must be exactly three characters: data bits 7 or 8, a parity letter in either case, and
// stop bits 1 or 2, as in "7e2".
platform::Result<LineFormat> parse_line_format(std::string_view text) {
  auto bad = [&] {
    return platform::make_error("--line needs data bits, parity and stop bits such as 8N1 or 7E2, got \"" +
                                std::string(text) + "\"");
  };
  if (text.size() != 3) return bad();
  LineFormat format;
  if (text[0] != '7' && text[0] != '8') return bad();
  format.data_bits = text[0] - '0';
  switch (text[1]) {
    case 'N': case 'n': format.parity = platform::Parity::none; break;
    case 'O': case 'o': format.parity = platform::Parity::odd; break;
    case 'E': case 'e': format.parity = platform::Parity::even; break;
    case 'M': case 'm': format.parity = platform::Parity::mark; break;
    case 'S': case 's': format.parity = platform::Parity::space; break;
    default: return bad();
  }
  if (text[2] != '1' && text[2] != '2') return bad();
  format.stop_bits = text[2] - '0';
  return format;
}

int bits_per_byte(const LineFormat& format) {
  const int parity_bits = format.parity == platform::Parity::none ? 0 : 1;
  // One start bit plus the data, parity and stop bits, so 8N1 gives 10 and 7E2 gives 11.
  return 1 + format.data_bits + parity_bits + format.stop_bits;
}

std::chrono::nanoseconds line_time(std::size_t bytes, std::uint32_t baud, const LineFormat& format) {
  // For example, 10 bytes of 8N1 at 9600 baud is 100 bits, giving 100e9 / 9600 = 10,416,666 ns
  // after truncation. A baud of 0 gives zero time.
  if (baud == 0) return std::chrono::nanoseconds(0);
  // In 128 bits of headroom: a long frame at a low rate stays exact.
  const auto bits = static_cast<unsigned __int128>(bytes) * static_cast<unsigned>(bits_per_byte(format));
  return std::chrono::nanoseconds(static_cast<std::int64_t>(bits * 1'000'000'000u / baud));
}

std::int64_t log_time_us(LineInstant instant) {
  return std::chrono::duration_cast<std::chrono::microseconds>(instant.time_since_epoch()).count();
}

void LineArrivals::add(std::size_t count, LineInstant read_at, std::chrono::nanoseconds byte_time) {
  if (count == 0) return;
  Batch batch;
  batch.first = next_;
  batch.count = count;
  // If the bytes were read while earlier bytes were still arriving, this batch is placed after
  // them rather than at its read time.
  batch.start = std::max(read_at, free_at_);
  batch.byte_time = byte_time;
  free_at_ = batch.start + byte_time * static_cast<std::int64_t>(count);
  next_ += count;
  batches_.push_back(batch);
}

LineSpan LineArrivals::byte(std::uint64_t index) const {
  // With no batches, the answer is a zero-length span at free_at_.
  if (batches_.empty()) return {free_at_, free_at_};
  auto it = std::upper_bound(batches_.begin(), batches_.end(), index,
                             [](std::uint64_t i, const Batch& b) { return i < b.first; });
  // An index before the first batch, for example one already forgotten, maps to the first byte of
  // the oldest remaining batch. An index past the end is clamped to that batch's last byte.
  const Batch& batch = it == batches_.begin() ? batches_.front() : *std::prev(it);
  const std::uint64_t within = std::clamp<std::uint64_t>(index, batch.first, batch.first + batch.count - 1) - batch.first;
  const LineInstant start = batch.start + batch.byte_time * static_cast<std::int64_t>(within);
  return {start, start + batch.byte_time};
}

LineSpan LineArrivals::bytes(std::uint64_t first, std::uint64_t last) const {
  return {byte(first).start, byte(last).end};
}

void LineArrivals::forget_before(std::uint64_t index) {
  // Only batches whose every byte lies before index are removed, so a batch that straddles index
  // is kept.
  while (!batches_.empty() && batches_.front().first + batches_.front().count <= index) {
    batches_.pop_front();
  }
}

}  // namespace plcsim
