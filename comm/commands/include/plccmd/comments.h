// The PLC's comment area: the comment data (12-character records) and the
// comment directory (bytes), read and written whole.
//
// Every export takes the caller's area by its last byte and walks it
// downwards: the first character or byte on the wire belongs at the
// address given, the next one at the address below. A read stores no more
// than the total the PLC announces in its first answer (more: -10011 after
// the PLC's answer is ended) and reports in `length` what it stored, also
// after an error; Qor23D with a null length only asks whether the PLC
// answers. Qor27C sends length / 12 whole records.
//
// Results: 0, -10007 (task not open), -10028 (a missing area, or a station
// two characters cannot name), -10054 (cancelled), -10099 (a malformed
// answer), -10101, the PLC's code negated, or the code of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

PLCCMD_API std::int32_t Qor23C(OpenRecord* open, std::int16_t station, std::uint16_t* length,
                               char* last);
PLCCMD_API std::int32_t Qor23D(OpenRecord* open, std::int16_t station, std::uint16_t* length,
                               std::uint8_t* last);
PLCCMD_API std::int32_t Qor27C(OpenRecord* open, std::int16_t station, std::uint16_t length,
                               const char* last);
PLCCMD_API std::int32_t Qor27D(OpenRecord* open, std::int16_t station, std::uint16_t length,
                               const std::uint8_t* last);
