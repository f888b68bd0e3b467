#include "platform/namespace_processes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr std::uint32_t kPollMs = 20;

// True when the NUL-separated environment holds `entry` exactly.
bool holds_entry(const std::string& environment, const std::string& entry) {
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t next = environment.find('\0', at);
    const std::size_t stop = next == std::string::npos ? environment.size() : next;
    if (environment.compare(at, stop - at, entry) == 0) return true;
    at = stop + 1;
  }
  return false;
}

}  // namespace

std::vector<int> namespace_processes(std::string_view name_space) {
  const std::string entry = "PLCSUITE_NS=" + std::string(name_space);
  const std::string self = std::to_string(::getpid());
  std::vector<int> pids;
  if (name_space.empty()) return pids;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(it->path() / "environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (holds_entry(environment, entry)) pids.push_back(std::stoi(pid));
  }
  return pids;
}

void end_namespace_processes(std::string_view name_space, std::uint32_t grace_ms) {
  const std::vector<int> pids = namespace_processes(name_space);
  if (pids.empty()) return;
  for (int pid : pids) ::kill(pid, SIGTERM);
  const std::uint32_t started = tick_count();
  while (ticks_since(started) < grace_ms &&
         std::any_of(pids.begin(), pids.end(), [](int pid) { return process_alive(pid); })) {
    sleep_ms(kPollMs);
  }
  for (int pid : namespace_processes(name_space)) ::kill(pid, SIGKILL);
}

}  // namespace platform
