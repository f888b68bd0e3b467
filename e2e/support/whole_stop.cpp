/*
 * Stops a process with SIGSTOP, then polls /proc every 5 ms until each of its threads reports a
 * stopped state, or until the time-out passes.
 */
#include "whole_stop.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/clock.h"

namespace e2e {

bool all_threads_stopped(int pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  bool any = false;
  // The error_code form makes a vanished process an empty walk, so the result is false instead of
  // an exception.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which stands in parentheses.
    const std::size_t close = line.rfind(')');
    // A short or unreadable line counts as not stopped.
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    if (state != 'T' && state != 't') return false;
    any = true;
  }
  // A process with no threads listed counts as not stopped.
  return any;
}

bool stop_whole(int pid, std::uint32_t timeout_ms) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  const std::uint32_t began = platform::tick_count();
  while (!all_threads_stopped(pid)) {
    if (platform::ticks_since(began) >= timeout_ms) return false;
    platform::sleep_ms(5);
  }
  return true;
}

}  // namespace e2e
