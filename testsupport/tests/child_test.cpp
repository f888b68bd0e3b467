// A child is forked from a test that runs threads of its own (simulators,
// servers): the fork waits until they sleep, so that the child never starts
// with a lock one of them held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testsupport/child.h"

namespace {

using testsupport::Child;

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
    while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!busy) std::this_thread::yield();
  // The child has the memory of the moment it was forked.
  Child child([&] { return done ? 0 : 1; });
  EXPECT_EQ(child.wait(), 0) << "forked while the other thread was still at work";
  end = true;
  worker.join();
}

TEST(ChildTest, AForkBesideSleepingThreadsGoesAtOnce) {
  std::atomic<bool> end{false};
  std::thread sleeper([&] {
    while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  const auto began = std::chrono::steady_clock::now();
  Child child([] { return 7; });
  const auto forked = std::chrono::steady_clock::now();
  EXPECT_EQ(child.wait(), 7);
  end = true;
  sleeper.join();
  // Two seconds is when the fork would give up waiting.
  EXPECT_LT(forked - began, std::chrono::seconds(2));
}

}  // namespace
