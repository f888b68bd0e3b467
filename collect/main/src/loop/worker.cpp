#include "loop/worker.h"

#include <chrono>

namespace tavro {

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

void Worker::hold() {
  if (on_worker_thread()) return;
  std::unique_lock lock(mutex_);
  ++holds_;
  run_ = false;
  // A step ends within its exchanges' own time limits.
  changed_.wait(lock, [this] { return !busy_ || stopped_; });
  job_ = true;
}

void Worker::release() {
  if (on_worker_thread()) return;
  {
    std::lock_guard lock(mutex_);
    if (holds_ == 0) return;
    if (--holds_ > 0) return;
    job_ = false;
    run_ = true;
  }
  changed_.notify_all();
}

bool Worker::held() const {
  std::lock_guard lock(mutex_);
  return holds_ > 0 && !run_;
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

bool Worker::stop(std::uint32_t timeout_ms) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
  stop_ = true;
  changed_.notify_all();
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
    changed_.wait(lock, [this] { return stop_ || run_; });
    if (stop_) break;
    if (job_) ++overlaps_;
    busy_ = true;
    ++steps_;
    lock.unlock();
    step_();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
    // One step per millisecond at most, as the worker has always paced
    // itself; a stop ends the pause at once.
    changed_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stop_; });
  }
  busy_ = false;
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace tavro
