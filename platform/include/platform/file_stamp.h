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

// Which file a path names and in what state, finer than a stamp: two
// identities differ when the file was replaced (another inode) or
// rewritten, even within one second.
struct FileIdentity {
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// nullopt when `path` names no regular file (or cannot be examined).
PLATFORM_API std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace platform
