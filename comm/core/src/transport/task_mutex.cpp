/*
 * Keeps each task's mutex in the shared mutex handle table, with only its handle stored in the
 * TaskBlock; every wait and release looks the mutex up through that handle again, so closing the
 * task ends waits instead of leaving them on a stale mutex.
 */
#include "transport/task_mutex.h"

#include <memory>

#include "records/handles.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

// The handle can change while a thread waits (the task is closed and
// opened again), so a waiter looks it up again at this interval.
constexpr std::uint32_t kRecheckMs = 100;

// The returned shared_ptr keeps the mutex alive for a waiter even after close removes it from the
// table.
std::shared_ptr<platform::NamedMutex> task_mutex(int task) {
  TaskBlock* block = task_block(task);
  if (block == nullptr || block->task_mutex == 0) return nullptr;
  return mutex_handles().get(block->task_mutex);
}

}  // namespace

std::uint32_t create_task_mutex(int task) {
  TaskBlock* block = task_block(task);
  if (block == nullptr) return 0;
  auto mutex = platform::NamedMutex::open_or_create("");
  if (!mutex) return 0;
  const std::uint32_t handle =
      mutex_handles().add(std::make_shared<platform::NamedMutex>(std::move(mutex.value())));
  block->task_mutex = handle;
  return handle;
}

void close_task_mutex(int task) {
  TaskBlock* block = mapped_task_block(task);
  if (block == nullptr || block->task_mutex == 0) return;
  mutex_handles().remove(block->task_mutex);
  block->task_mutex = 0;
}

bool wait_task_mutex(int task) {
  for (;;) {
    std::shared_ptr<platform::NamedMutex> mutex = task_mutex(task);
    if (!mutex) return false;
    // Each 100 ms timeout loops to look up the handle again; a cleared handle ends the wait with
    // false.
    switch (mutex->wait(kRecheckMs)) {
      case platform::WaitResult::timed_out: continue;
      case platform::WaitResult::signalled:
      case platform::WaitResult::abandoned: return true;
      case platform::WaitResult::failed: return false;
    }
  }
}

bool release_task_mutex(int task) {
  std::shared_ptr<platform::NamedMutex> mutex = task_mutex(task);
  return mutex && mutex->release();
}

}  // namespace plclink
