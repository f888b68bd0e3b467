// The survey of usable COM ports (1 to 15) for the programs that let a user
// choose one.
#pragma once

#include <span>

#include "plclink/com_ports.h"

namespace plclink {

// Fills `list` with the usable COM numbers in rising order (the rest 0) and
// returns their count. A port is usable when its manager runs (it holds
// the port) or when its device can be opened now (com_port_states).
int survey_com_ports(std::span<int, kComPortCount> list);

// True when this computer has any COM port at all, usable or busy.
bool any_com_port_exists();

}  // namespace plclink
