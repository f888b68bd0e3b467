#include "own_ids.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace platform::detail {
namespace {

std::atomic<pid_t> process_id{0};
thread_local pid_t thread_id = 0;

// Runs in the child's only thread, which is a copy of the one that forked.
void forget_after_fork() {
  process_id.store(0, std::memory_order_relaxed);
  thread_id = 0;
}

// Called before the first id is kept, so that no fork copies a kept id
// unnoticed. Without the handler nothing is kept.
bool watching_forks() {
  static const bool watching = ::pthread_atfork(nullptr, nullptr, forget_after_fork) == 0;
  return watching;
}

}  // namespace

pid_t own_process_id() {
  pid_t pid = process_id.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  pid = ::getpid();
  if (watching_forks()) process_id.store(pid, std::memory_order_relaxed);
  return pid;
}

pid_t own_thread_id() {
  if (thread_id != 0) return thread_id;
  const pid_t tid = ::gettid();
  if (watching_forks()) thread_id = tid;
  return tid;
}

}  // namespace platform::detail
