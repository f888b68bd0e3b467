// The shared file lock for the suite's own C++ code: one guard per file
// access, holding the read or the write side of a named lock while it
// lives. The same lock as SharedFileLock (shared_file_lock.h): programs of
// either form exclude each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "filelock/export.h"

namespace filelock {

// How long a guard waits for its side by default (readers and writers).
inline constexpr std::uint32_t kDefaultWaitMs = 30000;
// The most readers that hold one lock at once.
inline constexpr int kMaxReaders = 10;

// The lock names of the shared settings files.
inline constexpr const char* kUserFilesLock = "filemaster_DAT";
inline constexpr const char* kUserFileCommentsLock = "filemaster_CMT";
inline constexpr const char* kFormulasLock = "formulaop_DAT";
inline constexpr const char* kFormulaCommentsLock = "formulaop_CMT";
inline constexpr const char* kRelaysLock = "netsetup_DAT";
inline constexpr const char* kRelayCommentsLock = "netsetup_CMT";
inline constexpr const char* kWordMessagesLock = "msgop_DAT";
inline constexpr const char* kBitTextsLock = "charchange_DAT";
inline constexpr const char* kFileProcessesLock = "appstarter_DAT";
inline constexpr const char* kFileTriggersLock = "W_TCFTRG_DAT";
inline constexpr const char* kAppStartsLock = "W_WINEXEC_DAT";

enum class Side { read, write };

class LockObjects;

class FILELOCK_CXX_API FileLock {
 public:
  // Takes `side` of the lock `name`, waiting at most `wait_ms`; held()
  // tells whether it got it. A guard is used by the thread that made it.
  // On a thread with a lock-wait presenter (platform/lock_wait.h) a side
  // another program holds is waited for on a thread of the guard's own
  // while the presenter shows the wait; the user may give it up.
  FileLock(std::string_view name, Side side, std::uint32_t wait_ms = kDefaultWaitMs);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }
  explicit operator bool() const { return held_; }
  // Not held because the user gave the wait up.
  bool cancelled() const { return cancelled_; }
  // Lets go early; the destructor then does nothing.
  void release();

 private:
  std::unique_ptr<LockObjects> objects_;
  Side side_;
  bool held_ = false;
  bool cancelled_ = false;
};

// The base of the names of a lock's objects in the per-user namespace: the
// lock name with "_" for each backslash, or, for a name too long to name a
// file there (a lock named after a long path), a fixed-length digest of it.
FILELOCK_CXX_API std::string object_base_name(std::string_view lock_name);

}  // namespace filelock
