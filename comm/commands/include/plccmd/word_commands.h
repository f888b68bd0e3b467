// The word and contact commands: data words, contact words (sixteen
// contacts to a word) and single contacts, read and written in as many
// frames as they need, and the dispatchers that choose between words and
// contact words by area code (30 and above: contact words).
//
// Integers are 16-bit as the callers pass them. show: 0 = no progress
// window (a window appears only for an exchange of several frames, and
// never when the record's hide-progress flag is set); long_frames: 1 =
// long ("<") frames, which the station's capability flags can also ask for.
//
// Results: 0, -10007 (task not open), -10028 (missing buffer, an area
// without a name in frames, a contact the PLC cannot name), -10052 (a
// count below 1: nothing is sent and no buffer is touched), -10054
// (cancelled in the progress window; what was read so far stays), -10099
// (a reply that is neither "$" nor "!", or lacks the data asked for),
// -10101 (transaction lock not obtained), the PLC's code negated, or the
// code of a failed send. Only the four QorWrd* exports store their result
// in the record's result field.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Data words; bank -1 = none. The read zeroes `words` first.
// QorWrdReadNew (and QorReadNew below) take first addresses up to 99999,
// the five digits a frame carries, so that data registers above 32767
// can be named; a first or last address no frame can carry is refused
// with -10028.
PLCCMD_API std::int32_t QorWrdRead(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int16_t first, std::int16_t bank, std::int16_t count,
                                   std::int16_t* words);
PLCCMD_API std::int32_t QorWrdReadNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                      std::int32_t first, std::int16_t bank, std::int16_t count,
                                      std::int16_t* words, std::int16_t show,
                                      std::int16_t long_frames);
// Station 255 writes to every station and reads no reply.
PLCCMD_API std::int32_t QorWrdWrite(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* words);
PLCCMD_API std::int32_t QorWrdWriteNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                       std::int16_t first, std::int16_t bank, std::int16_t count,
                                       std::int16_t* words, std::int16_t show,
                                       std::int16_t long_frames);

// Contact words from word `first`.
PLCCMD_API std::int32_t QorRCCw(OpenRecord* open, std::int16_t station, std::int16_t area,
                                std::int16_t first, std::int16_t count, std::int16_t* words);
PLCCMD_API std::int32_t QorRCCwNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int16_t first, std::int16_t count, std::int16_t* words,
                                   std::int16_t show, std::int16_t long_frames);
PLCCMD_API std::int32_t QorWCC(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* words);
PLCCMD_API std::int32_t QorWCCNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                  std::int16_t first, std::int16_t count, std::int16_t* words,
                                  std::int16_t show, std::int16_t long_frames);

// Single contacts, eight to a frame: one area from `first` on, or the
// entries of parallel arrays. A value read is 0 or 1; a value written is
// on when not 0.
PLCCMD_API std::int32_t QorRCP(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* values,
                               std::int16_t show);
PLCCMD_API std::int32_t QorRCP_02(OpenRecord* open, std::int16_t count, std::int16_t station,
                                  std::int16_t* areas, std::int16_t* addresses,
                                  std::int16_t* values, std::int16_t show);
PLCCMD_API std::int32_t QorWCP(OpenRecord* open, std::int16_t station, std::int16_t area,
                               std::int16_t first, std::int16_t count, std::int16_t* values,
                               std::int16_t show);
PLCCMD_API std::int32_t QorWCP_02(OpenRecord* open, std::int16_t count, std::int16_t station,
                                  std::int16_t* areas, std::int16_t* addresses,
                                  std::int16_t* values, std::int16_t show);

// Dispatchers: contact words for areas 30 and above (the bank is dropped),
// else data words. The ones without "New" show progress; "2048" sends long
// frames.
PLCCMD_API std::int32_t QorRead(OpenRecord* open, std::int16_t station, std::int16_t area,
                                std::int16_t first, std::int16_t bank, std::int16_t count,
                                std::int16_t* buffer);
PLCCMD_API std::int32_t QorReadNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                   std::int32_t first, std::int16_t bank, std::int16_t count,
                                   std::int16_t* buffer, std::int16_t show);
PLCCMD_API std::int32_t QorRead2048(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* buffer, std::int16_t show);
PLCCMD_API std::int32_t QorWrite(OpenRecord* open, std::int16_t station, std::int16_t area,
                                 std::int16_t first, std::int16_t bank, std::int16_t count,
                                 std::int16_t* buffer);
PLCCMD_API std::int32_t QorWriteNew(OpenRecord* open, std::int16_t station, std::int16_t area,
                                    std::int16_t first, std::int16_t bank, std::int16_t count,
                                    std::int16_t* buffer, std::int16_t show);
PLCCMD_API std::int32_t QorWrite2048(OpenRecord* open, std::int16_t station, std::int16_t area,
                                     std::int16_t first, std::int16_t bank, std::int16_t count,
                                     std::int16_t* buffer, std::int16_t show);
