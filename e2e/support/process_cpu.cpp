#include "process_cpu.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Empty when the file cannot be read: a thread may end between the listing
// of a process's threads and the read of its files.
std::string read_file(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The folders of the threads of `process` under /proc that are there now.
std::vector<std::filesystem::path> threads_of(const std::filesystem::path& process) {
  std::vector<std::filesystem::path> threads;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(process / "task", ec), end; !ec && it != end;
       it.increment(ec)) {
    threads.push_back(it->path());
  }
  return threads;
}

// The fields of /proc/<pid>/stat after the program's name, which may itself
// hold blanks and parentheses: [0] is the state, [1] the parent, [11] and
// [12] user and system time in clock ticks.
std::vector<std::string> stat_fields(const std::filesystem::path& process) {
  const std::string text = read_file(process / "stat");
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 1));
  return {std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
}

}  // namespace

std::chrono::nanoseconds own_cpu_time() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto time = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return time(usage.ru_utime) + time(usage.ru_stime);
}

std::optional<std::chrono::nanoseconds> cpu_time_of(int pid) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  std::chrono::nanoseconds total{0};
  bool found = false;
  // Each thread's time on the processor in nanoseconds: the first field of
  // its schedstat.
  for (const auto& task : threads_of(process)) {
    std::istringstream in(read_file(task / "schedstat"));
    long long ns = 0;
    if (in >> ns) {
      total += std::chrono::nanoseconds(ns);
      found = true;
    }
  }
  if (found) return total;
  // Without scheduler statistics: the process's ticks.
  const std::vector<std::string> fields = stat_fields(process);
  if (fields.size() < 13) return std::nullopt;
  const long long ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
  return std::chrono::nanoseconds(ticks * 1'000'000'000LL / ::sysconf(_SC_CLK_TCK));
}

std::optional<long long> wakeups_of(int pid) {
  constexpr std::string_view kKey = "voluntary_ctxt_switches:";
  long long total = 0;
  bool found = false;
  for (const auto& task : threads_of("/proc/" + std::to_string(pid))) {
    std::istringstream in(read_file(task / "status"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kKey, 0) != 0) continue;
      total += std::stoll(line.substr(kKey.size()));
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return total;
}

namespace {

std::optional<int> child_of(int parent_pid, std::string_view program, const std::string_view* first_argument) {
  const std::string parent = std::to_string(parent_pid);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> fields = stat_fields(entry.path());
    if (fields.size() < 2 || fields[1] != parent || fields[0] == "Z") continue;
    // The command line: the arguments, each ended by a NUL.
    const std::string line = read_file(entry.path() / "cmdline");
    const std::size_t first_end = line.find('\0');
    if (first_end == std::string::npos) continue;
    const std::string started = std::filesystem::path(line.substr(0, first_end)).filename().string();
    const std::size_t second_end = line.find('\0', first_end + 1);
    const std::string argument =
        second_end == std::string::npos ? std::string() : line.substr(first_end + 1, second_end - first_end - 1);
    if (started == program && (first_argument == nullptr || argument == *first_argument)) return std::stoi(name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> find_child(std::string_view program, std::string_view first_argument) {
  return child_of(::getpid(), program, &first_argument);
}

std::optional<int> find_child_of(int parent, std::string_view program) {
  return child_of(parent, program, nullptr);
}

}  // namespace e2e
