/*
 * Gives each of the three handle tables one process-wide instance, made on first call as a
 * function-local static, so every caller in the process shares it.
 */
#include "records/handles.h"

namespace plclink {

platform::HandleTable<platform::NamedEvent>& event_handles() {
  static platform::HandleTable<platform::NamedEvent> table;
  return table;
}

platform::HandleTable<platform::NamedMutex>& mutex_handles() {
  static platform::HandleTable<platform::NamedMutex> table;
  return table;
}

platform::HandleTable<platform::SharedMemory>& mapping_handles() {
  static platform::HandleTable<platform::SharedMemory> table;
  return table;
}

}  // namespace plclink
