// The ids of this process and of the calling thread. The kernel is asked
// once and the answer kept: the locks ask for them on every take and
// release, and a request to a manager takes and releases several locks. A
// child made with fork() asks again.
#pragma once

#include <sys/types.h>

namespace platform::detail {

pid_t own_process_id();
pid_t own_thread_id();

}  // namespace platform::detail
