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

// Asks them to end (SIGTERM), and kills (SIGKILL) whatever of the
// namespace still runs `grace_ms` after the call, those started meanwhile
// included. Returns once a look over every process finds none of the
// namespace and none whose environment cannot be told yet (a program
// being started in place of another), or after a bounded time.
PLATFORM_API void end_namespace_processes(std::string_view name_space, std::uint32_t grace_ms);

// What a look at one process tells: of the namespace whose environment
// entry is `entry` ("PLCSUITE_NS=<name>"), of another or none, or not yet
// known. `environment` is the NUL-separated text of /proc/<pid>/environ,
// `stat` that of /proc/<pid>/stat, read after it. An empty environment is
// not known yet while the process starts a program in place of its own:
// the kernel has not set the new one up (its end address reads 0), or has
// since the environment was read, which then caught the program left. A
// process that has ended, a kernel thread or a program started with no
// environment at all (its start and end addresses are one) is of no
// namespace.
enum class ProcessNamespace { member, other, unknown };
PLATFORM_API ProcessNamespace process_namespace(std::string_view environment, std::string_view stat,
                                                std::string_view entry);

}  // namespace platform
