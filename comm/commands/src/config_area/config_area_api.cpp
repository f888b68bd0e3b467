// Exports of the configuration area batch read and write.
#include "plccmd/config_area.h"

#include "config_area/config_area.h"
#include "plclink/codes.h"

using namespace plccmd;

PLCCMD_API std::int32_t QorCG100(OpenRecord* open, std::int16_t station, std::uint16_t capacity,
                                 std::int16_t* words, std::int16_t* count) {
  // A null words pointer is accepted only with zero capacity, so the read can still run and report
  // its count with no room to store words.
  if (open == nullptr || (words == nullptr && capacity > 0)) return plclink::kErrBadArgument;
  // When words is null the span gets length zero, which meets read_config_area's rule that a null
  // span must be empty.
  return read_config_area(*open, station, std::span<std::int16_t>(words, words ? capacity : 0),
                          count);
}

PLCCMD_API std::int32_t QorCG110(OpenRecord* open, std::int16_t station, std::uint16_t count,
                                 const std::int16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The write keeps the same rule, and an empty span still yields one command frame that carries
  // no words.
  if (words == nullptr && count > 0) return plclink::kErrBadArgument;
  return write_config_area(*open, station, std::span<const std::int16_t>(words, words ? count : 0));
}
