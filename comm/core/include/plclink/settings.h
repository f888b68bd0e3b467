// The communication settings file "KELM_QORCOMM.INI" and the folders of
// the communication layer: where the file lies, reading a port's settings
// into an OpenRecord and writing them back.
//
// Readers never fail on content: a missing key gives its default, a value
// out of range its fallback. They fail (-10051) only when the file exists
// but cannot be read. Writers correct out-of-range values in the caller's
// record to what the readers would give, then write them; a write that
// fails gives -10051.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"
#include "plclink/settings_folders.h"  // the settings file's path, the language folders

using plclink::OpenRecord;

namespace plclink {
// Size of the callers' buffers for folders (full paths: PLCLINK_PATH_BUFFER).
inline constexpr std::size_t kFolderBufferSize = 128;
}  // namespace plclink

// Folders. A folder or path that does not fit the caller's buffer is never
// cut (a cut path names another file): the buffer gets "" and the result is 0.
// The install folder (programs, the PLC table, the settings file): 1 and
// the folder in `out` (128 bytes), or 0 and "".
PLCLINK_API std::int32_t QorGetQORNETFolder(char* out);
PLCLINK_API std::int32_t QorGetQorcommIniFolder(char* out);
// The resource folder (language folders): 1 or 0, as above.
PLCLINK_API std::int32_t QorGetQornetResFolder(char* out);

// Readers. `code` is a port code ([SOFTNAME]); codes the settings do not
// know read as COM1. `key` is the program key (e.g. "TAVRO").
// Fills the record's open data from the settings file: 0 or -10051, also
// stored in the record.
PLCLINK_API std::int32_t QorIniParamRead2(OpenRecord* record, std::int32_t code, const char* key);
PLCLINK_API std::int32_t QorFileDirectRead2(OpenRecord* record, std::int32_t code,
                                            const char* key);
// The older reader: Ethernet settings from the section of the calling
// tool, no routes, no THREAD. On the settings file, or on `file`.
PLCLINK_API std::int32_t QorFileDirectRead(OpenRecord* record, std::int32_t code);
PLCLINK_API std::int32_t QorIniParamRead(OpenRecord* record, const char* file, std::int32_t code);

// Writers.
// Saves the record for program `key`: its port code in [SOFTNAME] and the
// sections of its port. 0 or -10051, also stored in the record.
PLCLINK_API std::int32_t QorFileWrite(OpenRecord* record, const char* key);
// The same without [SOFTNAME].
PLCLINK_API std::int32_t QorFileWrite02(OpenRecord* record, const char* key);
// Writes the sections of port kind `kind` for `key`: 0 or -10051.
PLCLINK_API std::int32_t QorIniParamWrite2(OpenRecord* record, std::int32_t kind,
                                           const char* key);
// The older writer, on the settings file: 0 or -10051.
PLCLINK_API std::int32_t QorFileDirectWrite(OpenRecord* record, std::int32_t kind);
// [SOFTNAME] key = value in `file`; the record's port kind := value.
// 0 or -10051, also stored in the record.
PLCLINK_API std::int32_t QorWriteNetworkType(OpenRecord* record, const char* key,
                                             const char* file, std::int32_t value);
