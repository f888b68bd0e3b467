// Exports of the Ethernet-unit commands.
#include "plclink/ether_unit.h"

#include "ether_unit/unit_commands.h"
#include "plclink/codes.h"

using namespace plclink;

// Each export returns kErrBadArgument for a null open record, and for a null buffer or data
// pointer where one is needed, before any exchange. Otherwise it hands the call to the unit
// command body.
PLCLINK_API std::int32_t QorETAB(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return kErrBadArgument;
  return unit_abort(*open, station);
}

PLCLINK_API std::int32_t QorETRD(OpenRecord* open, std::int16_t station, char space,
                                 std::int32_t address, std::int32_t count, unsigned char* buffer,
                                 std::int32_t* read, std::int32_t* value) {
  // unit_read copies at most `count` bytes into `buffer`, so `buffer` needs that room.
  if (open == nullptr || buffer == nullptr) return kErrBadArgument;
  return unit_read(*open, station, space, address, count, buffer, read, value);
}

// Outputs are written only after a status reply decodes with kOk, and each null output is skipped.
// The four void pointers are never read.
PLCLINK_API std::int32_t QorETRT(OpenRecord* open, std::int16_t station, unsigned char* s1,
                                 std::int16_t* s2, std::int32_t* s3, std::int32_t* s4,
                                 void* /*unused1*/, void* /*unused2*/, unsigned char* s5,
                                 unsigned char* s6, void* /*unused3*/, void* /*unused4*/) {
  if (open == nullptr) return kErrBadArgument;
  UnitStatus status{};
  const int result = unit_status(*open, station, status);
  if (result != kOk) return result;
  if (s1 != nullptr) *s1 = status.s1;
  if (s2 != nullptr) *s2 = status.s2;
  if (s3 != nullptr) *s3 = status.s3;
  if (s4 != nullptr) *s4 = status.s4;
  if (s5 != nullptr) *s5 = status.s5;
  if (s6 != nullptr) *s6 = status.s6;
  return kOk;
}

// The count is not checked here; unit_write returns kErrBadArgument for a negative count.
PLCLINK_API std::int32_t QorETWD(OpenRecord* open, std::int16_t station, char space,
                                 std::int32_t address, std::int32_t count,
                                 const unsigned char* data, std::int32_t* sent,
                                 std::int32_t* value) {
  if (open == nullptr || data == nullptr) return kErrBadArgument;
  return unit_write(*open, station, space, address, count, data, sent, value);
}

PLCLINK_API std::int32_t QorETFW(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return kErrBadArgument;
  return unit_fw(*open, station);
}
