#include "transport/manager_objects.h"

#include <array>
#include <mutex>

#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "transport/lock_watch.h"
#include "platform/process.h"

namespace plclink {
namespace {

// One slot per manager index, for the process that filled it.
template <typename Object>
class KeptObjects {
 public:
  template <typename Open>
  std::shared_ptr<Object> get(int manager, Open&& open) {
    if (!valid_manager(manager)) return nullptr;
    std::lock_guard lock(mutex_);
    if (const int pid = platform::current_pid(); pid != owner_) {
      // Inherited across fork(): let go of the parent's handles (closing
      // them here leaves the parent's holder lock alone) and open our own.
      for (auto& slot : slots_) slot.reset();
      owner_ = pid;
    }
    std::shared_ptr<Object>& slot = slots_[static_cast<std::size_t>(manager - 1)];
    if (!slot) {
      auto opened = open(manager);
      if (!opened) return nullptr;
      slot = std::make_shared<Object>(std::move(opened.value()));
    }
    return slot;
  }

 private:
  std::mutex mutex_;
  int owner_ = 0;
  std::array<std::shared_ptr<Object>, kManagerCount> slots_;
};

}  // namespace

std::shared_ptr<platform::NamedMutex> manager_send_mutex(int manager) {
  static KeptObjects<platform::NamedMutex> kept;
  return kept.get(manager, [](int m) {
    return platform::NamedMutex::open_or_create(numbered_name(kSendMutexPrefix, m));
  });
}

std::shared_ptr<platform::NamedEvent> manager_lock_event(int manager) {
  static KeptObjects<platform::NamedEvent> kept;
  // Whoever opens it first creates it set: a lock nobody has is free.
  return kept.get(manager, [](int m) {
    return platform::NamedEvent::open_or_create(numbered_name(kLockEventPrefix, m),
                                                /*manual_reset=*/true, /*initially_set=*/true);
  });
}

std::shared_ptr<platform::SharedMemory> manager_lock_watch(int manager) {
  static KeptObjects<platform::SharedMemory> kept;
  return kept.get(manager, [](int m) {
    return platform::SharedMemory::open_or_create(numbered_name(kLockWatchPrefix, m),
                                                  sizeof(LockWatch));
  });
}

}  // namespace plclink
