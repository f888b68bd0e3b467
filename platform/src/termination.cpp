#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<int> g_write_fd{-1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

extern "C" void on_signal(int) {
  const int saved = errno;
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

// The files a signal removes, in a table the handler can read without a
// lock or an allocation. A slot is filled or emptied while its state is
// `kBusy`, so the handler only reads whole paths.
constexpr int kFree = 0;
constexpr int kBusy = 1;
constexpr int kArmed = 2;
struct RemovedFile {
  std::atomic<int> state{kFree};
  pid_t owner = 0;  // a forked child shares the table but not the files
  char path[PATH_MAX] = {};
};
RemovedFile g_removed[32];
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void remove_and_end(int number) {
  const int saved = errno;
  const pid_t self = ::getpid();
  for (RemovedFile& file : g_removed) {
    if (file.state.load(std::memory_order_acquire) == kArmed && file.owner == self) ::unlink(file.path);
  }
  // The signal then does what it would have done: end the process.
  ::signal(number, SIG_DFL);
  ::raise(number);
  errno = saved;
}

// Takes the ending signals whose action is still the default one; a
// program that handles them itself keeps its handler.
void take_ending_signals() {
  for (int number : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace

bool remove_on_termination(const std::filesystem::path& file) {
  const std::string& text = file.native();
  if (text.empty() || text.size() >= PATH_MAX) return false;
  for (RemovedFile& slot : g_removed) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.owner = ::getpid();
    slot.state.store(kArmed, std::memory_order_release);
    take_ending_signals();
    return true;
  }
  return false;
}

void keep_on_termination(const std::filesystem::path& file) {
  const std::string& text = file.native();
  for (RemovedFile& slot : g_removed) {
    if (slot.state.load(std::memory_order_acquire) != kArmed || slot.owner != ::getpid() || text != slot.path) {
      continue;
    }
    int expected = kArmed;
    slot.state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel);
  }
}

Result<std::unique_ptr<TerminationWatch>> TerminationWatch::start(EventLoop& loop,
                                                                  std::function<void()> on_request) {
  if (g_write_fd.load() >= 0) return make_error("a termination watch runs already", EBUSY);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return system_error("pipe", errno);
  const int read_fd = fds[0];
  auto drain_and_call = [read_fd, on_request = std::move(on_request)] {
    char bytes[16];
    ssize_t n = 0;
    int requests = 0;
    while ((n = ::read(read_fd, bytes, sizeof bytes)) > 0) requests += static_cast<int>(n);
    for (int i = 0; i < requests; ++i) on_request();
  };
  const EventLoop::WatchId watch = loop.watch_fd(read_fd, std::move(drain_and_call));
  if (watch == 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return make_error("the termination pipe cannot be watched", EINVAL);
  }
  g_write_fd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  return std::unique_ptr<TerminationWatch>(new TerminationWatch(loop, watch, read_fd));
}

TerminationWatch::~TerminationWatch() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  const int write_fd = g_write_fd.exchange(-1);
  loop_.unwatch(watch_);
  ::close(read_fd_);
  if (write_fd >= 0) ::close(write_fd);
}

}  // namespace platform
