// Which COM ports (1 to 15) this computer has, for the programs that let a
// user choose one: a port is free when its device opens now, held when its
// communication manager runs (the manager owns the device, so it does not
// open), absent otherwise.
#pragma once

#include <span>

#include "plclink/export.h"

namespace plclink {

inline constexpr int kComPortCount = 15;

enum class ComPortState : int {
  absent = 0,
  free = 1,
  held_by_manager = -1,
};

// The state of COM1 to COM15, in that order. A free port's device is
// opened exclusively and closed again at once.
PLCLINK_CXX_API void com_port_states(std::span<ComPortState, kComPortCount> states);

}  // namespace plclink
