// Many banks of a unit's shared memory in one call: "#37" reads and "#38"
// writes each bank the map selects, in ascending bank order, under one
// transaction lock; the data array holds the selected banks' elements one
// after the other. A bank that fails is ended at the station (QorAbort)
// and sent again, up to four attempts in all; a bank without an answer in
// time (-10012) is not sent again and ends the call.
//
// Results: 0; -10028 (no record, a memory type other than 0, 1, 14, 15, no
// bank selected, a selected bank with a count of 0 or a range past element
// 0xFFFF, no data: nothing is locked or sent); -10007 (task not open);
// -10054 (cancelled: the station's answer is ended first); -10101; or the
// last attempt's result: the PLC's code negated, -10099, -10100 (stopped
// through the record's cancel word), -10012 or another send result.
// Elements of banks done stay in the data array.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

PLCCMD_API std::int32_t Qor37_02(OpenRecord* open, std::int16_t station, std::uint8_t type,
                                 std::uint8_t unit, const char* map, const std::uint16_t* first,
                                 const std::uint16_t* count, std::uint16_t* data,
                                 std::int32_t show_progress);
PLCCMD_API std::int32_t Qor38_02(OpenRecord* open, std::int16_t station, std::uint8_t type,
                                 std::uint8_t unit, const char* map, const std::uint16_t* first,
                                 const std::uint16_t* count, const std::uint16_t* data,
                                 std::int32_t show_progress);
