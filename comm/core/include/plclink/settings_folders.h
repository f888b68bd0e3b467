// Folders of the communication layer that callers need as paths: the
// language folder and the place of a communication settings file.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Size of the path buffers these functions fill.
#define PLCLINK_PATH_BUFFER 260

// The language folder of the record's language and tool variant (resource
// folder / "English", "Japanese001", ...): 1 and the folder, or 0 and "".
PLCLINK_API std::int32_t QorGetMgrLangFolder(const OpenRecord* record, char* out);

// Full path of the communication settings file `name` (the install folder
// when it is writable, else a per-user copy): 1 when it is there to use
// (found or copied), else 0; `out` holds the path to use either way (""
// without a folder, or when the path does not fit in 260 bytes).
PLCLINK_API std::int32_t QorGetQorcommIniFolder_02(char* out, const char* name);
