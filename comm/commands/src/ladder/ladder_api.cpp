// Exports of the ladder block write and insert.
#include "plccmd/ladder_writes.h"

#include "ladder/ladder_writes.h"
#include "plclink/codes.h"

using namespace plccmd;

// The unnamed 16-bit parameter is ignored. write_ladder_block makes all the range checks and
// returns a positive check code, with its position in `position`.
PLCCMD_API std::int32_t Qor31(OpenRecord* open, std::int16_t station, std::int16_t,
                              std::int8_t block, std::int32_t first, std::int32_t second,
                              std::int32_t count, const std::uint16_t* words,
                              std::int32_t* position) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return write_ladder_block(*open, {false, station, block, first, second, count, words},
                            position);
}

// An insert at `at`; second stays 0 because the "#32" header carries no second number.
PLCCMD_API std::int32_t Qor32(OpenRecord* open, std::int16_t station, std::int16_t,
                              std::int8_t block, std::int32_t at, std::int32_t count,
                              const std::uint16_t* words, std::int32_t* position) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return write_ladder_block(*open, {true, station, block, at, 0, count, words}, position);
}
