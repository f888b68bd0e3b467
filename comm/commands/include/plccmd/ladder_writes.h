// Changing the ladder program of a running PLC: a block of program words
// written over a range ("#31") or inserted ("#32"), in the program area or
// in a numbered block ("#EX0031nn", "#EX0032nn"), over as many frames as
// the words take (17 words a "%" frame, 500 a "<" frame).
//
// Results: 0; a positive value: the code of the PLC's program check, whose
// program position goes to `position`; -10007 (task not open), -10028 (a
// station, block number or field these frames cannot carry, no words:
// nothing is sent), -10052 (a word count below 1: nothing is sent),
// -10054 (cancelled), -10099 (an answer that is neither "$" nor "!" after
// the last frame, or a "$" before it), -10101, the PLC's code negated, or
// the code of a failed send.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Stations 0 ("EE") and 1..99; block 1..99 selects the numbered block, 0
// or below the program area; first and second 0..99999.
PLCCMD_API std::int32_t Qor31(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int8_t block, std::int32_t first, std::int32_t second,
                              std::int32_t count, const std::uint16_t* words,
                              std::int32_t* position);
PLCCMD_API std::int32_t Qor32(OpenRecord* open, std::int16_t station, std::int16_t spare,
                              std::int8_t block, std::int32_t at, std::int32_t count,
                              const std::uint16_t* words, std::int32_t* position);
