// The shared memory of a PLC's units: "#37" reads and "#38" writes
// elements of one bank, addressed by memory type, unit byte, bank and
// element range, over as many frames as the data take, under the manager's
// transaction lock (no other task's frame comes between; a caller that
// holds the lock may call them).
//
// Memory types: 0 and 15 hold 16-bit words (four hexadecimal characters
// in frames, low byte first), 1 and 14 bytes (two characters; a byte is
// kept in a 16-bit element). A bank holds 1024 words or 2048 bytes.
//
// Qor37 frames start with "<" when the station takes extended commands
// (its capability flags from the status read), else "%"; Qor38 and the
// value-list calls always use "%". The record's cancel word set to 1 stops
// an exchange between frames: the station's exchange is ended (QorAbort)
// and the result is -10100.
//
// Results: 0; -10007 task not open; -10028 argument errors (found before
// anything is sent); the PLC's code for a "!" reply; -10099 a bad reply;
// -10100 more frames or stopped; -10101 the transaction lock not had in
// time; transport codes as they are.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"
#include "plclink/value_list.h"

namespace plclink {

inline constexpr int kSharedWordBankSize = 1024;  // types 0 and 15
inline constexpr int kSharedByteBankSize = 2048;  // types 1 and 14
inline constexpr int kSharedBankLast = 255;

// Decodes one reply part of "#37" that the record's data hold (as the
// command template reads it) into the elements from `next` to `last`
// (inclusive), never past `last`: returns the element after the last one
// filled. The record's result becomes 0 (the last part), -10100 (more
// parts follow), the PLC's code ("!", nothing stored), -10099 (a garbled
// value, or more elements than fit up to `last`: the values before it are
// stored; or a "$" part that does not repeat "37": nothing stored) or
// -10028 (a bad type, nothing stored).
PLCLINK_CXX_API std::uint16_t* Parse37Reply(RequestRecord& record, int type, std::uint16_t* next,
                                            std::uint16_t* last);

}  // namespace plclink

using plclink::OpenRecord;
using plclink::ValueList;

// "#37": count elements of one bank from `first` into elements[count].
PLCLINK_API std::int32_t Qor37(OpenRecord* open, std::int16_t station, std::int8_t type,
                               std::uint8_t unit, std::uint8_t bank, std::int16_t first,
                               std::int16_t count, std::int16_t* elements);
// "#38": count elements from elements[count] into one bank.
PLCLINK_API std::int32_t Qor38(OpenRecord* open, std::int16_t station, std::int8_t type,
                               std::uint8_t unit, std::uint8_t bank, std::int16_t first,
                               std::int16_t count, const std::uint16_t* elements);
// A range of any length from element `first` (counted from bank 0): one
// Qor37 (Qor38) per bank it touches; the first error ends it. A negative
// first or count, a count of 0, or a range past bank 255 gives -10028.
PLCLINK_API std::int32_t QorReadSharedMemory(OpenRecord* open, std::int16_t station,
                                             std::int8_t type, std::uint8_t unit,
                                             std::int32_t first, std::int32_t count,
                                             std::int16_t* elements);
PLCLINK_API std::int32_t QorWriteSharedMemory(OpenRecord* open, std::int16_t station,
                                              std::int8_t type, std::uint8_t unit,
                                              std::int32_t first, std::int32_t count,
                                              const std::uint16_t* elements);
// "#37" into a ValueList: the values are appended at its fill index (a
// part that does not fit is refused whole, -10028). A stop (cancel word 1)
// clears the values and sets the fill index back to where the first part
// left it.
PLCLINK_API std::int32_t qor_smem_read(OpenRecord* open, std::int16_t station, std::int32_t type,
                                       std::int32_t unit, std::int32_t bank, std::int32_t first,
                                       std::int32_t count, ValueList* list);
// "#38" from a ValueList holding exactly count values (fill index count +
// 2): each frame's values are removed from the list as they go, so that on
// an error the values not sent are at its start. A stop clears the values
// and sets the fill index back to where the first frame left it.
PLCLINK_API std::int32_t qor_smem_write(OpenRecord* open, std::int16_t station, std::int32_t type,
                                        std::int32_t unit, std::int32_t bank, std::int32_t first,
                                        std::int32_t count, ValueList* list);
