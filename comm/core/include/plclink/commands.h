// PLC text protocol commands of the command template: the reply classifier
// that every command (and the command library) uses, and the contact-block
// read. QorAbort, which ends a pending multi-part answer, is in
// transport.h.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;
using plclink::RequestRecord;

// Reads the reply of the record's task over the record's data (2050 bytes)
// and classifies it; the result is stored in the record and returned:
//   "$"                  0
//   "!" and a code       the code negated (decimal when it begins with a
//                        digit, else hexadecimal: "41" -41, "A3" -163)
//   "&" CR anywhere      -10100 (more parts follow)
//   empty                -10099
//   anything else        -10099 after a command frame; the record's result
//                        (the send's 0) after a frame that continues an
//                        exchange, whose later answer parts carry data only
PLCLINK_API std::int32_t QorGetResponse(RequestRecord* record);

// Reads `count` contacts of area `kind` (a DeviceKind with an area letter)
// of `station` from contact `start` into bits, one 0/1 value each. The read
// covers at most 29 words of 16 contacts; an answer in several parts is
// fetched whole (the record's cancel word can stop it, -10100).
// 0, -10007 (task not open), -10028 (bad arguments), -10099 (bad reply),
// the PLC's code, or the send's code; bits are written only on success.
PLCLINK_API std::int32_t QorRCCb(OpenRecord* open, std::int16_t station, std::int16_t kind,
                                 std::int16_t start, std::int16_t count, std::int16_t* bits);
