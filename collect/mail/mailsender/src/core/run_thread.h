// The timers of the scheduler on an event loop, and the thread the runs go
// in, which reports each end back to the loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/scheduler.h"
#include "platform/event_loop.h"

namespace mailsender {

class LoopTimers final : public TimerHost {
 public:
  LoopTimers(platform::EventLoop& loop, std::function<void(int)> fire)
      : loop_(loop), fire_(std::move(fire)) {}
  ~LoopTimers() override;
  void set_timer(int id, std::uint32_t ms) override;
  void kill_timer(int id) override;

 private:
  platform::EventLoop& loop_;
  std::function<void(int)> fire_;
  std::map<int, platform::EventLoop::TimerId> timers_;
};

class RunThread final : public RunExecutor {
 public:
  // `run` goes in the thread; `done` follows in the loop's thread.
  RunThread(platform::EventLoop& loop, std::function<bool(RunKind)> run,
            std::function<void(RunKind, bool failed)> done);
  ~RunThread() override;  // waits for the run under way
  void start_run(RunKind kind) override;

 private:
  void work();
  platform::EventLoop& loop_;
  std::function<bool(RunKind)> run_;
  std::function<void(RunKind, bool)> done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<RunKind> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mailsender
