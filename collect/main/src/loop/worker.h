// The worker and its hand-shake with the window thread: the window thread
// takes the run event away and waits until no worker step is busy; the
// worker starts a step only while run is set, and marks it busy.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tavro {

class Worker {
 public:
  using Step = std::function<void()>;
  explicit Worker(Step step) : step_(std::move(step)) {}
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Sets run and starts the thread.
  void start();
  void set_run();
  void reset_run();
  bool busy() const;
  // Tells the loop to end after its current step; true when it ended
  // within `timeout_ms` (the thread is then joined).
  bool stop(std::uint32_t timeout_ms);

 private:
  void loop();

  Step step_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool run_ = false;
  bool busy_ = false;
  bool stop_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace tavro
