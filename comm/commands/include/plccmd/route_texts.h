// A station number and a route-selection ("#0C") or hierarchy ("#LC")
// command (or, with station -1, the hierarchy information a PLC reports)
// as the one-line text the settings dialogs show. The result is 0 for a
// plain station text, 1 for a route text, 2 for a hierarchy text; the text
// (in the Japanese code page) goes to `out` with its NUL, at most 100
// bytes, cut before a character that would not fit whole. Nothing is sent.
#pragma once

#include <cstdint>

#include "plccmd/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// With the library's own texts.
PLCCMD_API std::int32_t QorCnvCmdLine(std::int16_t station, const char* command, char* out);
// With the texts of the record's language, and Ethernet stations: on an
// Ethernet port whose header word is 1 a PLC station outside 1..64 is set
// to 1 in the record.
PLCCMD_API std::int32_t QorNewCnvCmdLine(OpenRecord* open, std::int16_t station,
                                         const char* command, char* out);
