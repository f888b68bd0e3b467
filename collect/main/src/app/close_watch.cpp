/*
 * Ends the process when a close outlasts its moment. start shares one State between the object and
 * a thread that runs run, which waits for that moment unless stop comes first. stop and let_go
 * change the State under its mutex, and run calls the owner while holding that mutex, so they wait
 * for the call to end. Once let go, the detached thread keeps the State alive through its own
 * copy.
 */
#include "app/close_watch.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "log/message_log.h"
#include "platform/clock.h"

namespace tavro {

struct CloseWatch::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
  std::chrono::steady_clock::time_point at;
  // Empty once the watch was let go.
  Owner owner;
  LastWords words;
};

namespace {

void write(const CloseWatch::LastWords& words) {
  // A line that cannot be written is given up: no one would answer a box.
  if (words.work_folder.empty()) return;
  for (const CloseWatch::Line& line : words.lines) {
    write_message_log(words.work_folder, make_log_line(platform::local_time(), line.text, line.code),
                      kCloseWatchLineWaitMs);
  }
}

}  // namespace

void CloseWatch::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  // wait_until returns true only when stopped was set before `at`; the predicate is checked first,
  // so a stop that came before the wait began is caught too.
  if (state->changed.wait_until(lock, state->at, [&] { return state->stopped; })) return;
  if (state->owner.end_now) {
    // The owner stays while its part runs: its stop or let-go waits.
    if (state->owner.last_words) write(state->owner.last_words());
    state->owner.end_now(0);
    return;
  }
  lock.unlock();
  write(state->words);
  // _Exit skips destructors and atexit handlers, so the C streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(0);
}

CloseWatch::~CloseWatch() { stop(); }

bool CloseWatch::start(std::chrono::steady_clock::time_point at, Owner owner) {
  if (state_) return false;
  auto state = std::make_shared<State>();
  state->at = at;
  state->owner = std::move(owner);
  try {
    // state_ is set only once the thread exists, so a start that failed can be tried again.
    thread_ = std::thread([state] { run(state); });
  } catch (const std::system_error&) {
    return false;
  }
  state_ = std::move(state);
  return true;
}

void CloseWatch::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  thread_.join();
}

void CloseWatch::let_go(LastWords words) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = {};
    state_->words = std::move(words);
  }
  thread_.detach();
}

}  // namespace tavro
