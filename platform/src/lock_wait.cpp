/*
 * Takes a lock through a callback, either directly or, when the thread's latest LockWaitScope has
 * a presenter, on a background thread that the presenter can show and cancel. BackgroundLock
 * passes the result back under a mutex and condition variable, then keeps its thread holding the
 * lock until let_go, so release runs on the taking thread.
 */
#include "platform/lock_wait.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {
namespace {

// The presenters of the thread's living scopes, the latest last.
thread_local std::vector<LockWaitPresenter*> scope_presenters;

// The stop flag of a wait nobody can give up.
const std::atomic<bool> kNeverStopped{false};

}  // namespace

LockWaitPresenter* lock_wait_presenter() {
  return scope_presenters.empty() ? nullptr : scope_presenters.back();
}

LockWaitScope::LockWaitScope(LockWaitPresenter* presenter) : mine_(presenter) {
  scope_presenters.push_back(presenter);
}

LockWaitScope::~LockWaitScope() {
  // Searches from the back and erases the latest entry equal to mine_, so scopes that end out of
  // order leave the others in place; with [a, b, a], the last a goes.
  const auto mine = std::find(scope_presenters.rbegin(), scope_presenters.rend(), mine_);
  if (mine != scope_presenters.rend()) scope_presenters.erase(std::next(mine).base());
}

BackgroundLock::BackgroundLock(std::string file_name, Take take, Release release)
    : file_name_(std::move(file_name)), take_(std::move(take)), release_(std::move(release)) {
  // Started last, after take_ and release_ are set, because run() reads them at once.
  thread_ = std::thread([this] { run(); });
}

BackgroundLock::~BackgroundLock() { let_go(); }

void BackgroundLock::run() {
  const bool had = take_(stop_);
  std::unique_lock<std::mutex> lock(mutex_);
  had_ = had;
  ended_ = true;
  changed_.notify_all();
  if (!had || !release_) return;
  // The lock belongs to this thread: it stays here until the caller is done.
  changed_.wait(lock, [this] { return letting_go_; });
  lock.unlock();
  release_();
}

bool BackgroundLock::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void BackgroundLock::cancel() { stop_.store(true); }

bool BackgroundLock::finish() {
  bool had = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    had = had_;
  }
  // A lock that was taken after cancel was asked for is let go at once and reported as not taken.
  if (had && cancelled()) {
    let_go();
    return false;
  }
  return had;
}

void BackgroundLock::let_go() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    letting_go_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

bool take_presented(const std::string& file_name, const BackgroundLock::Take& take,
                    const BackgroundLock::Release& release, std::unique_ptr<BackgroundLock>& kept,
                    bool& cancelled) {
  cancelled = false;
  kept.reset();
  LockWaitPresenter* presenter = lock_wait_presenter();
  if (presenter == nullptr) return take(kNeverStopped);
  auto wait = std::make_unique<BackgroundLock>(file_name, take, release);
  presenter->present(*wait);
  const bool had = wait->finish();
  cancelled = wait->cancelled();
  // Kept only while a release is due; destroying kept wakes the background thread to release the
  // lock and join.
  if (had && release) kept = std::move(wait);
  return had;
}

}  // namespace platform
