// The replies plccmd's commands read their data from: words from any
// position of a reply, into any room the caller has.
#include <vector>

#include "command_frame.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t at = in.byte();
  std::vector<std::int16_t> words(in.byte());
  const std::string_view reply = in.rest();
  (void)plccmd::decode_words(reply, at, words);
  return 0;
}
