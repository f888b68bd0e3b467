// The bodies of the shared-memory exports (plclink/shared_memory.h).
#pragma once

#include <cstdint>
#include <span>

#include "plclink/records.h"
#include "plclink/value_list.h"

namespace plclink {

// Where a bank exchange goes: station, memory type, unit byte, bank and
// its first element.
struct SharedBlock {
  int station = 0;
  int type = 0;
  int unit = 0;
  int bank = 0;
  int first = 0;
};

int read_shared_bank(OpenRecord& open, const SharedBlock& block, std::span<std::uint16_t> out);
int write_shared_bank(OpenRecord& open, const SharedBlock& block,
                      std::span<const std::uint16_t> values);
// A range from element `first` counted from bank 0, one bank exchange per
// bank it touches.
int read_shared_range(OpenRecord& open, int station, int type, int unit, int first, int count,
                      std::uint16_t* elements);
int write_shared_range(OpenRecord& open, int station, int type, int unit, int first, int count,
                       const std::uint16_t* elements);
int read_shared_list(OpenRecord& open, const SharedBlock& block, int count, ValueList* list);
int write_shared_list(OpenRecord& open, const SharedBlock& block, int count, ValueList* list);

}  // namespace plclink
