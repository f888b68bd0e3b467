// Files that are only ever replaced whole (settings files, the modem
// destination book): a reader sees the old file or the new one, never half
// of it, a failed write leaves the old one as it was, and writers of all
// processes take turns on a lock that belongs to the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/export.h"
#include "platform/result.h"

namespace platform::atomic_file {

using Path = std::filesystem::path;

// The whole file; nullopt when it (or its folder) does not exist. A file
// that exists but cannot be read is an error, never an empty one.
PLATFORM_API Result<std::optional<std::string>> read(const Path& file);

// Writes `bytes` to a new file beside `file`, syncs it and renames it over
// `file`. A rewritten file keeps its permissions and owner. Creates no
// folder: a missing folder is an error. The new file is written as
// ".<name>.tmp<process id>.<n>"; a writer killed before its rename leaves
// it behind, and the next replace of `file` removes it (see below).
PLATFORM_API Status replace(const Path& file, std::string_view bytes);

// Removes what writers of `file` that are no longer running left beside
// it: their ".<name>.tmp<process id>.<n>" files. A temporary of a running
// process (this one included) is never touched. replace() does this first;
// a program that opens a settings file without writing it may call it too.
PLATFORM_API void remove_stale_temporaries(const Path& file);

// Reads the file, lets `change` compute the new contents (nullopt: leave
// the file as it is) and replaces it, all under the cross-process lock of
// that file (a lock file beside it, in the folder where it really lies).
// The lock is waited for at most `wait_ms` (then ETIMEDOUT, nothing
// written); a thread with a lock-wait presenter (lock_wait.h) waits on a
// thread of its own, and a wait the user gives up is ECANCELED.
using Change = std::function<Result<std::optional<std::string>>(const std::optional<std::string>&)>;
inline constexpr std::uint32_t kWriterWaitMs = 30000;
PLATFORM_API Status update(const Path& file, const Change& change,
                           std::uint32_t wait_ms = kWriterWaitMs);

// A new file written under a temporary name in its folder and given its
// real name only when complete, never in place of a file that exists: a
// reader that looks for the real names never sees half a file, and two
// writers never take one name. The temporary file is owner-only, named
// "<stem>.<process id>.<n>.tmp", and removed unless it was published; the
// next create() of the same stem removes what writers no longer running
// left under it.
class PLATFORM_API PendingFile {
 public:
  static Result<PendingFile> create(const Path& dir, std::string_view stem);
  // Removes the pending files in `dir` whose stems start with `stem_start`
  // and whose writers are no longer running; how many went.
  static int remove_left_by_dead_writers(const Path& dir, std::string_view stem_start);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  ~PendingFile();

  const Path& temporary_path() const { return temporary_; }
  Status write(std::string_view bytes);
  // Syncs the file and renames it to `name` (a file name in the same
  // folder) unless a file of that name exists: true when published, false
  // when the name is taken (the file stays pending and can try another).
  Result<bool> publish(std::string_view name);

 private:
  PendingFile(int fd, Path temporary) : fd_(fd), temporary_(std::move(temporary)) {}
  int fd_ = -1;
  bool synced_ = false;
  Path temporary_;
};

}  // namespace platform::atomic_file
