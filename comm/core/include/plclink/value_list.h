// ValueList: the caller's list of 32-bit slots that the link information
// reads, the unit shared-memory commands and the configuration list
// commands fill.
//   slot 0   the number of slots of the whole list (its capacity)
//   slot 1   the fill index: the next slot to fill
//   slot 2.. the values
// A read stores each value at the fill index and advances it; when the
// advanced index reaches the capacity, it is set back by one and the read
// ends with -10028 (the values read so far stay). A list whose fill index
// is not inside its value slots is refused with -10028 before anything is
// sent.
#pragma once

#include <cstdint>

namespace plclink {

using ValueList = std::int32_t;

inline constexpr int kValueListCapacitySlot = 0;
inline constexpr int kValueListFillSlot = 1;
inline constexpr int kValueListFirstValueSlot = 2;

}  // namespace plclink
