// The answers plccmd reads on a running PLC: sample-trace parts (header,
// values and samples across breaks, into a sample array of any size), the
// answers of a ladder write (plain or numbered block, last frame or not),
// configuration-area parts into any capacity. The input's first bytes give the sizes; the rest, cut at each
// CR, are the parts.
#include <cstdlib>
#include <string>
#include <vector>

#include "config_area/config_area.h"
#include "fuzz_input.h"
#include "ladder/ladder_writes.h"
#include "plclink/codes.h"
#include "trace/sample_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t samples = in.byte();
  const std::size_t capacity = in.byte();
  const std::size_t echo = in.byte() % 12;
  const std::string_view answer = in.rest();

  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from < answer.size();) {
    const std::size_t cr = answer.find('\r', from);
    const std::size_t end = cr == std::string_view::npos ? answer.size() : cr + 1;
    parts.push_back(answer.substr(from, end - from));
    from = end;
  }

  // One slot past the samples stays untouched whatever the answer says.
  std::vector<std::int16_t> trace(samples * 4 + 1, 0x5A5A);
  plccmd::SampleTraceDecoder decoder(std::span<std::int16_t>(trace.data(), samples * 4));
  for (const std::string_view part : parts) {
    if (decoder.take(part) != plclink::kMoreFrames) break;
  }
  if (trace.back() != 0x5A5A || decoder.samples_stored() > samples ||
      decoder.header().size() > plccmd::kTraceHeaderMost) {
    std::abort();
  }

  (void)plccmd::parse_ladder_answer(answer, echo);
  std::int32_t position = 0;
  (void)plccmd::ladder_reply_result(answer, echo >= 9 ? "EX003102" : "31", (samples & 1) == 0,
                                    &position);

  std::vector<std::int16_t> area(capacity + 1, 0x5A5A);
  plccmd::ConfigAreaDecoder config(std::span<std::int16_t>(area.data(), capacity));
  for (const std::string_view part : parts) {
    if (config.take(part) != plclink::kOk) break;
  }
  if (area.back() != 0x5A5A || config.stored() > capacity) std::abort();
  return 0;
}
