// Result codes used by this part of the library.
#pragma once

namespace plclink {

inline constexpr int kBadArgument = -10028;

}  // namespace plclink
