// The records the main program hands to plctools: the work block of a
// connection, the device read lists, the link table and the list of link
// words to refresh. All in-process; the work block and the read lists keep
// the byte layout their callers address by offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plctools {

inline constexpr int kStations = 255;  // 0 to 254

// State words of the work block.
inline constexpr std::int16_t kStationAnswers = 0;
inline constexpr std::int16_t kStationSilent = -1;

// Link types of a station (its data attribute).
inline constexpr std::int16_t kLinkTypeUnknown = 0;   // never answered a status read
inline constexpr std::int16_t kLinkTypeStandard = 1;
inline constexpr std::int16_t kLinkTypeUnsigned = 2;  // words unsigned, bit lists of 20

#pragma pack(push, 1)

struct PlcWorkBlock {
  std::int16_t pc_type;                    // TAVRO.INI [SYSTEM] PCTYPE
  std::int16_t node;                       // station of the last exchange
  std::int16_t command;                    // command code of the last exchange
  std::uint8_t reserved6[510];
  std::int16_t station_state[kStations];   // kStationAnswers or kStationSilent
  std::int16_t link_type[kStations];
  std::uint8_t reserved1536[4590];
  std::int16_t own_station;                // 1-based, set by the program
  std::int16_t relay_rows;                 // rows of the relay table
};

// One wanted device of a read list; value receives a word sign-extended,
// or a bit as 0 or 1.
struct DeviceReadItem {
  std::int32_t kind;
  std::int32_t number;
  std::int32_t value;
  std::int32_t reserved;
};

// A count and that many items (the caller allocates the room).
struct DeviceReadList {
  std::int32_t count;
  DeviceReadItem items[];
};

#pragma pack(pop)

static_assert(sizeof(PlcWorkBlock) == 6130);
static_assert(offsetof(PlcWorkBlock, node) == 2);
static_assert(offsetof(PlcWorkBlock, command) == 4);
static_assert(offsetof(PlcWorkBlock, station_state) == 516);
static_assert(offsetof(PlcWorkBlock, link_type) == 1026);
static_assert(offsetof(PlcWorkBlock, own_station) == 6126);
static_assert(offsetof(PlcWorkBlock, relay_rows) == 6128);
static_assert(sizeof(DeviceReadItem) == 16);
static_assert(sizeof(DeviceReadList) == 4);

inline constexpr std::int32_t kReadListMax = 16384;

// Bytes of a read list of `count` items.
inline constexpr std::size_t read_list_bytes(std::int32_t count) {
  return sizeof(DeviceReadList) + static_cast<std::size_t>(count) * sizeof(DeviceReadItem);
}

// The link table of the main program, in 16-bit words: 256 relay words for
// each of the stations 1 to 64 (M relay n of a station is bit n % 16 of its
// word n / 16), the link registers m0 to m4095, then the relay table of 600
// rows of five words that the program keeps for itself. plctools writes the
// relay words and the link registers only.
inline constexpr int kLinkWordsPerStation = 256;
inline constexpr int kLinkStations = 64;
inline constexpr int kLinkRegisterBase = kLinkWordsPerStation * kLinkStations;  // 16384
inline constexpr int kLinkRegisters = 4096;
inline constexpr int kRelayTableBase = kLinkRegisterBase + kLinkRegisters;
inline constexpr int kRelayRowsMax = 600;
inline constexpr int kRelayRowWords = 5;  // node, area, first word, words, running sum
inline constexpr int kLinkTableWords = kRelayTableBase + kRelayRowsMax * kRelayRowWords;

// Relay areas of a relay row.
inline constexpr std::int16_t kRelayAreaWR = 0;
inline constexpr std::int16_t kRelayAreaWL = 1;

// Relay words of the own station that PlcReadLinkWords refreshes; filled by
// PlcAddLinkWord, which also notes the link table the words go to.
struct PlcLinkWordList {
  std::int16_t* link_table;
  std::int32_t count;
  std::int16_t words[kLinkWordsPerStation];
};

}  // namespace plctools
