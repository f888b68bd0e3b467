// How long a manager may work on one request: what its port's rules let it
// spend connecting, trying a frame again, writing it again while its reply
// is missing, and pausing in between, or dialling. A caller that has waited
// that long and a margin for an answer has found a manager that stopped;
// one that has not, must not take the manager for gone.
#pragma once

#include <cstdint>
#include <filesystem>

#include "plclink/records.h"

namespace plclink {

// The manager's own settings that shape its work on a request, as it reads
// them from the settings file when it starts (a missing file or key gives
// the same defaults).
struct ManagerRules {
  int serial_resend_count = 3;      // [INTERVAL] RETRY
  int serial_resend_timeout_s = 1;  // [INTERVAL] RETRYTIME
  int ether_retry = 5;              // [ETHERNETRETRY] RETRY
  int ether_after_close_s = 0;      // [ETHERNETRETRY] AFTERCLOSE
  int broadcast_pause_ms = 1000;    // [SLEEP0FF] SLPTIME
};
ManagerRules read_manager_rules(const std::filesystem::path& settings_file);

// What one request of a task asks of its manager.
struct RequestTerms {
  int port_kind = 0;
  std::uint32_t timeout_s = 0;        // the reply time-out the manager waits
  std::uint32_t dial_wait_s = 0;      // a modem's dial (MODEMOUT)
  std::int32_t station_pause_ms = 0;  // before a frame to another station (ITRTIME)
  std::int32_t connect_time_s = 0;    // an Ethernet connect (CONTIME; 0: the longest)
  ManagerRules rules;
};

// The longest the manager may spend on the line for one request of these
// terms, in ms (opening the port and the like not counted). Pure.
std::uint64_t line_work_ms(const RequestTerms& terms);

// The terms of a request of `record`'s task to a manager whose port was
// opened with `port` (its first client's open data): the longer of the
// task's and the port's values where the manager uses the port's; a
// request's own time-out override (seconds, above 0) replaces both.
RequestTerms request_terms(const OpenRecord& record, const OpenRecord& port,
                           std::int32_t timeout_override, const ManagerRules& rules);

}  // namespace plclink
