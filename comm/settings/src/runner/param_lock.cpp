#include "runner/param_lock.h"

namespace commsetup {

std::optional<ParamLock> ParamLock::take() {
  auto mutex = platform::NamedMutex::open_or_create(kParamLockName);
  // An object that cannot be made counts as busy: no run goes unguarded.
  if (!mutex || !mutex->created_new()) return std::nullopt;
  return ParamLock(std::move(*mutex));
}

}  // namespace commsetup
