// Helpers for the cross-process tests of the named objects.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "testsupport/wait.h"

namespace sync_test {

inline std::int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// True while process `pid` is blocked in a futex wait. The kernel shows the
// system call a blocked process sits in (its number first), and "running"
// or nothing otherwise.
inline bool blocked_in_futex_wait(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return static_cast<bool>(in >> number) && number == SYS_futex;
}

// Waits until process `pid` is blocked in a futex wait. Call it once the
// child has said (through a pipe) that the next thing it does is the wait
// on the object under test: a sleeping child may still be starting up, but
// one blocked on a futex after that hand-shake waits on the object. False
// after `timeout_ms`.
inline bool wait_until_waiting(pid_t pid, std::uint32_t timeout_ms = 10000) {
  return testsupport::eventually([pid] { return blocked_in_futex_wait(pid); }, timeout_ms);
}

}  // namespace sync_test
