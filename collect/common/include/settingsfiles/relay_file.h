// W_RELAY.PLC: 65 relay sets (0 for the local connection, 1 to 64 for the
// modem sites) of 600 entries, each naming relay words of one node that
// the main program reads as M relays numbered one after another.
// W_RELAY.CMT: one comment per set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kRelaySets = 65;
inline constexpr int kRelayEntries = 600;
inline constexpr std::int16_t kRelayAreaWR = 0;  // R relays as words
inline constexpr std::int16_t kRelayAreaWL = 1;  // L relays as words

#pragma pack(push, 1)

struct RelayFileHead {
  PlcFileHeader header;
  std::int16_t set_count;
};

// The first five words are what the main program hands on per entry.
struct RelayEntry {
  std::int16_t execute;     // 1: read
  std::int16_t node;        // 0-254
  std::int16_t area;        // kRelayAreaWR or kRelayAreaWL
  std::int16_t first_word;
  std::int16_t word_count;  // 1-16
  char comment[81];
  std::uint8_t unused[11];
};

struct RelaySetComment {
  char text[82];
};

#pragma pack(pop)

static_assert(sizeof(RelayFileHead) == 12);
static_assert(sizeof(RelayEntry) == 102);
static_assert(offsetof(RelayEntry, word_count) == 8);
static_assert(offsetof(RelayEntry, comment) == 10);
static_assert(sizeof(RelaySetComment) == 82);

inline constexpr std::size_t kRelaySetSize = sizeof(RelayEntry) * kRelayEntries;
static_assert(kRelaySetSize == 61200);
inline constexpr std::size_t relay_set_offset(int set) {
  return sizeof(RelayFileHead) + static_cast<std::size_t>(set) * kRelaySetSize;
}
inline constexpr std::size_t kRelayFileSize = relay_set_offset(kRelaySets);
static_assert(kRelayFileSize == 3978012);
inline constexpr std::size_t kRelayCommentsSize = sizeof(RelaySetComment) * kRelaySets;

}  // namespace settingsfiles
