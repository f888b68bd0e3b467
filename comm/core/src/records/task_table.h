// The task table and user counts of the GlobalBlock.
#pragma once

namespace plclink {

// Takes the lowest free task number and records `manager` for it; 0 when
// all are taken. Safe against other processes taking numbers at once.
int take_task_number(int manager);

// One user less on the task's manager, and the number is free again.
void remove_task_from_manager(int task);

// Frees every task number of `manager` and sets its user count to 0.
void reset_manager_tasks(int manager);

}  // namespace plclink
