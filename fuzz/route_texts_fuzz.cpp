// Route texts that programs hand to the station and route dialogs. Whatever
// the bytes, a text reads as no route, a route selection or a relay route
// whose hops fit the relay lists and the text; a relay route read back from
// the text composed of it is the same route.
#include <cstdlib>

#include "fuzz_input.h"
#include "route/route_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace commsetup;
  const ParsedRoute parsed = parse_route_text(bytes);
  if (parsed.hops.count < 0 || parsed.hops.count > kRelayHopsMost) std::abort();
  if (parsed.form == RouteForm::cpu_relay || parsed.form == RouteForm::unit_relay) {
    if (bytes.size() < 16 + static_cast<std::size_t>(parsed.hops.count) * 4) std::abort();
    const std::string again = parsed.form == RouteForm::cpu_relay
                                  ? cpu_relay_text(parsed.route % 100, parsed.function, parsed.area, parsed.hops)
                                  : unit_relay_text(parsed.function, parsed.hops);
    const ParsedRoute reread = parse_route_text(again);
    if (reread.form != parsed.form || reread.hops.count != parsed.hops.count) std::abort();
    for (int i = 0; i < parsed.hops.count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (reread.hops.stations[at] != parsed.hops.stations[at] ||
          reread.hops.positions[at] != parsed.hops.positions[at]) {
        std::abort();
      }
    }
  }
  const std::string kept = read_route_buffer(bytes.data(), bytes.size());
  if (kept.size() >= bytes.size() && !bytes.empty()) std::abort();
  char buffer[kRouteBufferSize];
  if (write_route_buffer(buffer, bytes) != (bytes.size() < kRouteBufferSize)) std::abort();
  (void)with_function(bytes, kFunctionFinal);
  (void)entry_station(static_cast<int>(size) - 5, data != nullptr && size > 0 ? data[0] : 0);
  return 0;
}
