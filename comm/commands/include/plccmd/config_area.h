// A PLC unit's whole configuration area in one call: "#CG100" reads it,
// "#CG110" writes it, as 16-bit words over as many frames as they take,
// with the self-placing progress window once more than one frame is
// needed. Every frame names the station as the first one does: "AA" for
// 170, "FF" for 255, "EE" for 0 and any station that two digits cannot
// name, else "%02d". Nobody answers frames to every station ("FF"):
// QorCG110 sends them all in turn and ends with the last one's send,
// QorCG100 ends with -10099 (no reply) and its words untouched.
//
// Results: 0; -10007 (task not open); -10028 (no words where some are
// needed); -10054 (cancelled: the station's answer is ended first);
// -10099 (an unusable answer, or one that ends before the words it
// announced); -10100 (QorCG100: the capacity was reached while the PLC
// still had words; its answer is ended); -10101; the PLC's code negated;
// the code of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// At most `capacity` words into `words`; `count` (may be null) gets the
// number stored.
PLCCMD_API std::int32_t QorCG100(OpenRecord* open, std::int16_t station, std::uint16_t capacity,
                                 std::int16_t* words, std::int16_t* count);
PLCCMD_API std::int32_t QorCG110(OpenRecord* open, std::int16_t station, std::uint16_t count,
                                 const std::int16_t* words);
