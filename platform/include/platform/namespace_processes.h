// The processes of one object namespace: every process started with
// PLCSUITE_NS=<name> in its environment, which the programs it starts
// inherit. A test or a benchmark that gave itself a namespace ends with it
// whatever still runs there (a manager, a simulator, a main program).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform {

// Their process ids, this process aside; processes of other users and
// processes that have ended are not seen.
PLATFORM_API std::vector<int> namespace_processes(std::string_view name_space);

// Asks them to end (SIGTERM), waits up to `grace_ms` for them, then kills
// (SIGKILL) whatever of the namespace still runs, those started meanwhile
// included.
PLATFORM_API void end_namespace_processes(std::string_view name_space, std::uint32_t grace_ms);

}  // namespace platform
