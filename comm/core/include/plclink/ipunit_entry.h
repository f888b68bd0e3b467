// One Ethernet connection of a task, as its Ethernet manager keeps it in
// the shared table "KELMQORIPUNIT" + manager (512 entries). Packed and
// little-endian; the manager, the task start and the monitor all read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plclink {

inline constexpr std::size_t kIpunitAddressSize = 16;
inline constexpr std::size_t kIpunitTitleSize = 40;
inline constexpr int kIpunitEntryCount = 512;

#pragma pack(push, 1)

struct IpunitEntry {
  std::int16_t port_kind;                    // 5, 8 or 9
  std::int16_t task_number;
  std::int16_t computer_station;             // COMP_STATION
  char computer_address[kIpunitAddressSize]; // COMP_IP
  std::uint16_t computer_port;               // COMP_PORT; 0 = any
  char unit_address[kIpunitAddressSize];     // PLC_IP
  std::uint16_t unit_port;                   // PLC_PORT
  std::int16_t unit_station;                 // PLC_STATION
  char title[kIpunitTitleSize];              // ET_SETTING_TITLE
  std::uint16_t timeout;                     // seconds
  std::int32_t connect_time;                 // seconds
  std::int16_t header;
  std::int16_t state;                        // kIpunit* states, set by the manager
};

#pragma pack(pop)

// States of an entry.
inline constexpr std::int16_t kIpunitListening = 1;  // server entry waiting for a unit
inline constexpr std::int16_t kIpunitAccepted = 2;   // a unit was accepted
inline constexpr std::int16_t kIpunitConnected = 9;  // server entry connected

inline constexpr std::size_t kIpunitEntrySize = 94;
inline constexpr std::size_t kIpunitTableSize = 48128;

static_assert(sizeof(IpunitEntry) == kIpunitEntrySize);
static_assert(kIpunitTableSize == kIpunitEntryCount * kIpunitEntrySize);
static_assert(offsetof(IpunitEntry, task_number) == 2);
static_assert(offsetof(IpunitEntry, computer_station) == 4);
static_assert(offsetof(IpunitEntry, computer_address) == 6);
static_assert(offsetof(IpunitEntry, computer_port) == 22);
static_assert(offsetof(IpunitEntry, unit_address) == 24);
static_assert(offsetof(IpunitEntry, unit_port) == 40);
static_assert(offsetof(IpunitEntry, unit_station) == 42);
static_assert(offsetof(IpunitEntry, title) == 44);
static_assert(offsetof(IpunitEntry, timeout) == 84);
static_assert(offsetof(IpunitEntry, connect_time) == 86);
static_assert(offsetof(IpunitEntry, header) == 90);
static_assert(offsetof(IpunitEntry, state) == 92);

}  // namespace plclink
