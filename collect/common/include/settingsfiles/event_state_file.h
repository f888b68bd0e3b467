// W_EVENT.PLC: the states of the 1600 events V0 to V99F between two runs of
// the main program, one byte each (0 off, 1 on), no head.
#pragma once

#include <cstddef>

namespace settingsfiles {

inline constexpr int kEventCount = 1600;
inline constexpr std::size_t kEventStateSize = kEventCount;

}  // namespace settingsfiles
