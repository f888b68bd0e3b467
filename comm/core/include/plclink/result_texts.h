// Result texts: the text of every result code in the user's language, read
// from the message files of the language folder.
#pragma once

#include "plclink/export.h"

struct OpenRecord;

// Text of `code` in the layer's current language and tool variant (the
// language and tool words of the shared block), at most 159 characters and
// a NUL; empty when no message file or line is found. 0, or -10028 without
// a buffer. `out` holds at least 160 bytes.
PLCLINK_API int QorGetErrMsg(int code, char* out);

// Makes the record's language and tool code the layer's current ones, then
// as QorGetErrMsg. -10028 without a record or buffer.
PLCLINK_API int QorNewGetErrMsg(OpenRecord* record, int code, char* out);
