// Exports of the unit data commands.
#include "plccmd/unit_data.h"

#include "plclink/codes.h"
#include "unit_data.h"

using namespace plccmd;

// A null record is refused here because read_unit_data takes a reference. The 16-bit station and
// the byte kind widen to int unchanged.
PLCCMD_API std::int32_t QorETRDFull(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                                    std::uint32_t size, char* buffer) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return read_unit_data(*open, station, kind, size, buffer);
}

PLCCMD_API std::int32_t QorETWDFull(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                                    std::uint32_t length, const std::uint8_t* data) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return write_unit_data(*open, station, kind, length, data);
}

// Any non-zero show becomes true.
PLCCMD_API std::int32_t QorL0(OpenRecord* open, std::int16_t station, const std::uint8_t* header,
                              const char* text, char* answer, std::int16_t show) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return link_parameters(*open, station, header, text, answer, show != 0);
}
