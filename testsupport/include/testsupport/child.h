// Running test code in other processes: behaviour between processes (locks,
// shared memory, a killed client) is tested with processes, not threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// A one-way byte channel between a parent and a forked child, for
// "I got the lock" style hand-shakes.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void send(char c = '!');
  // The next byte, or nullopt after `timeout_ms` or when the writer is gone.
  std::optional<char> receive(std::uint32_t timeout_ms);
  void close_read();
  void close_write();

 private:
  int fds_[2];
};

class Child {
 public:
  // Forks; the child runs `body` and _exits with its result (or 99 when it
  // throws). Failed gtest assertions in the child do not reach the parent:
  // report through the exit code.
  explicit Child(std::function<int()> body);
  ~Child();  // kills a child that is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int pid() const { return pid_; }
  // Exit code (128 + signal when killed); nullopt on time-out.
  std::optional<int> wait(std::uint32_t timeout_ms = 30000);
  void kill();

 private:
  int pid_ = -1;
  std::optional<int> status_;
};

// True when every thread of this process but the calling one sleeps in a
// call of the kernel that no allocator makes (or is ending): a fork now
// copies no lock that one of them holds. Child waits for it.
bool other_threads_asleep();

// Path of a program built beside the test executable.
std::string built_program(const std::string& name);

}  // namespace testsupport
