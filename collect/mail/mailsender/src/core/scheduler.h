// When the mail manager's passes run. Three timers decide it, as the plan
// of its start gives them:
//   timer 5 (queue)     a send pass of the queue folder;
//   timer 1 (receive)   the receive pass, or a retry pass (and, over a
//                       dial-up connection, a send pass after it);
//   timer 6 (clean-up)  CleanUpRecords every hour.
// A timer is off while its run is under way and set again after it. Runs
// go one at a time, off the loop's thread: one that falls due meanwhile
// runs right after, so the queue timer keeps its beat during receive runs. A close request is taken at once: no new run starts,
// and the program ends when the current one is over.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace mailsender {

inline constexpr int kQueueTimer = 5;
inline constexpr int kReceiveTimer = 1;
inline constexpr int kCleanUpTimer = 6;
inline constexpr std::uint32_t kQueueEveryMs = 1000;
inline constexpr std::uint32_t kFirstReceiveMs = 100;
inline constexpr std::uint32_t kCleanUpEveryMs = 3600000;

enum class RunKind { queue, receive, clean_up };

struct Plan {
  bool started_by_main = false;
  bool dial_up = false;          // CONNECT 1
  std::uint32_t interval_ms = 1000;  // the pass interval: COMMTIME minutes, or 1 s for 0
};

// The pass interval of COMMTIME (minutes; 0 is one second).
std::uint32_t pass_interval_ms(int comm_time);

class TimerHost {
 public:
  virtual ~TimerHost() = default;
  // One shot of timer `id` after `ms`, replacing one that is set.
  virtual void set_timer(int id, std::uint32_t ms) = 0;
  virtual void kill_timer(int id) = 0;
};

class RunExecutor {
 public:
  virtual ~RunExecutor() = default;
  // Starts the run; Scheduler::run_finished follows, in the loop's thread.
  virtual void start_run(RunKind kind) = 0;
};

class Scheduler {
 public:
  Scheduler(const Plan& plan, TimerHost& timers, RunExecutor& runs, std::function<void()> end)
      : plan_(plan), timers_(timers), runs_(runs), end_(std::move(end)) {}

  void start();                 // sets the timers of the plan
  void on_timer(int id);
  void run_finished(RunKind kind);
  // A close request: no new run; the end comes when no run is under way.
  void close();
  // Ends the program when no run is under way (else nothing happens).
  void end_if_idle();

  bool busy() const { return running_; }
  bool closing() const { return closing_; }

 private:
  void start_next();
  Plan plan_;
  TimerHost& timers_;
  RunExecutor& runs_;
  std::function<void()> end_;
  std::deque<RunKind> due_;
  bool running_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

}  // namespace mailsender
