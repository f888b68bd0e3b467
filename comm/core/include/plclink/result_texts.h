// Result texts: the text of every result code in the user's language, read
// from the message files of the language folder.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Text of `code` in the layer's current language and tool variant (the
// language and tool words of the GlobalBlock): at most 159 characters and
// a NUL into `out` (at least 160 bytes); empty when no message file or
// line is found. 0, or -10028 without a buffer.
PLCLINK_API std::int32_t QorGetErrMsg(std::int32_t code, char* out);

// Makes the record's language and tool code the layer's current ones, then
// as QorGetErrMsg in the record's language. -10028 without a record or
// buffer.
PLCLINK_API std::int32_t QorNewGetErrMsg(const OpenRecord* record, std::int32_t code, char* out);
