/*
 * Decides when runs start. Each timer firing becomes a run kind queued in due_, at most once per
 * kind, and start_next hands the first one to the executor only when no run is under way.
 * run_finished sets the finished kind's timer again and starts the next due run. close drops
 * whatever is due and ends the program through end_if_idle once the current run is over.
 */
#include "core/scheduler.h"

#include <algorithm>

namespace mailsender {

// A COMMTIME of 0 or less gives one second; 5 gives 5 × 60000 = 300000 ms.
std::uint32_t pass_interval_ms(int comm_time) {
  if (comm_time <= 0) return 1000;
  return static_cast<std::uint32_t>(comm_time) * 60000u;
}

void Scheduler::start() {
  // Without dial-up the queue timer beats every second. With dial-up it is set, at the pass
  // interval, only when not started by main, and the receive timer is set only when started by
  // main.
  if (!plan_.dial_up) timers_.set_timer(kQueueTimer, kQueueEveryMs);
  if (plan_.started_by_main) {
    timers_.set_timer(kReceiveTimer, kFirstReceiveMs);
  } else if (plan_.dial_up) {
    timers_.set_timer(kQueueTimer, plan_.interval_ms);
  }
  timers_.set_timer(kCleanUpTimer, kCleanUpEveryMs);
}

void Scheduler::on_timer(int id) {
  timers_.kill_timer(id);
  if (closing_) return;
  RunKind kind;
  switch (id) {
    case kQueueTimer: kind = RunKind::queue; break;
    case kReceiveTimer: kind = RunKind::receive; break;
    case kCleanUpTimer: kind = RunKind::clean_up; break;
    default: return;
  }
  // A kind that is already due is not queued twice, so repeated firings during a long run collapse
  // into one run.
  if (std::find(due_.begin(), due_.end(), kind) == due_.end()) due_.push_back(kind);
  start_next();
}

void Scheduler::start_next() {
  if (running_ || closing_ || due_.empty()) return;
  const RunKind kind = due_.front();
  due_.pop_front();
  running_ = true;
  runs_.start_run(kind);
}

void Scheduler::run_finished(RunKind kind) {
  running_ = false;
  if (closing_) {
    end_if_idle();
    return;
  }
  switch (kind) {
    case RunKind::queue:
      timers_.set_timer(kQueueTimer, plan_.dial_up ? plan_.interval_ms : kQueueEveryMs);
      break;
    case RunKind::receive:
      // The queue timer keeps its own beat: runs never overlap anyway, and
      // setting it back after every receive run would starve the send
      // pass when both come every second.
      timers_.set_timer(kReceiveTimer, plan_.interval_ms);
      break;
    case RunKind::clean_up:
      timers_.set_timer(kCleanUpTimer, kCleanUpEveryMs);
      break;
  }
  start_next();
}

void Scheduler::close() {
  closing_ = true;
  due_.clear();
  // The clean-up timer is left set here; if it fires, on_timer drops it while closing.
  timers_.kill_timer(kReceiveTimer);
  timers_.kill_timer(kQueueTimer);
  end_if_idle();
}

void Scheduler::end_if_idle() {
  // ended_ makes end_ run at most once, whether close or run_finished gets here first.
  if (running_ || ended_) return;
  ended_ = true;
  timers_.kill_timer(kReceiveTimer);
  timers_.kill_timer(kQueueTimer);
  timers_.kill_timer(kCleanUpTimer);
  end_();
}

}  // namespace mailsender
