// Exports of the unit shared-memory commands, and the "#37" reply parser
// that the command library's multi-bank read shares.
#include "plclink/shared_memory.h"

#include <cstring>
#include <span>

#include "commands/command_template.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "shared_memory/shared_memory_commands.h"
#include "shared_memory/shared_memory_replies.h"

using namespace plclink;

namespace plclink {

// Decodes the record's reply text as one "#37" part into the array from `next` to `last`, both
// inclusive, and stores the outcome in record.result. It returns the pointer just past the last
// element filled, so a caller can pass it back as `next` for the following part. Example: `next`
// at element 0 and `last` at element 9 give room for 10 values, and a part holding 4 values
// returns next + 4.
std::uint16_t* Parse37Reply(RequestRecord& record, int type, std::uint16_t* next,
                            std::uint16_t* last) {
  // An unknown memory type is refused before the reply is looked at, and `next` comes back
  // unchanged.
  if (shared_element_chars(type) == 0) {
    record.result = kErrBadArgument;
    return next;
  }
  // `last` is inclusive, hence the +1; a null pointer or a `last` before `next` gives room 0, so
  // the span is empty and no value of the part can be stored.
  const std::size_t room = next == nullptr || last == nullptr || last < next
                               ? 0
                               : static_cast<std::size_t>(last - next) + 1;
  // The reply is read up to its NUL but never beyond kReplyReadSize, so a data buffer without a
  // terminator is not read past its end.
  const std::string_view reply(record.data, ::strnlen(record.data, kReplyReadSize));
  const Part37 part = parse_37_part(reply, type, std::span(next, room), 0);
  record.result = part.result;
  // part.next counts from the start of the span, which begins at `next`, so adding it gives the
  // absolute position.
  return room == 0 ? next : next + part.next;
}

}  // namespace plclink

namespace {

// Views the caller's signed array as unsigned words; a count of 0 or less gives an empty span.
std::span<std::uint16_t> elements_of(std::int16_t* elements, std::int16_t count) {
  return {reinterpret_cast<std::uint16_t*>(elements), count > 0 ? static_cast<std::size_t>(count) : 0};
}

}  // namespace

PLCLINK_API std::int32_t Qor37(OpenRecord* open, std::int16_t station, std::int8_t type,
                               std::uint8_t unit, std::uint8_t bank, std::int16_t first,
                               std::int16_t count, std::int16_t* elements) {
  // A count below 1 never reaches the command; the block itself is checked by read_shared_bank.
  if (open == nullptr || elements == nullptr || count < 1) return kErrBadArgument;
  return read_shared_bank(*open, {station, type, unit, bank, first}, elements_of(elements, count));
}

PLCLINK_API std::int32_t Qor38(OpenRecord* open, std::int16_t station, std::int8_t type,
                               std::uint8_t unit, std::uint8_t bank, std::int16_t first,
                               std::int16_t count, const std::uint16_t* elements) {
  if (open == nullptr || elements == nullptr || count < 1) return kErrBadArgument;
  return write_shared_bank(*open, {station, type, unit, bank, first},
                           {elements, static_cast<std::size_t>(count)});
}

// `first` here counts from bank 0 across banks; read_shared_range splits the range and refuses a
// null `elements`.
PLCLINK_API std::int32_t QorReadSharedMemory(OpenRecord* open, std::int16_t station,
                                             std::int8_t type, std::uint8_t unit,
                                             std::int32_t first, std::int32_t count,
                                             std::int16_t* elements) {
  if (open == nullptr) return kErrBadArgument;
  return read_shared_range(*open, station, type, unit, first, count,
                           reinterpret_cast<std::uint16_t*>(elements));
}

PLCLINK_API std::int32_t QorWriteSharedMemory(OpenRecord* open, std::int16_t station,
                                              std::int8_t type, std::uint8_t unit,
                                              std::int32_t first, std::int32_t count,
                                              const std::uint16_t* elements) {
  if (open == nullptr) return kErrBadArgument;
  return write_shared_range(*open, station, type, unit, first, count, elements);
}

// The ValueList forms: read_shared_list and write_shared_list check the list, its fill and its
// capacity.
PLCLINK_API std::int32_t qor_smem_read(OpenRecord* open, std::int16_t station, std::int32_t type,
                                       std::int32_t unit, std::int32_t bank, std::int32_t first,
                                       std::int32_t count, ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return read_shared_list(*open, {station, type, unit, bank, first}, count, list);
}

PLCLINK_API std::int32_t qor_smem_write(OpenRecord* open, std::int16_t station, std::int32_t type,
                                        std::int32_t unit, std::int32_t bank, std::int32_t first,
                                        std::int32_t count, ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return write_shared_list(*open, {station, type, unit, bank, first}, count, list);
}
