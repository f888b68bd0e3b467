#include "transport/transaction_lock.h"

#include <algorithm>
#include <memory>

#include "records/handles.h"
#include "transport/manager_objects.h"
#include "plclink/codes.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

// Waits are cut into slices so that a wake-up lost between a release and
// a new owner's reset of the event delays a waiter by one slice at most.
constexpr std::uint32_t kWaitSliceMs = 50;
// A waiter that finds the event set but the lock still taken (a release in
// flight, or another waiter was quicker) looks again after this pause.
constexpr std::uint32_t kOwnerPollMs = 10;

// Remaining time of a wait with an optional limit.
class Deadline {
 public:
  explicit Deadline(bool limited) : limited_(limited), start_(platform::tick_count()) {}
  bool passed() const { return limited_ && platform::ticks_since(start_) >= kLockTimeoutMs; }
  std::uint32_t slice(std::uint32_t wanted) const {
    if (!limited_) return wanted;
    const std::uint32_t elapsed = platform::ticks_since(start_);
    const std::uint32_t left = elapsed >= kLockTimeoutMs ? 0 : kLockTimeoutMs - elapsed;
    return std::min(wanted, left);
  }

 private:
  bool limited_;
  std::uint32_t start_;
};

// One step of waiting for the lock to be freed: on the event when there is
// one, else a plain pause.
void wait_for_release(platform::NamedEvent* event, ManagerBlock& block, const Deadline& deadline) {
  const std::uint32_t slice = deadline.slice(kWaitSliceMs);
  if (slice == 0) return;
  if (event != nullptr) {
    const platform::WaitResult result = event->wait(slice);
    if (result == platform::WaitResult::timed_out) return;
    if (result != platform::WaitResult::failed && lock_owner_word(block).load() == 0) return;
  }
  platform::sleep_ms(deadline.slice(kOwnerPollMs));
}

}  // namespace

bool task_holds_transaction_lock(int task, int manager) {
  ManagerBlock* block = manager_block(manager);
  return block != nullptr && valid_task(task) && lock_owner_word(*block).load() == task;
}

void close_lock_handles(OpenRecord& record) {
  if (record.lock_event_opened != 0) event_handles().remove(record.lock_event_opened);
  if (record.lock_event != 0) event_handles().remove(record.lock_event);
  record.lock_event = 0;
  record.lock_event_opened = 0;
}

int take_transaction_lock(OpenRecord& record) {
  const int task = record.task_number;
  if (!valid_task(task)) return kErrTaskNotOpen;
  ManagerBlock* block = manager_block(record.manager_index);
  if (block == nullptr) return kErrBadArgument;
  auto owner = lock_owner_word(*block);
  auto depth = lock_depth_word(*block);
  if (owner.load() == task) {
    depth.fetch_add(1);
    return kOk;
  }

  close_lock_handles(record);
  std::shared_ptr<platform::NamedEvent> event = manager_lock_event(record.manager_index);
  if (event) {
    record.lock_event = event_handles().add(event);
    record.lock_event_opened = event_handles().add(event);
  }
  const Deadline deadline((record.flags & kOpenFlagLockTimeout) != 0);
  for (;;) {
    std::int16_t expected = 0;
    if (owner.compare_exchange_strong(expected, static_cast<std::int16_t>(task))) {
      depth.store(1);
      if (event) event->reset();
      return kOk;
    }
    if (deadline.passed()) {
      close_lock_handles(record);
      return kErrLockTimeout;
    }
    wait_for_release(event.get(), *block, deadline);
  }
}

int wait_transaction_lock_free(const OpenRecord& record) {
  const int task = record.task_number;
  ManagerBlock* block = manager_block(record.manager_index);
  if (block == nullptr) return kErrBadArgument;
  auto owner = lock_owner_word(*block);
  if (task != 0 && owner.load() == task) return kOk;
  if (owner.load() == 0) return kOk;

  std::shared_ptr<platform::NamedEvent> event = manager_lock_event(record.manager_index);
  const Deadline deadline((record.flags & kOpenFlagLockTimeout) != 0);
  while (owner.load() != 0) {
    if (deadline.passed()) return kErrLockTimeout;
    wait_for_release(event.get(), *block, deadline);
  }
  return kOk;
}

int release_transaction_lock(OpenRecord& record) {
  const int task = record.task_number;
  ManagerBlock* block = manager_block(record.manager_index);
  if (block == nullptr || !valid_task(task) || lock_owner_word(*block).load() != task) {
    // Not ours: another task's lock is never touched.
    close_lock_handles(record);
    return 1;
  }
  if (lock_depth_word(*block).fetch_sub(1) - 1 > 0) return 1;

  std::shared_ptr<platform::NamedEvent> event = event_handles().get(record.lock_event_opened);
  if (!event) event = manager_lock_event(record.manager_index);
  lock_depth_word(*block).store(0);
  lock_owner_word(*block).store(0);
  if (event) event->set();
  close_lock_handles(record);
  return 1;
}

bool free_transaction_lock_of(int task, int manager) {
  ManagerBlock* block = manager_block(manager);
  if (block == nullptr || !valid_task(task)) return false;
  auto owner = lock_owner_word(*block);
  if (owner.load() != task) return false;
  std::shared_ptr<platform::NamedEvent> event = manager_lock_event(manager);
  lock_depth_word(*block).store(0);
  std::int16_t expected = static_cast<std::int16_t>(task);
  const bool freed = owner.compare_exchange_strong(expected, 0);
  if (event) event->set();
  return freed;
}

}  // namespace plclink
