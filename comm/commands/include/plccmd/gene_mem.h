// The general-memory file store: named items ("files") kept in the PLC's
// general-purpose memory. Its first 512 bytes hold a directory of up to 16
// fragments; an item may lie in several of them. Items are placed first-
// fit from address 512; the PLC is told the end of the used area (the
// highest used address + 1) after every change.
//
// Names are 1 to 8 characters, compared as all 8 bytes (case-sensitive);
// any other name gives -10028 before anything is sent. Storing under a
// name replaces its item; when the new item fits beside the old one, the
// old one stays until the new one is complete, so a store that fails
// leaves it as it was (otherwise the old item makes room and is gone once
// the store begins). A pack that fails after the store was emptied keeps
// the items' copies in the folder "QORPACK-<date>-<time>" of the temporary
// folder (one file "QOR<nn>_<name in hexadecimal>.bin" per item).
//
// Results: 0, -10007, -10028, -10054, -10099, -10101, -10300 to -10310
// (PC files), -10400 (not enough free bytes), -10402 (the directory is
// bad), -10403 (the PLC has no general-purpose memory), -10404 (no item of
// that name), -10405 (no free directory entry), the PLC's code negated.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

PLCCMD_API std::int32_t QorInitGeneMem(OpenRecord* open, std::int16_t station);
PLCCMD_API std::int32_t QorDeleteGeneMem(OpenRecord* open, std::int16_t station,
                                         const char* name);
PLCCMD_API std::int32_t QorWriteGeneMemFile(OpenRecord* open, std::int16_t station,
                                            const char* name, const char* path);
PLCCMD_API std::int32_t QorReadGeneMemFile(OpenRecord* open, std::int16_t station,
                                           const char* name, const char* path);
PLCCMD_API std::int32_t QorWriteGeneMemMemory(OpenRecord* open, std::int16_t station,
                                              const char* name, const std::uint8_t* data,
                                              std::int32_t size);
PLCCMD_API std::int32_t QorReadGeneMemMemory(OpenRecord* open, std::int16_t station,
                                             const char* name, std::uint8_t* buffer);
PLCCMD_API std::int32_t QorDefragmentGeneMem(OpenRecord* open, std::int16_t station);
PLCCMD_API std::int32_t QorGetGeneMemDataSize(OpenRecord* open, std::int16_t station,
                                              const char* name, std::int32_t* size);
