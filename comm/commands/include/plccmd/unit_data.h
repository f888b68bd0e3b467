// Settings images of communication units moved over many frames: the data
// of an Ethernet unit (long frames, addressed by the unit's own answers,
// with the self-placing progress window) and the network parameters of a
// link unit.
//
// Results: 0, -10007 (task not open), -10028 (a station these frames
// cannot name, a missing buffer, a parameter text with a byte that ends or
// continues a frame: nothing is locked or sent), -10054 (cancelled),
// -10013 (a check-code error: the unit's sequence is ended with QorETAB),
// -10099, -10010 (QorL0: an answer over 2048 characters; nothing copied),
// -10101, the PLC's code negated, or the code of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Stations 0 ("EE"), 1..99, 170 ("AA"), 255 ("FF"); kind 1 reads area 'M',
// any other 'B'. Bytes beyond `size` are dropped. Nobody answers frames to
// every unit ("FF"), and only answers say where the next frame goes: both
// end after the first frame with -10099 (no reply), the buffer untouched.
PLCCMD_API std::int32_t QorETRDFull(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                                    std::uint32_t size, char* buffer);
PLCCMD_API std::int32_t QorETWDFull(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                                    std::uint32_t length, const std::uint8_t* data);
// Station 0 ("EE"), 1000 (the link unit, "AA") or 1..99; an 8-byte header;
// the answer (at most 2048 characters, no NUL added) goes to `answer`.
PLCCMD_API std::int32_t QorL0(OpenRecord* open, std::int16_t station, const std::uint8_t* header,
                              const char* text, char* answer, std::int16_t show);
