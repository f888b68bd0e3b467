// Memory-card files in sets: a copy list (outside/plcextlib's IcCopyList)
// copied from the card to PC files (QorIC01Files) or from PC files to the
// card (QorIC02Files), and a card formatted and filled from PC files in one
// FAT12 image (QorIC0DFiles). Every entry's status is written back into the
// list: 0 done, 1 not copied (No in the overwrite question, or the call
// ended first), 2 failed, 3 (the copies) the target cannot be replaced.
//
// Results: 0; -10007 (task not open: the list untouched); -10028 (a
// missing record or list; the image: a card size outside 1 to 2048 KB, a
// name that is no 8.3 name or that an earlier file has, more files than
// the root directory holds or more data than the card: refused before
// anything is written); -10054 (Cancel in the overwrite question or the
// progress window); -10300/-10302/-10303/-10310 (PC files, memory); the
// exchange's codes; the copies return the code of the last failed entry.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plcextlib/ic_file_copy.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Each entry's card files "base.ext" into the PC files "path.ext".
PLCCMD_API std::int32_t QorIC01Files(OpenRecord* open, std::int16_t station, IcCopyList* list);
// Each entry's PC files "path.ext" onto the card as "base.ext".
PLCCMD_API std::int32_t QorIC02Files(OpenRecord* open, std::int16_t station, IcCopyList* list);
// Formats a card of `card_kb` KB with the list's PC files on it.
PLCCMD_API std::int32_t QorIC0DFiles(OpenRecord* open, std::int16_t station, std::int32_t card_kb,
                                     IcCopyList* list);
