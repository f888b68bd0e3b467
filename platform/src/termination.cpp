#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

}  // namespace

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
