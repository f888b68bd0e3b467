/*
 * Runs a thread that calls the step whenever work is due and running is allowed, and coordinates
 * holders through one mutex and one condition variable. wake sets due_, and hold clears run_ and
 * waits for busy_ to drop. The outermost release sets run_ again. The loop waits for run_ and due_
 * together, marks busy_ around each step, and notifies after every change, so that holders, wake
 * and stop see it.
 */
#include "loop/worker.h"

#include <chrono>

namespace tavro {

namespace {

// The pace of steps that follow each other at once.
constexpr auto kAgainPause = std::chrono::milliseconds(1);

}  // namespace

// Destruction asks the loop to end and joins the thread, waiting for any step in progress to
// return.
Worker::~Worker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Worker::start() {
  set_run();
  thread_ = std::thread([this] { loop(); });
}

void Worker::wake() {
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    // Only a switch of due_ from false to true while run_ is set needs a notify. Otherwise work is
    // already pending, or release will notify once run_ returns.
    notify = !due_ && run_;
    due_ = true;
  }
  if (notify) changed_.notify_all();
}

void Worker::ask_hold() {
  // ask_hold and take_hold run with mutex_ locked by their callers.
  if (!asked_) {
    ++holds_;
    asked_ = true;
  }
  run_ = false;
}

void Worker::take_hold() {
  asked_ = false;
  job_ = true;
}

void Worker::hold() {
  // Called from the step itself, a hold does nothing, so the step never waits for its own end.
  if (on_worker_thread()) return;
  std::unique_lock lock(mutex_);
  ask_hold();
  // A step ends within its exchanges' own time limits.
  changed_.wait(lock, [this] { return !busy_ || stopped_; });
  take_hold();
}

bool Worker::try_hold(std::uint32_t timeout_ms) {
  if (on_worker_thread()) return true;
  std::unique_lock lock(mutex_);
  ask_hold();
  // On timeout, run_ stays false and asked_ stays set, so no step starts until a later hold takes
  // it.
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !busy_ || stopped_; })) {
    return false;
  }
  take_hold();
  return true;
}

void Worker::release() {
  if (on_worker_thread()) return;
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    // A release with no taken hold is ignored: either nothing is counted, or the only count is a
    // hold still asked for.
    if (holds_ == 0 || (holds_ == 1 && asked_)) return;
    if (--holds_ > 0) return;
    job_ = false;
    run_ = true;
    notify = due_;
  }
  // The worker sleeps until it has work: only then is it woken.
  if (notify) changed_.notify_all();
}

bool Worker::held() const {
  std::lock_guard lock(mutex_);
  return holds_ > 0 && !run_;
}

bool Worker::hold_waiting() const {
  std::lock_guard lock(mutex_);
  return asked_ && busy_;
}

void Worker::set_run() {
  {
    std::lock_guard lock(mutex_);
    run_ = true;
  }
  changed_.notify_all();
}

void Worker::reset_run() {
  std::lock_guard lock(mutex_);
  run_ = false;
}

bool Worker::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

int Worker::overlapping_steps() const {
  std::lock_guard lock(mutex_);
  return overlaps_;
}

std::uint64_t Worker::steps() const {
  std::lock_guard lock(mutex_);
  return steps_;
}

void Worker::request_stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

bool Worker::stop(std::uint32_t timeout_ms) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
  stop_ = true;
  changed_.notify_all();
  // stopped_ is set only when the loop ends. A step still running after timeout_ms gives false,
  // and the thread is not joined.
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return stopped_; })) {
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void Worker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // stop_ wins over pending work, and a step starts only when run_ and due_ are both set.
    changed_.wait(lock, [this] { return stop_ || (run_ && due_); });
    if (stop_) break;
    due_ = false;
    // job_ set here means a holder took the worker, yet a step began anyway.
    if (job_) ++overlaps_;
    busy_ = true;
    ++steps_;
    // The step runs without the mutex, so wake and hold can proceed meanwhile; busy_ keeps holders
    // waiting until it returns.
    lock.unlock();
    const bool again = step_();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
    // due_ is set again so that the next step runs once the worker is not held, and only stop_
    // cuts the short wait.
    if (again) {
      due_ = true;
      // A step that has more to do at once still leaves a holder room.
      changed_.wait_for(lock, kAgainPause, [this] { return stop_; });
    }
  }
  busy_ = false;
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace tavro
