// A child is forked from a test that runs threads of its own (simulators,
// servers): the fork waits until they sleep, so that the child never starts
// with a lock one of them held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace {

using testsupport::Child;
using testsupport::other_threads_asleep;

// The thread's work is a fixed stretch of running, shorter than the fork's
// longest wait; then it sleeps until the test ends it.
TEST(ChildTest, TheForkWaitsWhileAnotherThreadIsBusy) {
  std::atomic<bool> busy{false};
  std::atomic<bool> done{false};
  std::atomic<bool> end{false};
  std::thread worker([&] {
    busy = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
    done = true;
    end.wait(false);
  });
  while (!busy) std::this_thread::yield();
  // The child has the memory of the moment it was forked.
  Child child([&] { return done ? 0 : 1; });
  EXPECT_EQ(child.wait(), 0) << "forked while the other thread was still at work";
  end = true;
  end.notify_all();
  worker.join();
}

TEST(ChildTest, AThreadCountsAsAsleepOnlyWhileItWaits) {
  std::atomic<bool> spinning{false};
  std::atomic<bool> spin{true};
  std::atomic<bool> end{false};
  std::thread worker([&] {
    spinning = true;
    while (spin) {
    }
    end.wait(false);
  });
  while (!spinning) std::this_thread::yield();
  EXPECT_FALSE(other_threads_asleep()) << "a thread that runs";
  spin = false;
  EXPECT_TRUE(testsupport::eventually(other_threads_asleep)) << "a thread that waits";
  Child child([] { return 7; });
  EXPECT_EQ(child.wait(), 7);
  end = true;
  end.notify_all();
  worker.join();
}

}  // namespace
