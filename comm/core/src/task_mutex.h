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
