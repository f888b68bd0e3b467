// The COM ports the serial dialog lists.
#pragma once

#include <cstdint>

namespace commsetup {

// Fills up to 15 entries of `list` (COM1 first): non-zero for a port whose
// device opens now, -1 for a port held by a running communication manager,
// 0 for an absent port; returns the count of present ports (both kinds),
// or -1 when the list is null or `count` is below 1.
int ProbeComPorts(int* list, int count);

}  // namespace commsetup
