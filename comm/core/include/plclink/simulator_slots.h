// The tables of the simulator link, shared by every process that loads the
// core library and by the simulator program (which includes this header
// only and does not link the library): the PLC-name table (the models the
// simulator plays) and the slot table (one record per running simulator).
// Both live in named shared memory blocks; their layouts are fixed.
//
// A simulator started for slot n registers its endpoint and model keys in
// record n - 1, sets the event "VELDPLC%03d" of its slot, and answers each
// request message by replacing the record's text with its answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/object_names.h"

namespace plclink {

#pragma pack(push, 1)

// One PLC model the simulator can play, under two keys (its model code and
// version). A record whose first key is -1 ends the table.
struct PlcNameEntry {
  char name[40];  // ended by a zero byte
  std::int32_t first_key;
  std::int32_t second_key;
};

// One simulator instance.
struct SimulatorSlot {
  std::uint32_t window;  // the running simulator's endpoint; 0: slot free
  std::int32_t first_key;  // the model it plays
  std::int32_t second_key;
  char text[2060];  // request, then answer; ended by a zero byte
};

// The block that holds the PLC-name table: a word that says whether it has
// been filled, then the records and room for the end record.
inline constexpr int kPlcNameCapacity = 127;
struct PlcNameBlock {
  std::uint32_t filled;  // 1 once the table has been read from its file
  std::uint32_t reserved;
  PlcNameEntry entries[kPlcNameCapacity + 1];
};

#pragma pack(pop)

static_assert(sizeof(PlcNameEntry) == 48);
static_assert(offsetof(PlcNameEntry, first_key) == 40);
static_assert(offsetof(PlcNameEntry, second_key) == 44);
static_assert(sizeof(SimulatorSlot) == 2072);
static_assert(offsetof(SimulatorSlot, first_key) == 4);
static_assert(offsetof(SimulatorSlot, second_key) == 8);
static_assert(offsetof(SimulatorSlot, text) == 12);
static_assert(offsetof(PlcNameBlock, entries) == 8);

inline constexpr std::int32_t kPlcNameEnd = -1;  // first key of the end record
inline constexpr std::int32_t kSlotFieldKeep = -1;  // QorSetdataForSmldata: leave the field

// Slot numbers 1 to 99 (0 stands for 1); record n - 1.
inline constexpr int kSimulatorSlotCount = 99;
inline constexpr std::size_t kSlotTableBytes = kSimulatorSlotCount * sizeof(SimulatorSlot);
static_assert(kSlotTableBytes == 205128);
inline constexpr std::size_t kSlotTextSize = sizeof(SimulatorSlot::text);

// Names of the shared blocks.
inline constexpr std::string_view kSlotTableName = "KELMqornetSmlSlot";
inline constexpr std::string_view kPlcNameTableName = "KELMqornetSmlName";
// The ready event of a slot: simulator_event_name (object_names.h).

// The request message (WM_USER + 100); both parameters 0.
inline constexpr std::uint32_t kSimulatorRequestMessage = 0x464;

// The file beside the simulator program in the install folder that lists
// the models it plays, one per line: name, model code and version, with
// tabs between them ("#" starts a comment line). The library fills the
// PLC-name table from it when the table is first mapped.
inline constexpr const char* kSimulatorModelsFile = "plcsim_models.txt";

}  // namespace plclink
