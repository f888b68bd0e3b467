// Waiting for a lock that another program holds without stopping the thread
// that needs it. A window's thread installs a presenter; a lock that such a
// thread cannot take at once (the writers' lock of a settings file, a
// shared file lock) is then waited for on a thread of its own, while the
// presenter keeps the window painted and lets the user give up. A thread
// without a presenter waits itself, as it always did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/export.h"

namespace platform {

// A wait in progress, as the thread that needs the lock sees it.
class LockWait {
 public:
  virtual ~LockWait() = default;
  // The file the lock guards, as the user knows it (a name, no folder).
  virtual const std::string& file_name() const = 0;
  // True once the lock is had or the wait has ended without it.
  virtual bool ended() const = 0;
  // Gives the wait up: the lock is not taken, nothing is done under it.
  virtual void cancel() = 0;
};

class LockWaitPresenter {
 public:
  virtual ~LockWaitPresenter() = default;
  // Runs on the thread that needs the lock, mostly until wait.ended(); one
  // with nothing to show may return sooner: the wait is waited out after.
  virtual void present(LockWait& wait) = 0;
};

// The calling thread's presenter; nullptr when it has none.
PLATFORM_API LockWaitPresenter* lock_wait_presenter();

// Makes `presenter` the calling thread's while it lives. At its end the
// latest scope of the thread still alive gives the presenter (none when no
// scope is left), also when scopes end out of turn (two windows of one
// thread closed in either order).
class PLATFORM_API LockWaitScope {
 public:
  explicit LockWaitScope(LockWaitPresenter* presenter);
  ~LockWaitScope();
  LockWaitScope(const LockWaitScope&) = delete;
  LockWaitScope& operator=(const LockWaitScope&) = delete;

 private:
  LockWaitPresenter* mine_;
};

// A lock taken on a thread of its own. `take` waits for the lock, bounded
// by its own time limit, and gives up soon after `stop` is set; true when
// it had the lock. A lock that belongs to the thread that took it (a
// mutex) passes `release`: the thread then keeps the lock until let_go()
// runs `release` there. Without `release` the thread ends after `take`,
// and what it took (a lock of an open file) is the caller's.
class PLATFORM_API BackgroundLock final : public LockWait {
 public:
  using Take = std::function<bool(const std::atomic<bool>& stop)>;
  using Release = std::function<void()>;

  BackgroundLock(std::string file_name, Take take, Release release = {});
  ~BackgroundLock() override;
  BackgroundLock(const BackgroundLock&) = delete;
  BackgroundLock& operator=(const BackgroundLock&) = delete;

  const std::string& file_name() const override { return file_name_; }
  bool ended() const override;
  void cancel() override;

  // Waits for the end of `take`: true when the lock was had and the wait
  // was not given up. A lock had just as the wait was given up is let go.
  bool finish();
  bool cancelled() const { return stop_.load(); }
  // Lets go of a kept lock (on its thread) and ends the thread.
  void let_go();

 private:
  void run();

  std::string file_name_;
  Take take_;
  Release release_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool had_ = false;
  bool letting_go_ = false;
  std::thread thread_;
};

// Takes a lock the calling thread could not take at once: with a
// presenter, `take` runs on a thread of its own while the presenter shows
// the wait (`release` as for BackgroundLock, kept in `kept`); without one,
// `take` runs here and `kept` stays empty. `cancelled` tells whether the
// user gave the wait up.
PLATFORM_API bool take_presented(const std::string& file_name, const BackgroundLock::Take& take,
                                 const BackgroundLock::Release& release,
                                 std::unique_ptr<BackgroundLock>& kept, bool& cancelled);

}  // namespace platform
