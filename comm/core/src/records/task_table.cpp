/*
 * Keeps the GlobalBlock's task table, where each task number holds its owning manager and 0 marks
 * a free task. Each change uses atomic operations on the shared words, because several processes
 * claim and release tasks at once. take_task_number claims a free task. remove_task_from_manager
 * releases one task and lowers its manager's user count, and reset_manager_tasks frees all of a
 * manager's tasks.
 */
#include "records/task_table.h"

#include "logs/log_ring_mappings.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {

int take_task_number(int manager) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(manager)) return 0;
  for (int task = kTaskFirst; task <= kTaskLast; ++task) {
    std::int16_t expected = 0;
    // Claims only a word that is still 0, so two processes never get the same task; returns 0 when
    // every task is taken.
    if (task_manager_word(*global, task)
            .compare_exchange_strong(expected, static_cast<std::int16_t>(manager))) {
      return task;
    }
  }
  return 0;
}

void remove_task_from_manager(int task) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_task(task)) return;
  // The exchange returns the previous owner, so only one caller lowers that manager's count.
  const int manager = task_manager_word(*global, task).exchange(0);
  if (!valid_manager(manager)) return;
  auto users = user_count_word(*global, manager);
  std::int16_t count = users.load();
  // Retries when another process changes the count first, and stops at 0 so the count never goes
  // negative.
  while (count > 0 && !users.compare_exchange_weak(count, static_cast<std::int16_t>(count - 1))) {
  }
}

void reset_manager_tasks(int manager) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(manager)) return;
  for (int task = kTaskFirst; task <= kTaskLast; ++task) {
    std::int16_t expected = static_cast<std::int16_t>(manager);
    if (task_manager_word(*global, task).load() != expected) continue;
    forget_log_ring(RingKind::task, task);
    // The exchange only clears a task still owned by this manager, so a task reclaimed after the
    // load is left alone.
    task_manager_word(*global, task).compare_exchange_strong(expected, 0);
  }
  // Set to 0 after the loop, whatever tasks were found.
  user_count_word(*global, manager).store(0);
}

}  // namespace plclink
