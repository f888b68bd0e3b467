/*
 * Starts programs with posix_spawn and tracks each one through Process, which holds the pid, the
 * exit code once known and, for detached children, a shared Reaper. start refuses NUL bytes and
 * bad variable names, builds argv and a merged environment, sets file actions and signal defaults,
 * then spawns. For a detached child a thread runs reap, which publishes the exit code under the
 * Reaper's mutex; alive, wait and signal read it under that same mutex, and call waitpid
 * themselves when there is no reaper. Free helpers test a pid through /proc and split command
 * lines.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "own_ids.h"
#include "platform/folders.h"

extern char** environ;

namespace platform {

// Shared by the reaping thread and the Process: exit_code is set once, under mutex, and ended is
// then notified.
struct Process::Reaper {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> exit_code;
};

namespace {

using Clock = std::chrono::steady_clock;

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Example: a child killed by SIGKILL (9) gives 137; any status that is neither an exit nor a
  // signal gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool contains_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Waits for a detached child without a SIGCHLD handler, which would
// disturb the host program. The child is first waited for without being
// reaped, so that its pid cannot be reused while signal() may still aim at
// it under the same lock.
void reap(int pid, std::shared_ptr<Process::Reaper> reaper) {
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie, so its pid stays taken until the waitpid below runs under
  // the lock.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(reaper->mutex);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // -1 when waitpid failed, for instance because the child was already reaped elsewhere.
  reaper->exit_code = r == pid ? decode_status(status) : -1;
  reaper->ended.notify_all();
}

// Uses pidfd_open where the headers know the call; otherwise it fails with ENOSYS, and wait falls
// back to sleeping.
int open_pidfd(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// Signals that a started program usually expects to find at their default
// even when the host program ignores them (ignored ones survive exec).
void reset_signals(posix_spawnattr_t& attr) {
  sigset_t none;
  sigemptyset(&none);
  // An empty mask, so the child does not inherit signals blocked in the host.
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGTTIN, SIGTTOU,
                  SIGTSTP}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Drops each host entry whose name matches one in changes, then appends all changes in their
// order. A host PATH=/bin with the change {PATH, x} ends up as PATH=x at the end; a name given
// twice in changes is appended twice.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      // The size test guards the index and demands "NAME=", so NAMEX=... and a bare "NAME" are
      // kept.
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) out.emplace_back(entry);
  }
  for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

Result<Process> Process::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const StartOptions& options) {
  if (program.empty()) return make_error("no program given", EINVAL);
  if (contains_nul(program.native())) return make_error("program path contains a NUL byte", EINVAL);
  for (const auto& arg : args) {
    if (contains_nul(arg)) return make_error("an argument for " + program.string() + " contains a NUL byte", EINVAL);
  }
  for (const auto& [name, value] : options.env) {
    // Every check runs before anything is spawned, so a bad input never starts a child.
    if (name.empty() || name.find('=') != std::string::npos || contains_nul(name) || contains_nul(value)) {
      return make_error("invalid environment variable name \"" + name + "\"", EINVAL);
    }
  }
  if (!options.working_dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.working_dir, ec)) {
      return make_error("working folder " + options.working_dir.string() + " does not exist", ENOENT);
    }
  }

  std::vector<std::string> argv_text;
  argv_text.reserve(args.size() + 1);
  // argv[0] is the program path itself.
  argv_text.push_back(program.string());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  std::vector<char*> envp;
  char** env = environ;
  // With no changes the child receives the host's environ as it is.
  if (!options.env.empty()) {
    env_text = merged_environment(options.env);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    env = envp.data();
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order, so the chdir comes first and a relative output_file is opened
  // inside the working folder.
  if (!options.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
  if (!options.output_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // Only what the child is meant to have: an inherited descriptor would
  // keep the host's locks (and with them its endpoints) looking alive.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Added after output_file, so for a background child stdout ends up on /dev/null whatever
  // output_file says.
  if (options.background) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  reset_signals(attr);
  if (options.background) {
    short flags = 0;
    posix_spawnattr_getflags(&attr, &flags);
    // Reads back the flags that reset_signals set, so they are kept when SETSID is added for a new
    // session.
    posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSID));
  }

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), env);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) return system_error("cannot start " + program.string(), rc);

  std::shared_ptr<Reaper> reaper;
  if (options.detached) {
    reaper = std::make_shared<Reaper>();
    try {
      // The thread holds its own copy of the shared_ptr, so the Reaper outlives this Process if
      // needed.
      std::thread(reap, static_cast<int>(pid), reaper).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the child is waited for by whoever calls wait().
      reaper.reset();
    }
  }
  // The second argument is true only when a reaping thread is actually running.
  return Process(static_cast<int>(pid), reaper != nullptr, std::move(reaper));
}

Result<Process> Process::start_installed(std::string_view name, const std::vector<std::string>& args,
                                         const StartOptions& options) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      contains_nul(name)) {
    return make_error("\"" + std::string(name) + "\" is not a program name of the install folder", EINVAL);
  }
  return start(install_dir() / std::string(name), args, options);
}

// The moved-from object gets pid -1, so its calls do nothing or return -1.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      detached_(std::exchange(other.detached_, false)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)),
      reaper_(std::move(other.reaper_)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    detached_ = std::exchange(other.detached_, false);
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
    reaper_ = std::move(other.reaper_);
  }
  return *this;
}

Process::~Process() = default;

bool Process::alive() {
  // A kept exit code means the child was already reaped; asking again could hit a reused pid.
  if (pid_ <= 0 || exit_code_) return false;
  if (reaper_) {
    std::lock_guard lock(reaper_->mutex);
    if (reaper_->exit_code) exit_code_ = reaper_->exit_code;
    return !exit_code_;
  }
  int status = 0;
  // WNOHANG: 0 means still running, the pid means it was reaped now, and anything else is recorded
  // as -1.
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  exit_code_ = r == pid_ ? decode_status(status) : -1;
  return false;
}

std::optional<int> Process::wait(std::uint32_t timeout_ms) {
  if (pid_ <= 0) return -1;
  if (exit_code_) return exit_code_;
  // Computed once, so every path below works against the same deadline.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (reaper_) {
    std::unique_lock lock(reaper_->mutex);
    auto done = [&] { return reaper_->exit_code.has_value(); };
    if (timeout_ms == kInfinite) {
      reaper_->ended.wait(lock, done);
    } else if (!reaper_->ended.wait_until(lock, deadline, done)) {
      return std::nullopt;
    }
    exit_code_ = reaper_->exit_code;
    return exit_code_;
  }

  int status = 0;
  if (timeout_ms == kInfinite) {
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    exit_code_ = r == pid_ ? decode_status(status) : -1;
    return exit_code_;
  }

  // The pidfd becomes readable when the child ends, so poll wakes at once. Without one, the loop
  // sleeps 1, 2, 4, 8, 16, then 20 ms at a time.
  const int pidfd = open_pidfd(pid_);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r != 0) {
      exit_code_ = r == pid_ ? decode_status(status) : -1;
      break;
    }
    // Rounded up, so 0.3 ms left still waits 1 ms instead of spinning at zero.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // The poll timeout is capped at 2^30 ms so it fits an int.
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    } else {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pause, left));
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  // Still nullopt when the deadline passed before the child ended.
  return exit_code_;
}

void Process::signal(int number) {
  if (pid_ <= 0 || exit_code_) return;
  if (reaper_) {
    // Under the reaper's lock the pid cannot be released and reused.
    std::lock_guard lock(reaper_->mutex);
    // Once the reaper has recorded the exit, the pid may already be reused, so no signal is sent.
    if (!reaper_->exit_code) ::kill(pid_, number);
    return;
  }
  // Not yet waited for: the pid is still ours, even when it has ended.
  ::kill(pid_, number);
}

void Process::kill() { signal(SIGKILL); }
void Process::terminate() { signal(SIGTERM); }

bool process_alive(int pid) {
  if (pid <= 0) return false;
  // Signal 0 only tests whether the pid exists; EPERM still means it exists, owned by another
  // user.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  // A stat file that cannot be read counts as alive, since kill found the pid.
  if (!stat || !std::getline(stat, text)) return true;
  // "pid (name) S ...": the name may itself hold parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return true;
  // The state letter sits two characters past ')', after a space.
  const char state = text[close + 2];
  if (state != 'Z' && state != 'X') return true;
  // A zombie leader may still have threads that are ending (a killed
  // process's threads end one by one): until the last one has, the
  // process keeps its files and locks, so it counts as alive. The thread
  // count is the 18th field after the name.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // The stream starts at the state (field 3), so 18 reads stop at field 20, the thread count.
  for (int i = 0; i < 18; ++i) {
    if (!(fields >> field)) return false;
  }
  long threads = 0;
  // More than one thread means threads other than the leader are still ending.
  return (std::istringstream(field) >> threads) && threads > 1;
}

int current_pid() { return static_cast<int>(detail::own_process_id()); }

// Splits on unquoted blanks. Quote marks toggle quoting and are dropped, and backslashes are
// plain. Example: a "b c" d gives [a, b c, d], and "" alone gives one empty argument.
std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> out;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_argument = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_argument) out.push_back(std::move(current));
      current.clear();
      in_argument = false;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) out.push_back(std::move(current));
  return out;
}

}  // namespace platform
