#include "platform/namespace_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/clock.h"

namespace platform {

namespace {

constexpr std::uint32_t kPollMs = 10;
// Looks in a row that must find none of the namespace's processes before
// the end is over: a program caught in the middle of starting another can
// pass one look unseen.
constexpr int kEmptyLooks = 3;
// How long the end goes on looking, past the grace time, for processes of
// the namespace that are still being started or have not ended yet.
constexpr std::uint32_t kSettleMs = 10000;
// The kernel's flag of its own threads (flags, field 9 of stat).
constexpr std::uint64_t kKernelThread = 0x00200000;

// True when the NUL-separated environment holds `entry` exactly.
bool holds_entry(std::string_view environment, std::string_view entry) {
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t next = environment.find('\0', at);
    const std::size_t stop = next == std::string_view::npos ? environment.size() : next;
    if (environment.substr(at, stop - at) == entry) return true;
    at = stop + 1;
  }
  return false;
}

// Field `number` (1-based, as proc(5) counts) of a stat line, from the
// state (field 3) on; the command name before it may hold any character.
std::optional<std::string_view> stat_field(std::string_view stat, int number) {
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos || number < 3) return std::nullopt;
  std::string_view rest = stat.substr(name_end + 1);
  for (int field = 3;; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (field == number) {
      std::string_view value = rest.substr(0, end);
      while (!value.empty() && value.back() == '\n') value.remove_suffix(1);
      return value.empty() ? std::nullopt : std::optional(value);
    }
    rest.remove_prefix(end);
  }
}

std::optional<std::uint64_t> stat_number(std::string_view stat, int number) {
  const std::optional<std::string_view> text = stat_field(stat, number);
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// A file of /proc, read with plain reads: a process that ends while its
// file is read makes the read fail (ESRCH), which a stream throws as an
// exception. The text is then empty, as for a process whose environment is
// not set up yet, and its stat decides.
std::string read_whole(const std::filesystem::path& file, bool& readable) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  readable = fd >= 0;
  if (!readable) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      text.clear();
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

struct Look {
  std::vector<int> members;
  int unknown = 0;
};

Look look_at_processes(std::string_view name_space) {
  Look look;
  if (name_space.empty()) return look;
  const std::string entry = "PLCSUITE_NS=" + std::string(name_space);
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    bool readable = false;
    const std::string environment = read_whole(it->path() / "environ", readable);
    // Another user's process, or one that has gone.
    if (!readable) continue;
    std::string stat;
    if (environment.empty()) stat = read_whole(it->path() / "stat", readable);
    switch (process_namespace(environment, stat, entry)) {
      case ProcessNamespace::member: look.members.push_back(std::stoi(pid)); break;
      case ProcessNamespace::unknown: ++look.unknown; break;
      case ProcessNamespace::other: break;
    }
  }
  return look;
}

// Whether a process is there and has not ended (a zombie has).
bool process_alive(int pid) {
  bool readable = false;
  const std::string stat = read_whole("/proc/" + std::to_string(pid) + "/stat", readable);
  const std::optional<std::string_view> state = stat_field(stat, 3);
  return readable && state && *state != "Z" && *state != "X";
}

}  // namespace

ProcessNamespace process_namespace(std::string_view environment, std::string_view stat, std::string_view entry) {
  if (!environment.empty()) return holds_entry(environment, entry) ? ProcessNamespace::member : ProcessNamespace::other;
  const std::optional<std::string_view> state = stat_field(stat, 3);
  const std::optional<std::uint64_t> flags = stat_number(stat, 9);
  const std::optional<std::uint64_t> environment_start = stat_number(stat, 50);
  const std::optional<std::uint64_t> environment_end = stat_number(stat, 51);
  if (!state || !flags || !environment_start || !environment_end) return ProcessNamespace::other;
  if (*state == "Z" || *state == "X" || (*flags & kKernelThread) != 0) return ProcessNamespace::other;
  // Started with an empty environment: its start and end are one address.
  if (*environment_end != 0 && *environment_start == *environment_end) return ProcessNamespace::other;
  // Either not set up yet, or set up since the read, which caught the
  // program the process was leaving.
  return ProcessNamespace::unknown;
}

std::vector<int> namespace_processes(std::string_view name_space) { return look_at_processes(name_space).members; }

void end_namespace_processes(std::string_view name_space, std::uint32_t grace_ms) {
  const std::uint32_t started = tick_count();
  std::set<int> asked;
  // A process between the two halves of starting a program shows no
  // environment, or not yet the one it will have: one look that finds
  // nothing is no proof that nothing is left, so the looks go on until
  // several in a row find neither, and no process asked to end is left.
  int empty_looks = 0;
  for (;;) {
    const Look look = look_at_processes(name_space);
    const std::uint32_t spent = ticks_since(started);
    for (int pid : look.members) {
      if (spent >= grace_ms) {
        ::kill(pid, SIGKILL);
      } else if (asked.insert(pid).second) {
        ::kill(pid, SIGTERM);
      }
    }
    // One that was asked stays the namespace's, however a look sees it now.
    bool asked_left = false;
    for (auto it = asked.begin(); it != asked.end();) {
      if (!process_alive(*it)) {
        it = asked.erase(it);
        continue;
      }
      if (spent >= grace_ms) ::kill(*it, SIGKILL);
      asked_left = true;
      ++it;
    }
    const bool empty = look.members.empty() && look.unknown == 0 && !asked_left;
    empty_looks = empty ? empty_looks + 1 : 0;
    if (empty_looks >= kEmptyLooks || spent >= grace_ms + kSettleMs) return;
    sleep_ms(kPollMs);
  }
}

}  // namespace platform
