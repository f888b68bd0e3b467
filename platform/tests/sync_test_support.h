// Helpers for the cross-process tests of the named objects.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace sync_test {

inline std::int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// Waits until process `pid` sleeps (state S), i.e. has gone into the wait
// it announced just before. False after `timeout_ms`.
inline bool wait_until_sleeping(pid_t pid, int timeout_ms = 5000) {
  const auto start = std::chrono::steady_clock::now();
  while (elapsed_ms(start) < timeout_ms) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace sync_test
