/*
 * Implements BlockReader over the core library's global block, which is fetched once at
 * construction. Each query checks the number and then reads an array at number minus one; a null
 * global block makes every query report nothing. Manager and task memory mapped along the way is
 * recorded in sets and freed in the destructor.
 */
#include "tree/live_blocks.h"

#include <cstring>

#include "plclink/blocks_api.h"
#include "plclink/codes.h"

namespace commmonitor {

LiveBlocks::LiveBlocks() : global_(QorGetDataHandle(nullptr)) {}

LiveBlocks::~LiveBlocks() {
  for (int task : mapped_tasks_) QorTaskMemoryFree(task);
  for (int manager : mapped_managers_) QorMgrMemoryFreeforAPI(manager);
}

bool LiveBlocks::manager_running(int manager) {
  if (global_ == nullptr || !plclink::valid_manager(manager)) return false;
  // A zero window entry means the manager is not running, so only running managers are mapped. The
  // set records each successful allocation once.
  if (global_->manager_windows[manager - 1] == 0) return false;
  if (QorMgrMemoryAllocforAPI(manager) != 0) mapped_managers_.insert(manager);
  return true;
}

int LiveBlocks::user_count(int manager) {
  if (global_ == nullptr || !plclink::valid_manager(manager)) return 0;
  return global_->user_counts[manager - 1];
}

int LiveBlocks::task_manager(int task) {
  if (global_ == nullptr || !plclink::valid_task(task)) return 0;
  return global_->task_managers[task - 1];
}

std::string LiveBlocks::task_name(int task) {
  // The task block is mapped before it is read. The name stops at the first NUL or at the field's
  // size, whichever comes first.
  if (QorTaskMemoryAlloc(task) != 0) mapped_tasks_.insert(task);
  const plclink::TaskBlock* block = QorTaskGetDataHandle(task);
  if (block == nullptr) return {};
  return std::string(block->task_name, strnlen(block->task_name, sizeof block->task_name));
}

}  // namespace commmonitor
