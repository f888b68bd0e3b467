#include "transport/transaction_lock.h"

#include <algorithm>
#include <memory>

#include "records/handles.h"
#include "transport/lock_watch.h"
#include "transport/manager_objects.h"
#include "transport/request_transport.h"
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

// A silence within half the tick count's range, so that its end compares
// right across the count's wrap.
constexpr std::uint32_t kLongestSilenceMs = 0x3FFFFFFF;

bool tick_reached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

LockWatch* lock_watch(const std::shared_ptr<platform::SharedMemory>& mapping) {
  return mapping && mapping->valid() ? mapping->as<LockWatch>() : nullptr;
}

// When a wait for the lock ends. With the record's lock-time-out flag, 2000
// ms after it began. Otherwise once the holder has been silent for longer
// than it may be (its stamp in the LockWatch); a holder that has not
// stamped yet (it has only just taken the lock) is given as long as the
// waiter's own longest request from the moment it was first seen.
class Deadline {
 public:
  Deadline(const OpenRecord& record, ManagerBlock& block)
      : record_(record),
        limited_((record.flags & kOpenFlagLockTimeout) != 0),
        start_(platform::tick_count()),
        block_(block) {}

  bool passed() {
    const std::uint32_t now = platform::tick_count();
    if (limited_) return platform::ticks_since(start_) >= kLockTimeoutMs;
    const std::int16_t owner = lock_owner_word(block_).load();
    if (owner == 0) return false;
    if (!looked_) {
      looked_ = true;
      watch_ = manager_lock_watch(record_.manager_index);
      own_silence_ms_ = std::min(answer_wait_ms(record_, record_.timeout_override), kLongestSilenceMs);
    }
    if (LockWatch* watch = lock_watch(watch_); watch != nullptr && watch_task(*watch).load() == owner) {
      const std::uint32_t last = watch_last_active(*watch).load();
      const std::uint32_t silence = watch_silence(*watch).load();
      if (watch_task(*watch).load() == owner) return tick_reached(now, last + silence);
    }
    if (owner != seen_owner_) {
      seen_owner_ = owner;
      seen_since_ = now;
    }
    return tick_reached(now, seen_since_ + own_silence_ms_);
  }

  std::uint32_t slice(std::uint32_t wanted) const {
    if (!limited_) return wanted;
    const std::uint32_t elapsed = platform::ticks_since(start_);
    const std::uint32_t left = elapsed >= kLockTimeoutMs ? 0 : kLockTimeoutMs - elapsed;
    return std::min(wanted, left);
  }

 private:
  const OpenRecord& record_;
  bool limited_;
  std::uint32_t start_;
  ManagerBlock& block_;
  bool looked_ = false;
  std::shared_ptr<platform::SharedMemory> watch_;
  std::uint32_t own_silence_ms_ = 0;
  std::int16_t seen_owner_ = 0;
  std::uint32_t seen_since_ = 0;
};

// Stamps the holder `task` as active now, silent for at most `silence_ms`.
void stamp_holder(int manager, int task, std::uint32_t silence_ms) {
  LockWatch* watch = lock_watch(manager_lock_watch(manager));
  if (watch == nullptr) return;
  // The time first: a waiter that reads between the two stores sees the
  // new time with the old silence, never an end that has already passed
  // (the silence may be shorter than before, once a request is answered).
  watch_last_active(*watch).store(platform::tick_count());
  watch_silence(*watch).store(std::min(silence_ms, kLongestSilenceMs));
  watch_task(*watch).store(static_cast<std::int16_t>(task));
}

// The lock is free: no stamp may pass for a later holder's (the same task
// taking it again included).
void clear_stamp(int manager) {
  if (LockWatch* watch = lock_watch(manager_lock_watch(manager))) watch_task(*watch).store(0);
}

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

void note_lock_activity(const OpenRecord& record, std::uint32_t silence_ms) {
  if (!task_holds_transaction_lock(record.task_number, record.manager_index)) return;
  stamp_holder(record.manager_index, record.task_number, silence_ms);
}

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
  Deadline deadline(record, *block);
  for (;;) {
    std::int16_t expected = 0;
    if (owner.compare_exchange_strong(expected, static_cast<std::int16_t>(task))) {
      depth.store(1);
      if (event) event->reset();
      stamp_holder(record.manager_index, task, answer_wait_ms(record, record.timeout_override));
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
  Deadline deadline(record, *block);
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
  clear_stamp(record.manager_index);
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
  clear_stamp(manager);
  lock_depth_word(*block).store(0);
  std::int16_t expected = static_cast<std::int16_t>(task);
  const bool freed = owner.compare_exchange_strong(expected, 0);
  if (event) event->set();
  return freed;
}

}  // namespace plclink
