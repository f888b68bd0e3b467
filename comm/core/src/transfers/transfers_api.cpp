// Exports of the block, program and system-register transfers.
#include "plclink/transfers.h"

#include "plclink/codes.h"
#include "transfers/transfer_commands.h"

using namespace plclink;

// Reads a byte block with five-digit addresses. A null record or count pointer returns
// kErrBadArgument before any request is made; `buffer` is passed on as given.
PLCLINK_API std::int32_t Qor10(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t last, std::int32_t* count, std::uint8_t* buffer) {
  if (open == nullptr || count == nullptr) return kErrBadArgument;
  return read_byte_block(*open, station, ByteAddressing::five_digits, first, last, *count, buffer);
}

// Byte writes take the count by value, so only the record pointer is checked.
PLCLINK_API std::int32_t Qor11(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t count, const std::uint8_t* bytes) {
  if (open == nullptr) return kErrBadArgument;
  return write_byte_frames(*open, station, first, count, bytes);
}

// Same as Qor10, but with four-digit addresses and, per ByteAddressing, no transaction lock.
PLCLINK_API std::int32_t Qor12(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t last, std::int32_t* count, std::uint8_t* buffer) {
  if (open == nullptr || count == nullptr) return kErrBadArgument;
  return read_byte_block(*open, station, ByteAddressing::four_digits, first, last, *count, buffer);
}

// Sent through write_byte_block_continued rather than write_byte_frames, with the same arguments
// as Qor11.
PLCLINK_API std::int32_t Qor13(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t count, const std::uint8_t* bytes) {
  if (open == nullptr) return kErrBadArgument;
  return write_byte_block_continued(*open, station, first, count, bytes);
}

// `count` stays a pointer for read_program, so only the record is checked here. `route` widens
// from int8 to int.
PLCLINK_API std::int32_t QorRP_GR(OpenRecord* open, std::int16_t station, std::int8_t route,
                                  std::int32_t first, std::int32_t last, std::int32_t* count,
                                  std::int16_t* words) {
  if (open == nullptr) return kErrBadArgument;
  return read_program(*open, station, route, first, last, count, words);
}

// The sixteen-bit first and count widen to int for the shared register read.
PLCLINK_API std::int32_t QorRR(OpenRecord* open, std::int16_t station, std::int16_t first,
                               std::int16_t count, std::int16_t* words) {
  if (open == nullptr) return kErrBadArgument;
  return read_system_registers(*open, station, first, count, words);
}

// The words are passed on as given; only the record pointer is checked.
PLCLINK_API std::int32_t QorWR(OpenRecord* open, std::int16_t station, std::int16_t first,
                               std::int16_t count, const std::int16_t* words) {
  if (open == nullptr) return kErrBadArgument;
  return write_system_registers(*open, station, first, count, words);
}

// The three output pointers go through to read_3d00 as given.
PLCLINK_API std::int32_t Qor3D00(OpenRecord* open, std::int16_t station, std::int16_t* first,
                                 std::int16_t* second, std::int16_t* third) {
  if (open == nullptr) return kErrBadArgument;
  return read_3d00(*open, station, first, second, third);
}

// `count` is dereferenced here, so it is checked; `number` stays a pointer. `kind` widens from
// int8.
PLCLINK_API std::int32_t Qor3D02(OpenRecord* open, std::int16_t station, std::int8_t kind,
                                 std::int32_t* number, std::int32_t* count, std::int16_t* words) {
  if (open == nullptr || count == nullptr) return kErrBadArgument;
  return read_3d(*open, station, kind, number, *count, words);
}

// All three pointers are checked, since both lists are dereferenced into references for
// register_devices.
PLCLINK_API std::int32_t Qor28(OpenRecord* open, std::int16_t station, std::int16_t a,
                               std::int16_t b, std::int16_t c, const FirstRegistrationList* first,
                               const SecondRegistrationList* second) {
  if (open == nullptr || first == nullptr || second == nullptr) return kErrBadArgument;
  return register_devices(*open, station, a, b, c, *first, *second);
}
