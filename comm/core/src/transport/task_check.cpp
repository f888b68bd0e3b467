/*
 * Looks up a task's stored window id and asks the platform whether that endpoint lives; a dead one
 * is zeroed, so later checks see it as unknown.
 */
#include "transport/task_check.h"

#include "platform/endpoint.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "transport/transaction_lock.h"

namespace plclink {

bool check_task_alive(int task, bool keep_lock) {
  TaskBlock* block = task_block(task);
  if (block == nullptr) return true;
  auto window = task_window_word(*block);
  const std::uint32_t id = window.load();
  if (id == 0 || platform::endpoint_alive(id)) return true;
  window.store(0);
  if (!keep_lock) free_transaction_lock_of(task, manager_of_task(task));
  return false;
}

}  // namespace plclink
