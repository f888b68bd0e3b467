// Exports of the multi-bank shared-memory read and write.
#include "plccmd/shared_banks.h"

#include "banks/shared_banks.h"
#include "plclink/codes.h"

using namespace plccmd;

namespace {

// Fills the fields that a read and a write share, and leaves each direction's buffer field for the
// caller to set. The int16 station and the uint8 type and unit widen to int unchanged.
BankTransfer transfer_of(bool write, std::int16_t station, std::uint8_t type, std::uint8_t unit,
                         const char* map, const std::uint16_t* first,
                         const std::uint16_t* count, std::int32_t show_progress) {
  BankTransfer t;
  t.write = write;
  t.station = station;
  t.type = type;
  t.unit = unit;
  t.map = map;
  t.first = first;
  t.count = count;
  // Any non-zero value turns the progress dialog on.
  t.show_progress = show_progress != 0;
  return t;
}

}  // namespace

PLCCMD_API std::int32_t Qor37_02(OpenRecord* open, std::int16_t station, std::uint8_t type,
                                 std::uint8_t unit, const char* map, const std::uint16_t* first,
                                 const std::uint16_t* count, std::uint16_t* data,
                                 std::int32_t show_progress) {
  // The record is dereferenced below, so a null one is refused before any transfer starts.
  if (open == nullptr) return plclink::kErrBadArgument;
  BankTransfer t = transfer_of(false, station, type, unit, map, first, count, show_progress);
  // A read fills `data` with the selected banks' words, and `source` stays null.
  t.data = data;
  return transfer_banks(*open, t);
}

PLCCMD_API std::int32_t Qor38_02(OpenRecord* open, std::int16_t station, std::uint8_t type,
                                 std::uint8_t unit, const char* map, const std::uint16_t* first,
                                 const std::uint16_t* count, const std::uint16_t* data,
                                 std::int32_t show_progress) {
  if (open == nullptr) return plclink::kErrBadArgument;
  BankTransfer t = transfer_of(true, station, type, unit, map, first, count, show_progress);
  // A write sends from `data` through `source`, and the read buffer stays null.
  t.source = data;
  return transfer_banks(*open, t);
}
