// What the file system says of one file: its size, the local time of its
// last modification and whether its owner may write it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/clock.h"
#include "platform/export.h"

namespace platform {

struct FileStamp {
  std::int64_t size = 0;
  LocalTime modified{};  // local time, to the second
  bool owner_may_write = true;
};

// nullopt when `path` names no regular file (or cannot be examined).
PLATFORM_API std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace platform
