// One Ethernet destination of the per-station destination list, as the
// settings dialogs keep it in an array (an all-zero entry ends a list).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plclink {

#pragma pack(push, 1)
struct DestinationEntry {
  std::int16_t station;    // 1 to 254
  std::int16_t unit_flag;  // 1: an Ethernet unit is used, 2: not
  std::int32_t unit_port;
  std::int32_t computer_port;
  char unit_address[16];  // dotted address text, NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(DestinationEntry) == 28);
static_assert(offsetof(DestinationEntry, unit_flag) == 2);
static_assert(offsetof(DestinationEntry, unit_port) == 4);
static_assert(offsetof(DestinationEntry, computer_port) == 8);
static_assert(offsetof(DestinationEntry, unit_address) == 12);

}  // namespace plclink
