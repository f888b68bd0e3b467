/*
 * Tests of NamedMutex across threads of this process and forked children: exclusion over a shared
 * counter, hand-over as abandoned when an owner is killed, ends or closes its handle while owning,
 * recursion depth, owner-only release, timeouts, initial ownership, unnamed mutexes, and closed or
 * moved handles. Children start through Child, and Pipe messages order the steps between
 * processes. An owner that must keep the mutex parks in pause() until it is killed. Each process
 * opens the mutex by name itself, so open_or_create and open_existing must reach the same object
 * by name.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "sync_test_support.h"
#include "testsupport/child.h"

using namespace platform;
using testsupport::Child;
using testsupport::Pipe;

namespace {

// Placed in shared memory, so every child increments the same value.
struct Counter {
  std::uint64_t value;
};

// Increments a plain counter with a read, a yield and a write, so that two
// unguarded incrementers lose updates.
void increment(Counter* counter) {
  // Through volatile, the read and the write both go to memory, so the yield between them leaves a
  // real window in which another process can step in and an update is lost unless the mutex keeps
  // it out.
  volatile std::uint64_t* v = &counter->value;
  const std::uint64_t seen = *v;
  sched_yield();
  *v = seen + 1;
}

TEST(NamedMutexTest, ExcludesOtherProcesses) {
  constexpr int kChildren = 3;
  constexpr int kRounds = 400;
  // Created by the parent before any child starts, so the children can use open_existing, and kept
  // open until the final check.
  auto memory = SharedMemory::open_or_create("Counter", sizeof(Counter));
  ASSERT_TRUE(memory);

  // Each round opens, takes, releases and closes the mutex, as a sender does
  // around every message: nobody holds it between rounds, so it is made and
  // removed over and over while the others use it.
  Pipe go;
  std::vector<std::unique_ptr<Child>> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(std::make_unique<Child>([&go] {
      auto memory = SharedMemory::open_existing("Counter", sizeof(Counter));
      if (!memory) return 1;
      // Each child takes one byte from go, so no child enters the loop before the parent sends.
      if (!go.receive(10000)) return 5;
      for (int i = 0; i < kRounds; ++i) {
        auto mutex = NamedMutex::open_or_create("SendLock");
        if (!mutex) return 2;
        if (mutex->wait() != WaitResult::signalled) return 3;
        increment(memory->as<Counter>());
        if (!mutex->release()) return 4;
      }
      return 0;
    }));
  }
  // One byte per child releases all three at about the same moment, so they contend from the first
  // round.
  for (int c = 0; c < kChildren; ++c) go.send();
  for (auto& child : children) EXPECT_EQ(child->wait(), 0);
  // With exclusion every round counts: 3 × 400 = 1200. Any lost update leaves less.
  EXPECT_EQ(memory->as<Counter>()->value, std::uint64_t{kChildren * kRounds});
}

TEST(NamedMutexTest, KilledOwnerHandsItOnAsAbandoned) {
  auto mutex = NamedMutex::open_or_create("Start");
  ASSERT_TRUE(mutex);
  Pipe owned;
  Child owner([&] {
    auto m = NamedMutex::open_or_create("Start");
    // Waits twice, so it owns the mutex at depth two: abandonment must be reported even when the
    // dead owner's recursion count is above one.
    if (!m || m->wait() != WaitResult::signalled || m->wait() != WaitResult::signalled) return 1;
    owned.send();
    for (;;) pause();
  });
  ASSERT_TRUE(owned.receive(10000));
  // While the child lives, the parent cannot take the mutex.
  EXPECT_EQ(mutex->wait(0), WaitResult::timed_out);
  owner.kill();
  // 128 + SIGKILL is 137 on Linux, where SIGKILL is 9.
  ASSERT_EQ(owner.wait(), 128 + SIGKILL);

  // The first wait after the owner's death reports abandoned rather than signalled, and it also
  // makes this thread the owner.
  EXPECT_EQ(mutex->wait(5000), WaitResult::abandoned);
  // Now it is ours (depth 1): others are kept out until we release it.
  Child other([] {
    auto m = NamedMutex::open_existing("Start");
    return m && m->wait(0) == WaitResult::timed_out ? 0 : 1;
  });
  EXPECT_EQ(other.wait(), 0);
  EXPECT_TRUE(mutex->release());
  // Only one release succeeds: the killed child's depth of two is not passed on.
  EXPECT_FALSE(mutex->release());
  Child after([] {
    auto m = NamedMutex::open_existing("Start");
    return m && m->wait(0) == WaitResult::signalled ? 0 : 1;
  });
  EXPECT_EQ(after.wait(), 0);
}

TEST(NamedMutexTest, OwnerThatEndsWithoutReleasingAbandonsIt) {
  // A thread of this process.
  auto mutex = NamedMutex::open_or_create("");
  ASSERT_TRUE(mutex);
  // The thread takes the mutex and ends without releasing it. The join ensures it has ended before
  // the next wait.
  std::thread([&] { EXPECT_EQ(mutex->wait(), WaitResult::signalled); }).join();
  // Same handle, other thread: ownership follows the thread, so this wait sees the owner gone.
  EXPECT_EQ(mutex->wait(1000), WaitResult::abandoned);
  EXPECT_TRUE(mutex->release());

  // A process that closes its handle while owning it and then exits.
  auto named = NamedMutex::open_or_create("Closed While Owned");
  ASSERT_TRUE(named);
  Child child([] {
    auto m = NamedMutex::open_or_create("Closed While Owned");
    if (!m || m->wait() != WaitResult::signalled) return 1;
    // Closes while still owning the mutex, then exits with 0.
    m->close();
    return 0;
  });
  ASSERT_EQ(child.wait(), 0);
  EXPECT_EQ(named->wait(1000), WaitResult::abandoned);
  EXPECT_TRUE(named->release());
}

TEST(NamedMutexTest, ClosingAnOwnedMutexKeepsItOwnedUntilTheThreadEnds) {
  Pipe closed;
  Pipe may_end;
  std::thread owner([&] {
    auto m = NamedMutex::open_or_create("Parked");
    EXPECT_TRUE(m && m->created_new());
    EXPECT_EQ(m->wait(), WaitResult::signalled);
    m->close();  // the only handle, while owning it
    closed.send();
    may_end.receive(10000);
  });
  ASSERT_TRUE(closed.receive(10000));
  auto mine = NamedMutex::open_or_create("Parked");
  ASSERT_TRUE(mine);
  // The object outlived the close of its only handle, because the owning thread still holds it.
  EXPECT_FALSE(mine->created_new());
  EXPECT_EQ(mine->wait(0), WaitResult::timed_out);
  // This thread is not the owner, so release fails.
  EXPECT_FALSE(mine->release());
  may_end.send();
  owner.join();
  // Only once the owning thread has ended does the mutex become free, and then it is reported as
  // abandoned.
  EXPECT_EQ(mine->wait(1000), WaitResult::abandoned);
  EXPECT_TRUE(mine->release());
  mine->close();
  // Nothing holds it any more.
  EXPECT_FALSE(NamedMutex::open_existing("Parked"));
}

TEST(NamedMutexTest, RecursionNeedsOneReleasePerWait) {
  auto mutex = NamedMutex::open_or_create("Recursive");
  ASSERT_TRUE(mutex);
  ASSERT_EQ(mutex->wait(), WaitResult::signalled);
  // Waits by the owner succeed at once, even with a zero timeout, raising the depth to 3.
  ASSERT_EQ(mutex->wait(0), WaitResult::signalled);
  ASSERT_EQ(mutex->wait(100), WaitResult::signalled);

  auto try_from_child = [] {
    Child child([] {
      auto m = NamedMutex::open_existing("Recursive");
      if (!m) return 2;
      // The child's exit code tells the parent whether the mutex was free.
      return m->wait(0) == WaitResult::signalled ? 1 : 0;  // 1: it was free
    });
    return child.wait();
  };
  EXPECT_TRUE(mutex->release());
  EXPECT_TRUE(mutex->release());
  // Depth is 1 after two releases, so the child still times out.
  EXPECT_EQ(try_from_child(), 0);
  EXPECT_TRUE(mutex->release());
  // The third release frees it, and the child takes it.
  EXPECT_EQ(try_from_child(), 1);
  EXPECT_FALSE(mutex->release());
}

TEST(NamedMutexTest, OnlyTheOwnerMayRelease) {
  auto mutex = NamedMutex::open_or_create("Owned");
  ASSERT_TRUE(mutex);
  EXPECT_FALSE(mutex->release());  // nobody owns it
  ASSERT_EQ(mutex->wait(), WaitResult::signalled);

  bool released_by_thread = true;
  // A different thread of the owning process may not release it either.
  std::thread([&] { released_by_thread = mutex->release(); }).join();
  EXPECT_FALSE(released_by_thread);

  Child child([] {
    auto m = NamedMutex::open_existing("Owned");
    if (!m) return 2;
    return m->release() ? 1 : 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(mutex->release());
}

TEST(NamedMutexTest, WaitTimesOutWhileAnotherProcessOwnsIt) {
  Pipe owned;
  Child owner([&] {
    auto m = NamedMutex::open_or_create("Busy");
    if (!m || m->wait() != WaitResult::signalled) return 1;
    owned.send();
    for (;;) pause();
  });
  ASSERT_TRUE(owned.receive(10000));
  auto mutex = NamedMutex::open_or_create("Busy");
  ASSERT_TRUE(mutex);
  EXPECT_FALSE(mutex->created_new());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mutex->wait(100), WaitResult::timed_out);
  EXPECT_GE(sync_test::elapsed_ms(start), 100);
  // try_lock answers like a zero-timeout wait while another process holds the mutex.
  EXPECT_EQ(mutex->try_lock(), WaitResult::timed_out);
  // The owner parks forever, so it must be killed and then reaped.
  owner.kill();
  owner.wait();
}

TEST(NamedMutexTest, InitialOwnershipOnlyForTheCreator) {
  // The second argument asks for initial ownership, which only the creating call receives.
  auto mutex = NamedMutex::open_or_create("Initial", true);
  ASSERT_TRUE(mutex);
  EXPECT_TRUE(mutex->created_new());
  Child child([] {
    auto m = NamedMutex::open_or_create("Initial", true);
    if (!m || m->created_new()) return 1;
    // This opener did not become the owner, so release fails.
    if (m->release()) return 2;  // did not become the owner
    return m->wait(0) == WaitResult::timed_out ? 0 : 3;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(mutex->release());
  EXPECT_FALSE(mutex->release());
}

TEST(NamedMutexTest, UnnamedMutexesAreSeparate) {
  auto a = NamedMutex::open_or_create("");
  auto b = NamedMutex::open_or_create("");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->created_new());
  ASSERT_EQ(a->wait(), WaitResult::signalled);
  WaitResult in_thread_a = WaitResult::failed;
  WaitResult in_thread_b = WaitResult::failed;
  std::thread([&] {
    // a is owned by the main thread; b has no owner.
    in_thread_a = a->wait(0);
    in_thread_b = b->wait(0);
    // Releases b so the thread does not end as its owner.
    b->release();
  }).join();
  EXPECT_EQ(in_thread_a, WaitResult::timed_out);
  EXPECT_EQ(in_thread_b, WaitResult::signalled);
  EXPECT_TRUE(a->release());
}

TEST(NamedMutexTest, ErrorsAndClosedHandles) {
  EXPECT_FALSE(NamedMutex::open_existing("NoSuchMutex"));
  EXPECT_FALSE(NamedMutex::open_existing(""));
  {
    auto m = NamedMutex::open_or_create("Transient");
    ASSERT_TRUE(m);
  }
  // The handle closed at the end of the block; with no holder left the name no longer opens.
  EXPECT_FALSE(NamedMutex::open_existing("Transient"));

  // A default-constructed handle is invalid: its calls fail at once without blocking.
  NamedMutex closed;
  EXPECT_FALSE(closed.valid());
  EXPECT_EQ(closed.wait(0), WaitResult::failed);
  EXPECT_FALSE(closed.release());

  auto m = NamedMutex::open_or_create("Moved");
  ASSERT_TRUE(m);
  NamedMutex moved = std::move(*m);
  // Moving leaves the source invalid, and the target works as the handle.
  EXPECT_FALSE(m->valid());
  EXPECT_EQ(moved.wait(0), WaitResult::signalled);
  EXPECT_TRUE(moved.release());
}

}  // namespace
