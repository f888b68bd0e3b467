// Folders of the communication layer that callers need as paths.
#pragma once

#include "plclink/export.h"

struct OpenRecord;

// Size of the path buffers these functions fill.
#define PLCLINK_PATH_BUFFER 260

// The language folder of the record's language and tool variant (resource
// folder / "English", "Japanese001", ...): 1 and the folder, or 0 and "".
PLCLINK_API int QorGetMgrLangFolder(OpenRecord* record, char* out);

// Full path of the communication settings file `name` (the install folder
// when it is writable, else a per-user copy): 1 when found or copied, else
// 0; `out` holds the path to use either way ("" without any folder or when
// the path does not fit).
PLCLINK_API int QorGetQorcommIniFolder_02(char* out, const char* name);
