/*
 * Copies the communication library's per-port COM states into the caller's list and counts the
 * non-zero entries.
 */
#include "dialogs/com_probe.h"

#include <algorithm>
#include <array>

#include "plclink/com_ports.h"

namespace commsetup {

int ProbeComPorts(int* list, int count) {
  if (list == nullptr || count < 1) return -1;
  std::array<plclink::ComPortState, plclink::kComPortCount> states{};
  plclink::com_port_states(states);
  // Entries past kComPortCount are never written, so a larger count fills only the first ports.
  const int n = std::min(count, plclink::kComPortCount);
  int present = 0;
  for (int i = 0; i < n; ++i) {
    list[i] = static_cast<int>(states[static_cast<std::size_t>(i)]);
    if (list[i] != 0) ++present;
  }
  return present;
}

}  // namespace commsetup
