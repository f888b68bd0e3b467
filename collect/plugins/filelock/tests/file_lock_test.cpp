// The lock between processes (and between threads of one process): the
// holders run in child processes and check, each as it gets in, that no
// holder of the other side is in at the same time. What they saw comes
// back through their exit codes and a shared record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "filelock/file_lock.h"
#include "filelock/shared_file_lock.h"
#include "platform/lock_wait.h"
#include "sync_test_support.h"
#include "testsupport/child.h"
#include "testsupport/lock_wait_presenter.h"
#include "testsupport/wait.h"

namespace {

using testsupport::PlayedPresenter;

using filelock::FileLock;
using filelock::Side;
using testsupport::Child;
using testsupport::Pipe;

constexpr const char* kLock = "msgop_DAT";
constexpr int kBroken = 3;  // exit code: a holder saw the other side inside

// Who is inside the lock now, shared with every child (mapped before the
// forks).
struct Inside {
  std::atomic<int> readers;
  std::atomic<int> writers;
};

class Shared {
 public:
  Shared() {
    void* p = ::mmap(nullptr, sizeof(Inside), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    inside_ = new (p) Inside{};
  }
  ~Shared() { ::munmap(inside_, sizeof(Inside)); }
  Inside& operator*() const { return *inside_; }
  Inside* operator->() const { return inside_; }

 private:
  Inside* inside_;
};

// Enters as a reader: no writer may be inside.
bool enter_reading(Inside& in) {
  in.readers.fetch_add(1);
  return in.writers.load() == 0;
}
void leave_reading(Inside& in) { in.readers.fetch_sub(1); }
// Enters as a writer: nobody else may be inside.
bool enter_writing(Inside& in) {
  return in.writers.fetch_add(1) == 0 && in.readers.load() == 0;
}
void leave_writing(Inside& in) { in.writers.fetch_sub(1); }

// A child that takes `side` through the flat entry, says so on `got`, holds
// it until `go` tells it to let go, and checks who else is inside.
std::unique_ptr<Child> holder(Side side, Inside& in, Pipe& got, Pipe& go) {
  return std::make_unique<Child>([&, side] {
    SharedFileLockHandles handles{};
    SharedFileLock(SHARED_FILE_LOCK_OPEN, kLock, &handles);
    const short lock = side == Side::read ? SHARED_FILE_LOCK_READ_LOCK : SHARED_FILE_LOCK_WRITE_LOCK;
    if (SharedFileLock(lock, nullptr, &handles) != SHARED_FILE_LOCK_OK) return 1;
    const bool alone = side == Side::read ? enter_reading(in) : enter_writing(in);
    got.send();
    go.receive(60000);
    side == Side::read ? leave_reading(in) : leave_writing(in);
    SharedFileLock(side == Side::read ? SHARED_FILE_LOCK_READ_UNLOCK : SHARED_FILE_LOCK_WRITE_UNLOCK,
                   nullptr, &handles);
    SharedFileLock(SHARED_FILE_LOCK_CLOSE, nullptr, &handles);
    return alone ? 0 : kBroken;
  });
}

// Whether the lock can be had at once (and lets it go again).
bool can_take(Side side) { return FileLock(kLock, side, 0).held(); }

TEST(FileLockTest, TenReadersAtOnceAndTheEleventhWaitsForOneToLeave) {
  Shared in;
  std::vector<std::unique_ptr<Pipe>> got, go;
  std::vector<std::unique_ptr<Child>> readers;
  for (int i = 0; i < filelock::kMaxReaders; ++i) {
    got.push_back(std::make_unique<Pipe>());
    go.push_back(std::make_unique<Pipe>());
    readers.push_back(holder(Side::read, *in, *got.back(), *go.back()));
  }
  for (auto& pipe : got) ASSERT_TRUE(pipe->receive(30000)) << "ten readers get in";
  EXPECT_EQ(in->readers.load(), 10);
  EXPECT_FALSE(FileLock(kLock, Side::read, 100).held()) << "the eleventh gets a time-out";

  Pipe eleventh_got, eleventh_go;
  auto eleventh = holder(Side::read, *in, eleventh_got, eleventh_go);
  go[3]->send();
  EXPECT_EQ(readers[3]->wait(), 0);
  ASSERT_TRUE(eleventh_got.receive(30000)) << "in once one has left";
  eleventh_go.send();
  EXPECT_EQ(eleventh->wait(), 0);
  for (auto& pipe : go) pipe->send();
  for (auto& reader : readers) EXPECT_EQ(reader->wait(), 0);
}

TEST(FileLockTest, AWriterWaitsForTheReadersInsideAndReadersAfterItWaitForIt) {
  Shared in;
  Pipe got[3], go[3];
  std::vector<std::unique_ptr<Child>> readers;
  for (int i = 0; i < 3; ++i) readers.push_back(holder(Side::read, *in, got[i], go[i]));
  for (auto& pipe : got) ASSERT_TRUE(pipe.receive(30000));

  Pipe writer_got, writer_go;
  auto writer = holder(Side::write, *in, writer_got, writer_go);
  // Once the writer has closed the gate a newcomer cannot read.
  ASSERT_TRUE(testsupport::eventually([] { return !can_take(Side::read); }, 30000));
  ASSERT_TRUE(sync_test::wait_until_waiting(writer->pid()));

  Pipe late_got, late_go;
  auto late_reader = holder(Side::read, *in, late_got, late_go);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(writer_got.receive(0)) << "the writer still waits for reader " << i;
    go[i].send();
    EXPECT_EQ(readers[static_cast<std::size_t>(i)]->wait(), 0);
  }
  ASSERT_TRUE(writer_got.receive(30000)) << "in once the three have left";
  EXPECT_FALSE(late_got.receive(0)) << "the late reader waits for the writer";
  writer_go.send();
  EXPECT_EQ(writer->wait(), 0) << "the writer was alone";
  ASSERT_TRUE(late_got.receive(30000));
  late_go.send();
  EXPECT_EQ(late_reader->wait(), 0) << "the late reader came after the writer";
}

TEST(FileLockTest, TwoWritersNeverWriteAtOnce) {
  Shared in;
  Pipe start;
  auto writer = [&] {
    return std::make_unique<Child>([&] {
      start.receive(30000);
      for (int round = 0; round < 300; ++round) {
        FileLock lock(kLock, Side::write);
        if (!lock.held()) return 1;
        const bool alone = enter_writing(*in);
        leave_writing(*in);
        if (!alone) return kBroken;
      }
      return 0;
    });
  };
  auto first = writer();
  auto second = writer();
  start.send();
  start.send();
  EXPECT_EQ(first->wait(60000), 0);
  EXPECT_EQ(second->wait(60000), 0);
}

TEST(FileLockTest, AKilledHolderOfEitherSideLetsTheNextUserIn) {
  for (Side side : {Side::read, Side::write}) {
    Shared in;
    Pipe got, go;
    auto killed = holder(side, *in, got, go);
    ASSERT_TRUE(got.receive(30000));
    EXPECT_FALSE(can_take(Side::write));
    killed->kill();
    EXPECT_EQ(killed->wait(), 128 + SIGKILL);
    EXPECT_TRUE(FileLock(kLock, Side::write, 30000).held()) << (side == Side::read ? "reader" : "writer");
    EXPECT_TRUE(FileLock(kLock, Side::read, 30000).held());
  }
}

TEST(FileLockTest, ATimeOutFailsTheAccess) {
  Shared in;
  Pipe got, go;
  auto writer = holder(Side::write, *in, got, go);
  ASSERT_TRUE(got.receive(30000));
  EXPECT_FALSE(FileLock(kLock, Side::read, 50).held());
  EXPECT_FALSE(FileLock(kLock, Side::write, 50).held());
  go.send();
  EXPECT_EQ(writer->wait(), 0);
  FileLock after(kLock, Side::write, 30000);
  EXPECT_TRUE(after.held());
}

TEST(FileLockTest, ThreadsOfOneProcessTakePartLikeProcesses) {
  Shared in;
  std::atomic<bool> broken{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const Side side = (t + round) % 3 == 0 ? Side::write : Side::read;
        FileLock lock(kLock, side);
        if (!lock.held()) {
          broken = true;
          return;
        }
        if (side == Side::read) {
          if (!enter_reading(*in)) broken = true;
          leave_reading(*in);
        } else {
          if (!enter_writing(*in)) broken = true;
          leave_writing(*in);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(broken);

  // One thread reading twice holds two of the ten places; a thread that
  // reads cannot write past its own read, and says so at once.
  FileLock first(kLock, Side::read);
  FileLock second(kLock, Side::read);
  ASSERT_TRUE(first.held() && second.held());
  EXPECT_FALSE(FileLock(kLock, Side::write, 30000).held());
}

TEST(FileLockTest, OnAThreadWithAPresenterTheWaitRunsElsewhereAndTheUserMayGiveItUp) {
  const struct Case {
    Side held_by_other, wanted;
    bool give_up;
  } cases[] = {
      {Side::write, Side::read, true},
      {Side::write, Side::read, false},
      {Side::read, Side::write, true},
      {Side::read, Side::write, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wanted == Side::read ? "read" : "write") +
                 (c.give_up ? ", given up" : ", holder leaves"));
    Shared in;
    Pipe got, go;
    auto other = holder(c.held_by_other, *in, got, go);
    ASSERT_TRUE(got.receive(30000));
    PlayedPresenter presenter([&](platform::LockWait& wait) {
      if (c.give_up) {
        wait.cancel();
      } else {
        go.send();
      }
    });
    std::optional<FileLock> lock;
    {
      platform::LockWaitScope scope(&presenter);
      lock.emplace(kLock, c.wanted, 30000);
    }
    EXPECT_EQ(presenter.shown, std::vector<std::string>{"W_WRDMSG.PLC"});
    EXPECT_TRUE(presenter.waiting_when_shown);
    EXPECT_TRUE(presenter.ended);
    EXPECT_EQ(lock->held(), !c.give_up);
    EXPECT_EQ(lock->cancelled(), c.give_up);
    if (c.give_up) {
      // The other program still has the lock and its holder was never met.
      Child meanwhile([] { return FileLock(kLock, Side::write, 0).held() ? 1 : 0; });
      EXPECT_EQ(meanwhile.wait(), 0);
      go.send();
      EXPECT_EQ(other->wait(), 0);
      continue;
    }
    EXPECT_EQ(other->wait(), 0);
    // Held for this thread by the guard's own: another program stays out
    // until the guard lets go.
    Child while_held([] { return FileLock(kLock, Side::write, 0).held() ? 1 : 0; });
    EXPECT_EQ(while_held.wait(), 0);
    lock->release();
    Child after([] { return FileLock(kLock, Side::write, 30000).held() ? 0 : 1; });
    EXPECT_EQ(after.wait(), 0);
  }
}

// What the asking thread holds itself is never waited for, also when a
// thread of the guard's own does the waiting for a window's thread: the
// guard fails at once and no wait is shown.
TEST(FileLockTest, WithAPresenterAThreadsOwnHoldIsRefusedAtOnce) {
  PlayedPresenter presenter([](platform::LockWait& wait) { wait.cancel(); });
  platform::LockWaitScope scope(&presenter);
  {
    SCOPED_TRACE("its own read, then a write");
    FileLock read(kLock, Side::read);
    ASSERT_TRUE(read.held());
    EXPECT_FALSE(FileLock(kLock, Side::write, 30000).held());
  }
  {
    SCOPED_TRACE("every place taken by its own reads, then one more");
    std::vector<FileLock> reads;
    for (int i = 0; i < 10; ++i) {
      reads.emplace_back(kLock, Side::read);
      ASSERT_TRUE(reads.back().held());
    }
    EXPECT_FALSE(FileLock(kLock, Side::read, 30000).held());
  }
  {
    SCOPED_TRACE("a read its guard's thread waited for, then a write");
    Shared in;
    Pipe got, go;
    auto other = holder(Side::write, *in, got, go);
    ASSERT_TRUE(got.receive(30000));
    PlayedPresenter leaves([&](platform::LockWait&) { go.send(); });
    std::optional<FileLock> read;
    {
      platform::LockWaitScope inner(&leaves);
      read.emplace(kLock, Side::read, 30000);
    }
    ASSERT_TRUE(read->held());
    EXPECT_EQ(other->wait(), 0);
    EXPECT_FALSE(FileLock(kLock, Side::write, 30000).held());
  }
  EXPECT_TRUE(presenter.shown.empty());
}

TEST(FileLockTest, ALockFreeAtOnceOrATryIsNeverShown) {
  PlayedPresenter presenter([](platform::LockWait&) {});
  platform::LockWaitScope scope(&presenter);
  EXPECT_TRUE(FileLock(kLock, Side::write, 30000).held());
  Shared in;
  Pipe got, go;
  auto other = holder(Side::write, *in, got, go);
  ASSERT_TRUE(got.receive(30000));
  EXPECT_FALSE(FileLock(kLock, Side::read, 0).held());
  EXPECT_TRUE(presenter.shown.empty());
  go.send();
  EXPECT_EQ(other->wait(), 0);
}

}  // namespace
