// W_PCUNIT.PLC: which stations (0 to 99) the main program may address, one
// block for the local connection (0) and one per modem site (1 to 64).
#pragma once

#include <cstddef>
#include <cstdint>

namespace settingsfiles {

inline constexpr int kStationSelectionBlocks = 65;
inline constexpr int kSelectableStations = 100;

#pragma pack(push, 1)

struct StationSelectionHead {
  char version[8];  // "2.8", NUL-padded
};

struct StationSelectionBlock {
  std::uint8_t unused_head[76];
  std::int32_t selected[kSelectableStations];  // non-zero: selected
  std::uint8_t unused_tail[28];
};

#pragma pack(pop)

static_assert(sizeof(StationSelectionHead) == 8);
static_assert(sizeof(StationSelectionBlock) == 504);
static_assert(offsetof(StationSelectionBlock, selected) == 76);
static_assert(offsetof(StationSelectionBlock, unused_tail) == 476);

inline constexpr std::size_t station_block_offset(int block) {
  return sizeof(StationSelectionHead) +
         static_cast<std::size_t>(block) * sizeof(StationSelectionBlock);
}
inline constexpr std::size_t kStationSelectionSize = station_block_offset(kStationSelectionBlocks);

}  // namespace settingsfiles
