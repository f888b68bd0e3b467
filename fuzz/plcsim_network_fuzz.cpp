// The simulator's network text (--network) and the routes frames take
// through it. Any text gives a network or an error; any route and station
// reach a PLC of the network or none, and its answers stay within it.
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "plcsim/network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view route = in.text_until('\0');
  const std::string_view station = in.text_until('\0');
  const std::string_view text = in.rest();
  auto plan = plcsim::parse_network_text(text);
  if (!plan) return 0;
  if (plan->plcs.empty() || plan->line_plc < 0 ||
      static_cast<std::size_t>(plan->line_plc) >= plan->plcs.size()) {
    std::abort();
  }
  std::vector<bool> present(65, true);
  present[static_cast<std::size_t>(route.size() % 65)] = false;
  const auto stop = plcsim::reach_station(*plan, route, station, present);
  if (!stop) return 0;
  if (stop->plc < 0 || static_cast<std::size_t>(stop->plc) >= plan->plcs.size()) std::abort();
  const auto& plc = plan->plcs[static_cast<std::size_t>(stop->plc)];
  if (stop->unit && (*stop->unit < 0 || static_cast<std::size_t>(*stop->unit) >= plc.units.size())) {
    std::abort();
  }
  for (const char* command : {"34", "LA", "MH000600", "RT"}) {
    (void)plcsim::network_command(*plan, *stop, command, present);
  }
  return 0;
}
