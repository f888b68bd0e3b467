// Reading an LHA archive whose files are stored as they are (-lh0-), as
// ArchiveWriter writes them with Packing::stored_only: the entries and
// where their bytes lie. A pure function of the archive's bytes; the
// caller checks each entry's CRC when it takes its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lha {

struct StoredEntry {
  std::string name;         // folders joined by "/", as written
  std::uint64_t offset = 0; // of the file's bytes in the archive
  std::uint32_t size = 0;
  std::uint16_t crc = 0;    // of the file's bytes
  std::uint32_t mtime = 0;  // seconds since 1970
};

// Every entry up to the end mark. Headers of another level, entries that
// are not stored, a header whose own CRC is wrong and bytes that run past
// the archive are errors.
platform::Result<std::vector<StoredEntry>> read_stored_entries(std::string_view archive);

// The CRC of LHA archives over `bytes`.
std::uint16_t crc16(std::string_view bytes);

// True when `name` stays inside the folder it is extracted to: relative,
// no "." or ".." part, no empty part, no backslash or NUL.
bool is_safe_entry_name(std::string_view name);

}  // namespace lha
