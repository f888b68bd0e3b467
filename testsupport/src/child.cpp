#include "testsupport/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "testsupport/wait.h"

namespace testsupport {

Pipe::Pipe() {
  if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

Pipe::~Pipe() {
  close_read();
  close_write();
}

void Pipe::send(char c) {
  if (fds_[1] >= 0) {
    ssize_t n = ::write(fds_[1], &c, 1);
    (void)n;
  }
}

std::optional<char> Pipe::receive(std::uint32_t timeout_ms) {
  if (fds_[0] < 0) return std::nullopt;
  pollfd p{fds_[0], POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(timeout_ms));
  if (r <= 0) return std::nullopt;
  char c = 0;
  if (::read(fds_[0], &c, 1) != 1) return std::nullopt;
  return c;
}

void Pipe::close_read() {
  if (fds_[0] >= 0) ::close(fds_[0]);
  fds_[0] = -1;
}

void Pipe::close_write() {
  if (fds_[1] >= 0) ::close(fds_[1]);
  fds_[1] = -1;
}

namespace {

// Calls the allocator makes while it may hold its own locks.
bool allocator_call(long call) {
  return call == SYS_mmap || call == SYS_munmap || call == SYS_mprotect || call == SYS_mremap ||
         call == SYS_madvise;
}

std::string first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool other_threads_asleep() {
  const std::string self = std::to_string(::gettid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (entry.path().filename() == self) continue;
    const std::string stat = first_line(entry.path() / "stat");
    const auto at = stat.rfind(") ");
    if (at == std::string::npos || at + 2 >= stat.size()) return false;
    const char state = stat[at + 2];
    if (state == 'Z' || state == 'X') continue;  // it is ending
    if (state != 'S') return false;
    const std::string call = first_line(entry.path() / "syscall");
    char* end = nullptr;
    const long number = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str() || number < 0 || allocator_call(number)) return false;
  }
  return !error;
}

// A forked child has the forking thread only: a lock another thread held
// at the fork stays held in the child for good. The sanitizers' allocator
// does not take its locks around a fork, so a child forked while another
// thread of the test (a simulator's, a server's) was taking memory could
// hang at its own first allocation. The fork waits, two seconds at most,
// until the other threads sleep; a thread busy for longer is forked beside.
Child::Child(std::function<int()> body) {
  (void)eventually(other_threads_asleep, 2000);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int rc = 99;
    try {
      rc = body();
    } catch (...) {
      rc = 99;
    }
    _exit(rc);
  }
}

Child::~Child() {
  if (!status_) {
    kill();
    wait(5000);
  }
}

std::optional<int> Child::wait(std::uint32_t timeout_ms) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (r < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Child::kill() {
  if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

std::string built_program(const std::string& name) {
  return (platform::executable_path().parent_path() / name).string();
}

}  // namespace testsupport
