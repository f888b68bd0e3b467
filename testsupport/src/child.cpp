#include "testsupport/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/folders.h"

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

Child::Child(std::function<int()> body) {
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
