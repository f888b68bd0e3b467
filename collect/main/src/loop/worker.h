// The worker and its hand-shake with the window thread: the window thread
// holds the worker (takes the run event away and waits until no worker step
// is busy, woken by the end of the step); the worker starts a step only
// while run is set, and marks it busy. Holds nest: only the outermost
// release lets the worker run again.
//
// The worker sleeps until it has work: the window thread wakes it when the
// collection timer expires or the collection is switched off, and a step
// that has more to do at once (a collection winding down) says so.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tavro {

class Worker {
 public:
  // One step; true when another one is due at once.
  using Step = std::function<bool()>;
  explicit Worker(Step step) : step_(std::move(step)) {}
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Sets run and starts the thread.
  void start();
  // Work is due: a step runs as soon as the worker is not held.
  void wake();
  // Holds the worker: returns once no step is in progress, and none starts
  // until the matching release. The worker's own thread never holds itself.
  void hold();
  // The same, waiting at most `timeout_ms` for a step in progress: false
  // when it had not ended by then. The hold then stays asked for (no new
  // step starts) without being taken: the next hold or try_hold takes it,
  // and only a taken hold is released.
  bool try_hold(std::uint32_t timeout_ms);
  void release();
  bool held() const;
  // True while a hold waits for the step in progress: the step then starts
  // no exchange that it can leave to a later one.
  bool hold_waiting() const;
  // The run event itself, for the end of the program.
  void set_run();
  void reset_run();
  bool busy() const;
  // Tells the loop to end after its current step, without waiting.
  void request_stop();
  // Tells the loop to end after its current step; true when it ended
  // within `timeout_ms` (the thread is then joined).
  bool stop(std::uint32_t timeout_ms);
  // Steps that began while the worker was held (none, if the hand-shake holds).
  int overlapping_steps() const;
  std::uint64_t steps() const;

 private:
  void loop();
  bool on_worker_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Counts a hold once, however often it is asked for before it is taken.
  void ask_hold();
  void take_hold();

  Step step_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool run_ = false;
  bool due_ = false;
  bool busy_ = false;
  bool stop_ = false;
  bool stopped_ = false;
  int holds_ = 0;
  bool asked_ = false;  // a hold is counted in holds_ but not taken yet
  bool job_ = false;    // a holder has the worker held now
  int overlaps_ = 0;
  std::uint64_t steps_ = 0;
  std::thread thread_;
};

}  // namespace tavro
