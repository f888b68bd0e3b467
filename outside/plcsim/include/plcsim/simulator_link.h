// The simulator link: the tables through which the core library starts a
// simulator in a slot and passes it texts. The core library owns the tables
// (a named shared memory block that every process maps); the simulator
// registers its window in its slot, sets the slot's ready event, and answers
// each request message by replacing the slot's text with its answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plcsim::link {

#pragma pack(push, 1)
// One PLC model the simulator can play, under two keys.
struct PlcNameEntry {
  char name[40];           // ended by a zero byte
  std::int32_t first_key;  // -1 ends the table
  std::int32_t second_key;
};

// One simulator instance.
struct SimulatorSlot {
  std::uint32_t window;    // the running simulator's endpoint; 0: slot free
  std::int32_t first_key;  // the model it plays
  std::int32_t second_key;
  char text[2060];         // request, then answer; ended by a zero byte
};
#pragma pack(pop)

static_assert(sizeof(PlcNameEntry) == 48);
static_assert(offsetof(PlcNameEntry, first_key) == 40);
static_assert(sizeof(SimulatorSlot) == 2072);
static_assert(offsetof(SimulatorSlot, first_key) == 4);
static_assert(offsetof(SimulatorSlot, second_key) == 8);
static_assert(offsetof(SimulatorSlot, text) == 12);

inline constexpr int kSlotCount = 99;
inline constexpr std::size_t kSlotTableBytes = kSlotCount * sizeof(SimulatorSlot);
static_assert(kSlotTableBytes == 205128);

// Names of the shared objects.
inline constexpr const char* kSlotTableName = "KELMqornetSmlSlot";
inline constexpr const char* kReadyEventFormat = "VELDPLC%03d";  // slot number

// The request message (WM_USER + 100); both parameters 0.
inline constexpr std::uint32_t kRequestMessage = 0x464;

}  // namespace plcsim::link
