// The task mutex: one unnamed mutex per task, made in the process that
// opened the task and kept as a handle in the TaskBlock. It lets one
// command of a task run at a time within that process; it is re-entrant
// for its owning thread.
#pragma once

#include <cstdint>

namespace plclink {

// Makes the task's mutex and stores its handle in the TaskBlock; 0 when it
// could not be made.
std::uint32_t create_task_mutex(int task);
// Closes the task's mutex and clears the handle in the TaskBlock.
void close_task_mutex(int task);

// Takes the task mutex, waiting while another thread holds it; false when
// the task has no mutex in this process.
bool wait_task_mutex(int task);
bool release_task_mutex(int task);

}  // namespace plclink

namespace plclink {

// Holds a task's mutex for a scope (when the task has one here).
class TaskMutexHold {
 public:
  explicit TaskMutexHold(int task) : task_(task), held_(wait_task_mutex(task)) {}
  ~TaskMutexHold() {
    if (held_) release_task_mutex(task_);
  }
  TaskMutexHold(const TaskMutexHold&) = delete;
  TaskMutexHold& operator=(const TaskMutexHold&) = delete;
  bool held() const { return held_; }

 private:
  int task_;
  bool held_;
};

}  // namespace plclink
