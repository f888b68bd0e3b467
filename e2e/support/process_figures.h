// The per-read figures of the processes a benchmark run takes part in: the
// calling process (this one), the manager and the simulator. Processor
// time shows what a read costs each of them; wake-ups, unlike any time,
// do not depend on how busy the machine is, and show whether a process is
// woken more often than each step of the exchange needs. Header only: it is
// for benchmark programs, which link the benchmark library.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "process_cpu.h"

namespace e2e {

class ProcessFigures {
 public:
  // The counts before a run; the manager and the simulator by their pid,
  // where there is one.
  ProcessFigures(std::optional<int> manager, std::optional<int> simulator)
      : manager_(manager), simulator_(simulator) {
    caller_.cpu = own_cpu_time();
    caller_.wakeups = wakeups_of(::getpid());
    if (manager_) manager_before_ = take(*manager_);
    if (simulator_) simulator_before_ = take(*simulator_);
  }

  // The counters of the run, per read: caller_cpu_us, caller_wakeups,
  // manager_cpu_us, manager_wakeups, simulator_wakeups.
  void report(benchmark::State& state, std::int64_t reads) const {
    if (reads <= 0) return;
    const double n = static_cast<double>(reads);
    Counts caller_after;
    caller_after.cpu = own_cpu_time();
    caller_after.wakeups = wakeups_of(::getpid());
    put(state, "caller", caller_, caller_after, n, true);
    if (manager_) put(state, "manager", manager_before_, take(*manager_), n, true);
    if (simulator_) put(state, "simulator", simulator_before_, take(*simulator_), n, false);
  }

 private:
  struct Counts {
    std::optional<std::chrono::nanoseconds> cpu;
    std::optional<long long> wakeups;
  };

  static Counts take(int pid) { return {cpu_time_of(pid), wakeups_of(pid)}; }

  static void put(benchmark::State& state, const std::string& who, const Counts& before,
                  const Counts& after, double reads, bool with_cpu) {
    if (with_cpu && before.cpu && after.cpu) {
      state.counters[who + "_cpu_us"] =
          std::chrono::duration<double, std::micro>(*after.cpu - *before.cpu).count() / reads;
    }
    if (before.wakeups && after.wakeups) {
      state.counters[who + "_wakeups"] = static_cast<double>(*after.wakeups - *before.wakeups) / reads;
    }
  }

  std::optional<int> manager_;
  std::optional<int> simulator_;
  Counts caller_;
  Counts manager_before_;
  Counts simulator_before_;
};

}  // namespace e2e
