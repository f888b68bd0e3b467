// A small shared mapping behind every named object of the namespace
// (shared memory, mutexes, events, semaphores).
//
// Each object is a file in namespace_dir(). Every process that holds the
// object keeps a shared flock on its file, so the kernel counts the holders
// for us and forgets a holder that dies. Opening and the last close are
// decided under an exclusive flock on a per-name guard file:
//  - nobody holds the file (an exclusive try-lock succeeds): it is new or left
//    over from holders that are all gone, so it is cut to zero bytes and
//    grown again (zero-filled) and initialised before the guard is let go;
//  - otherwise it is taken over as it is.
// The last holder to close cleanly removes both files; a leftover from a
// crashed last holder is re-created by the next open, or removed when a
// process opens the namespace (see stale_files.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::detail {

enum class OpenMode { open_or_create, open_existing };

struct SegmentRequest {
  std::string_view kind;  // file-name kind: "shm", "mtx", "evt", "sem"
  std::string_view what;  // for messages: "shared memory", "mutex", ...
  std::string_view name;  // empty: private to this process
  std::size_t size = 0;
  OpenMode mode = OpenMode::open_or_create;
  // An existing object must have exactly `size` bytes (else at least).
  bool exact_size = false;
  // Runs on a new, zero-filled segment before any other process can open it.
  std::function<Status(void* data)> initialise;
  // Runs on an existing segment; an error refuses it.
  std::function<Status(const void* data)> check;
};

class NamedSegment {
 public:
  static Result<NamedSegment> open(const SegmentRequest& request);

  NamedSegment() = default;
  NamedSegment(NamedSegment&& other) noexcept;
  NamedSegment& operator=(NamedSegment&& other) noexcept;
  NamedSegment(const NamedSegment&) = delete;
  NamedSegment& operator=(const NamedSegment&) = delete;
  ~NamedSegment();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool created_new() const { return created_new_; }
  // The backing file; empty for a private segment.
  const std::string& path() const { return path_; }
  // Unmaps and lets go of the object; removes it when this was the last holder.
  void close();

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  bool created_new_ = false;
  pid_t opener_ = 0;  // a forked child must not decide about the parent's holder lock
  std::string path_;
  std::string guard_path_;
};

// The backing file of a named object, as NamedSegment::open would use it.
Result<std::string> object_path(std::string_view kind, std::string_view name);

}  // namespace platform::detail
