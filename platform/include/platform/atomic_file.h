// Files that are only ever replaced whole (settings files, the modem
// destination book): a reader sees the old file or the new one, never half
// of it, a failed write leaves the old one as it was, and writers of all
// processes take turns on a lock that belongs to the file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::atomic_file {

using Path = std::filesystem::path;

// The whole file; nullopt when it (or its folder) does not exist. A file
// that exists but cannot be read is an error, never an empty one.
Result<std::optional<std::string>> read(const Path& file);

// Writes `bytes` to a new file beside `file`, syncs it and renames it over
// `file`. A rewritten file keeps its permissions and owner. Creates no
// folder: a missing folder is an error.
Status replace(const Path& file, std::string_view bytes);

// Reads the file, lets `change` compute the new contents (nullopt: leave
// the file as it is) and replaces it, all under the cross-process lock of
// that file (a lock file beside it, in the folder where it really lies).
using Change = std::function<Result<std::optional<std::string>>(const std::optional<std::string>&)>;
Status update(const Path& file, const Change& change);

}  // namespace platform::atomic_file
