// One parameter run at a time on the whole system (for this user): the
// named mutex KELMQORCMPARAM exists while a run holds it and is gone with
// its holder, even one that was killed.
#pragma once

#include <optional>

#include "platform/sync.h"

namespace commsetup {

inline constexpr const char* kParamLockName = "KELMQORCMPARAM";

class ParamLock {
 public:
  // The lock, or nullopt when another run (in any process, this one
  // included) holds it. Testing and taking are one step: two runs that
  // start together cannot both get it.
  static std::optional<ParamLock> take();

 private:
  explicit ParamLock(platform::NamedMutex mutex) : mutex_(std::move(mutex)) {}
  platform::NamedMutex mutex_;
};

}  // namespace commsetup
