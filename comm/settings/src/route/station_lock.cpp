/*
 * Takes the station lock only when this call creates the named mutex; any existing holder, or
 * failure to open it, yields nullopt.
 */
#include "route/station_lock.h"

namespace commsetup {

std::optional<StationLock> StationLock::take() {
  auto mutex = platform::NamedMutex::open_or_create(kStationLockName);
  if (!mutex || !mutex->created_new()) return std::nullopt;
  return StationLock(std::move(*mutex));
}

}  // namespace commsetup
