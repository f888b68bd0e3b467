// This process's 32-bit handles for the objects that records and blocks
// store as handles: events (the lock event of an OpenRecord), mutexes (the
// task mutex of a TaskBlock) and mappings (QorMgrMemoryAlloc). A handle is
// meaningful only in the process that made it.
#pragma once

#include "platform/handle_table.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"

namespace plclink {

platform::HandleTable<platform::NamedEvent>& event_handles();
platform::HandleTable<platform::NamedMutex>& mutex_handles();
platform::HandleTable<platform::SharedMemory>& mapping_handles();

}  // namespace plclink
