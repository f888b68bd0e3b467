#include "holder_watch.h"

#include <algorithm>

#include "platform/clock.h"
#include "plclink/blocks_api.h"
#include "plclink/object_names.h"
#include "records/shared_word.h"
#include "timing.h"
#include "transport/lock_watch.h"

namespace commmanager {

using namespace plclink;

static_assert(ManagerTiming{}.holder_silence_ms == kAnsweredHolderSilenceMs,
              "the manager and the core library measure a holder's silence alike");

void HolderWatch::answered(int task) {
  ManagerBlock* block = QorMgrGetDataHandle(manager_);
  if (block == nullptr || task <= 0 || lock_owner_word(*block).load() != task) return;
  if (watch_ == nullptr) {
    auto opened = platform::SharedMemory::open_or_create(
        numbered_name(kLockWatchPrefix, manager_), sizeof(LockWatch));
    if (!opened) return;
    watch_ = std::make_unique<platform::SharedMemory>(std::move(opened.value()));
  }
  LockWatch& watch = *watch_->as<LockWatch>();
  // Never longer than the holder itself asked for.
  std::uint32_t silence = silence_ms_;
  if (watch_task(watch).load() == task) silence = std::min(silence, watch_silence(watch).load());
  // The time first: a waiter that reads between the two stores sees the
  // new time with the old, longer silence, never an end that has passed.
  watch_last_active(watch).store(platform::tick_count());
  watch_silence(watch).store(silence);
  watch_task(watch).store(static_cast<std::int16_t>(task));
}

}  // namespace commmanager
