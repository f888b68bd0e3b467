// The replies of plccmd's memory-card transfers: a read's reply parts
// (cut at every CR) through the one decoder with its half-word carry (a
// file read, or a read of a fixed word count), and a write's reply
// checks, last part or not.
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "memory_card/card_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // Bit 0: a status on parts before the last; bit 1: a read of the
  // card's bytes by address, of as many words as the bits above it say
  // (else a file read).
  const std::uint8_t mode = in.byte();
  const bool status_on_more = (mode & 1) != 0;
  const bool by_address = (mode & 2) != 0;
  const std::string_view reply = in.rest();

  plccmd::CardReadDecoder decoder(by_address ? "IC0F" : "IC01", by_address ? mode >> 2 : -1);
  std::vector<std::uint16_t> words;
  for (std::size_t from = 0; from < reply.size();) {
    const std::size_t cr = reply.find('\r', from);
    const std::size_t end = cr == std::string_view::npos ? reply.size() : cr + 1;
    const std::string_view part = reply.substr(from, end - from);
    (void)plccmd::card_write_reply(part, "IC02", end == reply.size(), status_on_more);
    if (decoder.take(part, words) != -10100) break;
    from = end;
  }
  return 0;
}
