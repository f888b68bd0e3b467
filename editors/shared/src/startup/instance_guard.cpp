/*
 * Lets only the copy that creates the program's named mutex hold an InstanceGuard; others get a
 * refusal or the open error.
 */
#include "editorshared/instance_guard.h"

namespace editorshared {

InstanceGuard::Taken InstanceGuard::take(std::string_view program) {
  auto mutex = platform::NamedMutex::open_or_create(program);
  if (!mutex) return mutex.error();
  if (!mutex->created_new()) return Refusal::another_runs;
  return InstanceGuard(std::move(*mutex));
}

}  // namespace editorshared
