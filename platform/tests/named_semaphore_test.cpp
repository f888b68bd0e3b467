/*
 * Tests of NamedSemaphore: counts bounded by a maximum, rejection of initial and maximum pairs
 * that do not fit, release waking as many waiters in forked children as units released, timeouts,
 * and openers that keep the existing counts instead of their own arguments. Each waiter reports on
 * a Pipe when it has opened the semaphore; the parent then also waits until each process is
 * blocked, so a release never arrives before the wait it should end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/sync.h"
#include "sync_test_support.h"
#include "testsupport/child.h"

using namespace platform;
using testsupport::Child;
using testsupport::Pipe;

namespace {

TEST(NamedSemaphoreTest, CountsUpToTheMaximum) {
  // Starts with 2 of at most 3 units.
  auto semaphore = NamedSemaphore::open_or_create("Slots", 2, 3);
  ASSERT_TRUE(semaphore);
  EXPECT_TRUE(semaphore->created_new());
  EXPECT_EQ(semaphore->wait(0), WaitResult::signalled);
  EXPECT_EQ(semaphore->wait(0), WaitResult::signalled);
  EXPECT_EQ(semaphore->wait(0), WaitResult::timed_out);

  std::int32_t previous = -1;
  // previous receives the count as it was before the release: 0 here.
  EXPECT_TRUE(semaphore->release(1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(semaphore->release(3, &previous));  // 1 + 3 > 3: nothing changes
  EXPECT_EQ(previous, 0);
  // 1 + 2 = 3 fits exactly; previous shows 1.
  EXPECT_TRUE(semaphore->release(2, &previous));
  EXPECT_EQ(previous, 1);
  // At 3 of 3 a further release fails, and counts of 0 or below are refused.
  EXPECT_FALSE(semaphore->release());
  EXPECT_FALSE(semaphore->release(0));
  EXPECT_FALSE(semaphore->release(-1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore->wait(0), WaitResult::signalled) << i;
  EXPECT_EQ(semaphore->wait(0), WaitResult::timed_out);
}

TEST(NamedSemaphoreTest, RefusesCountsThatDoNotFit) {
  struct Case {
    std::int32_t initial;
    std::int32_t maximum;
  };
  // Negative initial, initial above the maximum, zero maximum and negative maximum are each
  // refused.
  for (const auto& c : {Case{-1, 1}, Case{2, 1}, Case{0, 0}, Case{0, -5}}) {
    auto semaphore = NamedSemaphore::open_or_create("Bad", c.initial, c.maximum);
    EXPECT_FALSE(semaphore) << c.initial << "/" << c.maximum;
  }
  // None of the refused attempts left an object behind.
  EXPECT_FALSE(NamedSemaphore::open_existing("Bad"));
  // 0x7FFFFFFF, the largest int32, is accepted for both counts.
  EXPECT_TRUE(NamedSemaphore::open_or_create("Good", 0x7FFFFFFF, 0x7FFFFFFF));
}

TEST(NamedSemaphoreTest, ReleaseWakesAsManyWaitersInOtherProcesses) {
  auto semaphore = NamedSemaphore::open_or_create("Gate", 0, 10);
  ASSERT_TRUE(semaphore);
  Pipe opened;
  Pipe released;
  std::vector<std::unique_ptr<Child>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(std::make_unique<Child>([&opened, &released] {
      auto s = NamedSemaphore::open_existing("Gate");
      if (!s) return 2;
      opened.send();  // the wait on the semaphore is all that follows
      if (s->wait(20000) != WaitResult::signalled) return 1;
      released.send();
      return 0;
    }));
  }
  for (std::size_t i = 0; i < waiters.size(); ++i) ASSERT_TRUE(opened.receive(10000));
  for (auto& w : waiters) ASSERT_TRUE(sync_test::wait_until_waiting(w->pid()));

  EXPECT_TRUE(semaphore->release(2));
  EXPECT_TRUE(released.receive(10000));
  EXPECT_TRUE(released.receive(10000));
  // Two units wake exactly two waiters; the third stays blocked, so 150 ms pass without a report.
  EXPECT_FALSE(released.receive(150));
  EXPECT_TRUE(semaphore->release(1));
  EXPECT_TRUE(released.receive(10000));
  for (auto& w : waiters) EXPECT_EQ(w->wait(), 0);
  // The three waiters consumed all three units released.
  EXPECT_EQ(semaphore->wait(0), WaitResult::timed_out);
}

TEST(NamedSemaphoreTest, WaitTimesOutNotBefore) {
  auto semaphore = NamedSemaphore::open_or_create("Empty", 0, 1);
  ASSERT_TRUE(semaphore);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(semaphore->wait(100), WaitResult::timed_out);
  EXPECT_GE(sync_test::elapsed_ms(start), 100);
}

TEST(NamedSemaphoreTest, OpeningAnExistingSemaphoreKeepsItsCounts) {
  auto semaphore = NamedSemaphore::open_or_create("Shared Count", 1, 2);
  ASSERT_TRUE(semaphore);
  Child child([] {
    // The opener's 0 and 100 are ignored in favour of the existing 1 and 2.
    auto s = NamedSemaphore::open_or_create("Shared Count", 0, 100);
    if (!s || s->created_new()) return 1;
    std::int32_t previous = -1;
    if (!s->release(1, &previous) || previous != 1) return 2;
    if (s->release(1)) return 3;  // the maximum is still 2
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  // The count now stands at 2, the maximum: two waits succeed and the third times out.
  EXPECT_EQ(semaphore->wait(0), WaitResult::signalled);
  EXPECT_EQ(semaphore->wait(0), WaitResult::signalled);
  EXPECT_EQ(semaphore->wait(0), WaitResult::timed_out);

  NamedSemaphore closed;
  EXPECT_EQ(closed.wait(0), WaitResult::failed);
  EXPECT_FALSE(closed.release());
}

}  // namespace
