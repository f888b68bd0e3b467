// The window a program shows while one of its locks waits for another
// program: a busy cursor at once, and when the wait goes on, a small window
// over the active one that names the file and offers Cancel. The program's
// windows keep painting meanwhile (the lock is waited for on a thread of
// its own), but take no input until the wait ends.
#pragma once

#include <QString>
#include <functional>

#include "platform/lock_wait.h"

namespace plcresources {

// The window's object name and those of its text and its Cancel button.
inline constexpr const char* kLockWaitWindow = "LockWait";
inline constexpr const char* kLockWaitText = "LockWaitText";
inline constexpr const char* kLockWaitCancel = "LockWaitCancel";

// How long a wait stays quiet (the busy cursor only) before the window
// shows: a writer waiting for a reader of a few milliseconds shows none.
inline constexpr int kLockWaitQuietMs = 300;

// "Waiting for <file> (held by another program)" in `language`, a
// LanguageCode (0 Japanese, any other English).
QString lock_wait_text(const QString& file_name, int language);

// The presenter of the calling thread's lock waits while it lives.
// `language` gives the run's language when a wait begins.
class LockWaitWindows final : public platform::LockWaitPresenter {
 public:
  explicit LockWaitWindows(std::function<int()> language);
  ~LockWaitWindows() override;
  LockWaitWindows(const LockWaitWindows&) = delete;
  LockWaitWindows& operator=(const LockWaitWindows&) = delete;

  void present(platform::LockWait& wait) override;

 private:
  std::function<int()> language_;
  platform::LockWaitScope scope_;
};

}  // namespace plcresources
