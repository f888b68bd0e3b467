// The processor time that processes have used, for the benchmarks' CPU
// figures: this process through the system's own account, another one (a
// manager program this process started) through /proc; and how often a
// process was woken.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace e2e {

// User and system time of every thread of this process, ended ones included.
std::chrono::nanoseconds own_cpu_time();

// Time on the processor of every thread of process `pid`; nullopt when the
// process is gone.
std::optional<std::chrono::nanoseconds> cpu_time_of(int pid);

// How often the threads of process `pid` have gone to sleep and been woken
// again (their voluntary context switches); nullopt when the process is
// gone. Unlike a time, the count does not depend on how busy the machine is.
std::optional<long long> wakeups_of(int pid);

// A running child of this process started as `program` with `first_argument`
// first on its command line (a manager: "-<manager index>").
std::optional<int> find_child(std::string_view program, std::string_view first_argument);
// A running child of process `parent` started as `program`, whatever its
// arguments.
std::optional<int> find_child_of(int parent, std::string_view program);

}  // namespace e2e
