// The memory card of a PLC over many frames: a card file read into words
// or a PC file (QorIC01…), written from words or a PC file (QorIC02…), the
// card's bytes by absolute address (QorIC0D…, QorIC0F…), a stretch of a
// card file overwritten (QorIC10…) and the card's extended memory by word
// (QorIC09…, QorIC0A…).
//
// A card name is a text of at most 12 bytes (an 8.3 name); an address is a
// byte offset of at most 0xFFFFFF; a range gives its first and last byte.
// A read's end address 0xFFFFFF stands for the end of the file. Words travel
// high byte first; in a PC file each word is its two bytes, low byte first.
//
// Results: 0; -10007 (task not open); -10028 (a missing record, name,
// path or buffer, a name longer than 12 bytes, a name a write may not take
// ("DUMI.A" to "DUMI.P", the card's scratch files), a station two digits
// cannot name, an address or count that does not fit its field: nothing
// sent); -60 (a negative count, a range that ends before it begins);
// -10052 (a word count of 0); -10300/-10302/-10303 (a PC file cannot be
// opened, read or written); -10310 (no memory for the staging buffer);
// -10054 (cancelled in the progress window; a cancelled file write
// removes the card file and the card's scratch files, or gives the code of
// the first removal that failed); -10011 (the PLC sent more words than the
// range holds: its answer is ended, the words of the range kept); -10099;
// -10101; the PLC's code negated; a card status s as -10319 - s (13, no
// such file: -10332). Words read before an error stay in the buffer or the
// PC file.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Bytes start to end of a card file into `words` (room for the range's
// words); `count` gets the number of words read.
PLCCMD_API std::int32_t QorIC01(OpenRecord* open, std::int16_t station, std::int32_t start,
                                std::int32_t end, const char* name, std::int32_t* count,
                                std::uint16_t* words);
// The same into a PC file, created or replaced; it holds the range's bytes.
PLCCMD_API std::int32_t QorIC01File(OpenRecord* open, std::int16_t station, std::int32_t start,
                                    std::int32_t end, const char* name, const char* path);
// A card file of `bytes` bytes from `words` (an odd last byte is sent as
// the low byte of a last word whose high byte is 0).
PLCCMD_API std::int32_t QorIC02(OpenRecord* open, std::int16_t station, const char* name,
                                std::int32_t bytes, const std::uint16_t* words);
// A card file from a PC file (an empty PC file: 0, nothing sent).
PLCCMD_API std::int32_t QorIC02File(OpenRecord* open, std::int16_t station, const char* name,
                                    const char* path);
// `count` words at card address `address`.
PLCCMD_API std::int32_t QorIC0D(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, const std::uint16_t* words);
// A PC file's words at card address `address` (an odd last byte is not
// written; a file of less than two bytes: 0, nothing sent).
PLCCMD_API std::int32_t QorIC0DFile(OpenRecord* open, std::int16_t station,
                                    std::int32_t address, const char* path);
// Card bytes start to end into `words`, `count` the words read.
PLCCMD_API std::int32_t QorIC0F(OpenRecord* open, std::int16_t station, std::int32_t start,
                                std::int32_t end, std::int32_t* count, std::uint16_t* words);
PLCCMD_API std::int32_t QorIC0FFile(OpenRecord* open, std::int16_t station, std::int32_t start,
                                    std::int32_t end, const char* path);
// `count` words over a card file from byte `offset` on.
PLCCMD_API std::int32_t QorIC10(OpenRecord* open, std::int16_t station, const char* name,
                                std::int32_t offset, std::int32_t count,
                                const std::uint16_t* words);
PLCCMD_API std::int32_t QorIC10File(OpenRecord* open, std::int16_t station, const char* name,
                                    std::int32_t offset, const char* path);
// The extended memory: `count` words from word address `address`. The
// plain forms take "<" frames when the station's table entry says it takes
// them and always show progress; "New" takes "%" frames, "_2048" "<"
// frames, both with progress when `show` is 1.
PLCCMD_API std::int32_t QorIC09(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, const std::uint16_t* words);
PLCCMD_API std::int32_t QorIC09New(OpenRecord* open, std::int16_t station, std::int32_t address,
                                   std::int32_t count, const std::uint16_t* words,
                                   std::int32_t show);
PLCCMD_API std::int32_t QorIC09_2048(OpenRecord* open, std::int16_t station,
                                     std::int32_t address, std::int32_t count,
                                     const std::uint16_t* words, std::int32_t show);
PLCCMD_API std::int32_t QorIC0A(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, std::uint16_t* words);
PLCCMD_API std::int32_t QorIC0ANew(OpenRecord* open, std::int16_t station, std::int32_t address,
                                   std::int32_t count, std::uint16_t* words, std::int32_t show);
PLCCMD_API std::int32_t QorIC0A_2048(OpenRecord* open, std::int16_t station,
                                     std::int32_t address, std::int32_t count,
                                     std::uint16_t* words, std::int32_t show);
