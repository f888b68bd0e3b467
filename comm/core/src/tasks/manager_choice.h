// Which manager process serves a record's port.
#pragma once

#include "plclink/records.h"

namespace plclink {

// The manager index for the record's port kind and number, or -10002 for
// a port that has no manager (no port, kind 4, an unknown kind, or a port
// or board number outside its kind's managers). Ethernet kinds take the
// Ethernet rule below.
int choose_manager(const OpenRecord& record);

// The Ethernet rule: the manager the record names; else a running manager
// that serves its destination already; else, for a task that wants an
// Ethernet manager of its own, the first one not running or without
// connections; else the least loaded running one (5 when none runs).
// Raises the GlobalBlock's Ethernet manager count to 16 and to the
// record's THREAD, at most 64. A destination conflict on a running
// manager fails the choice with its code (-10044 to -10047).
int choose_ethernet_manager(const OpenRecord& record);

}  // namespace plclink
