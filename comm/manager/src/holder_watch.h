// What the manager tells the waiters for its port's transaction lock: when
// it has answered a request of the task that holds the lock, that holder
// only has its next frame to work out, and may keep the lock silent for a
// short while from now. A holder that was stopped while its request was
// being served never says so itself; measured from the answer, its
// silence soon shows that it has stopped.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/shared_memory.h"

namespace commmanager {

class HolderWatch {
 public:
  HolderWatch(int manager, std::uint32_t silence_ms) : manager_(manager), silence_ms_(silence_ms) {}

  // A request of `task` has been served; stamps it when it holds the lock.
  void answered(int task);

 private:
  int manager_;
  std::uint32_t silence_ms_;
  std::unique_ptr<platform::SharedMemory> watch_;  // opened at the first stamp
};

}  // namespace commmanager
