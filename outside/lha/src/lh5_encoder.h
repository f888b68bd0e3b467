// The -lh5- method: LZ77 over a sliding dictionary of 8 KiB (matches of 3
// to 256 bytes), its literals, lengths and distances coded in blocks with
// static Huffman tables sent at the start of each block. Bits go out most
// significant first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lha {

class Lh5Encoder {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;
  explicit Lh5Encoder(Sink sink);
  ~Lh5Encoder();
  Lh5Encoder(const Lh5Encoder&) = delete;
  Lh5Encoder& operator=(const Lh5Encoder&) = delete;

  // Takes the next bytes of the input; coded bytes go to the sink as they
  // are made.
  void write(std::span<const std::uint8_t> bytes);
  // Codes what is left and pads the last byte with zero bits.
  void finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Code lengths of a Huffman code for `freq` with no code longer than
// `max_length` bits: 0 for an unused symbol; the used ones form a complete
// code when at least two are used.
std::vector<std::uint8_t> limited_code_lengths(std::span<const std::uint32_t> freq, int max_length);

}  // namespace lha
