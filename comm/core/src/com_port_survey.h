// Which COM ports this computer can use: a port counts when its manager
// runs (the manager holds it open) or when it opens now, exclusively.
#pragma once

namespace plclink {

bool com_port_usable(int com_number);

// True when any of COM1 to COM15 is usable (stops at the first one).
bool any_com_port_usable();

}  // namespace plclink
