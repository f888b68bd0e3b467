/*
 * Bridges the scheduler to an event loop and a worker thread. LoopTimers maps each timer id to one
 * single-shot loop timer. RunThread takes the queued kinds one after another in its own thread and
 * posts each result back to the loop.
 */
#include "core/run_thread.h"

namespace mailsender {

LoopTimers::~LoopTimers() {
  for (const auto& [id, timer] : timers_) loop_.remove_timer(timer);
}

void LoopTimers::set_timer(int id, std::uint32_t ms) {
  kill_timer(id);
  // The entry is erased before fire_ runs, so a set_timer for the same id from within fire_ finds
  // no stale entry to remove.
  timers_[id] = loop_.add_single_shot(ms, [this, id] {
    timers_.erase(id);
    fire_(id);
  });
}

void LoopTimers::kill_timer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  loop_.remove_timer(it->second);
  timers_.erase(it);
}

RunThread::RunThread(platform::EventLoop& loop, std::function<bool(RunKind)> run,
                     std::function<void(RunKind, bool)> done)
    : loop_(loop), run_(std::move(run)), done_(std::move(done)), thread_([this] { work(); }) {}

RunThread::~RunThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RunThread::start_run(RunKind kind) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(kind);
  }
  wake_.notify_all();
}

void RunThread::work() {
  for (;;) {
    RunKind kind;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping wins over queued kinds: those still waiting are dropped, and the destructor's
      // join waits only for the run under way.
      if (stopping_) return;
      kind = queue_.front();
      queue_.pop_front();
    }
    const bool failed = run_(kind);
    // failed is captured by value, so done_ gets it in the loop's thread after this thread has
    // moved on.
    loop_.post([this, kind, failed] { done_(kind, failed); });
  }
}

}  // namespace mailsender
