// One station or route dialog at a time on the whole system (for this
// user): the named mutex COMMSETUP exists while a run holds it and is gone
// with its holder, even one that was killed.
#pragma once

#include <optional>

#include "platform/sync.h"

namespace commsetup {

inline constexpr const char* kStationLockName = "COMMSETUP";

class StationLock {
 public:
  // The lock, or nullopt when another run holds it (tested and taken in
  // one step).
  static std::optional<StationLock> take();

 private:
  explicit StationLock(platform::NamedMutex mutex) : mutex_(std::move(mutex)) {}
  platform::NamedMutex mutex_;
};

}  // namespace commsetup
