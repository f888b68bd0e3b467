// The transaction lock between real processes: re-entrance, waiting, the
// 2000 ms limit, a holder that stops or keeps sending, mutual exclusion
// under contention, and a holder that dies.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/shared_memory.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "testsupport/child.h"
#include "transport/request_transport.h"

namespace {

using namespace plclink;
constexpr int kManager = 72;

// The manager's block is mapped by the test process first, so that it
// outlives the children that take the lock.
class LockTest : public plclink_test::PlcLinkTest {
 protected:
  void SetUp() override {
    PlcLinkTest::SetUp();
    ASSERT_NE(QorMgrGetDataHandle(kManager), nullptr);
  }
};
using testsupport::Child;
using testsupport::Pipe;


OpenRecord task_record(int task, bool limited = false) {
  OpenRecord record{};
  record.task_number = static_cast<std::int16_t>(task);
  record.manager_index = kManager;
  if (limited) record.flags = kOpenFlagLockTimeout;
  return record;
}

ManagerBlock& block() { return *QorMgrGetDataHandle(kManager); }

// A child that takes the lock as `task`, says '!' and holds it until the
// parent says anything (or gives up after 20 s).
int hold_lock(int task, Pipe& taken, Pipe& release) {
  OpenRecord record = task_record(task);
  if (QorInterSetEvent(&record) != 0) return 1;
  taken.send('!');
  release.receive(20000);
  QorInterEventSignal(&record);
  return 0;
}

TEST_F(LockTest, LockIsReentrantAndAnotherTaskWaitsForTheLastRelease) {
  OpenRecord a = task_record(1);
  ASSERT_EQ(QorInterSetEvent(&a), 0);
  ASSERT_EQ(QorInterSetEvent(&a), 0);
  EXPECT_EQ(+block().lock_owner, 1);
  EXPECT_EQ(+block().lock_depth, 2);
  EXPECT_EQ(QorInterCheckEvent(&a), 0) << "the owner's own frames pass";

  Pipe got;
  Child b([&] {
    OpenRecord record = task_record(2);
    const int result = QorInterSetEvent(&record);
    got.send(result == 0 ? 'y' : 'n');
    QorInterEventSignal(&record);
    return result == 0 ? 0 : 1;
  });
  EXPECT_FALSE(got.receive(300)) << "B waits while A holds two levels";
  EXPECT_EQ(QorInterEventSignal(&a), 1);
  EXPECT_EQ(+block().lock_owner, 1);
  EXPECT_EQ(+block().lock_depth, 1);
  EXPECT_FALSE(got.receive(300)) << "B still waits while A holds one level";
  EXPECT_EQ(QorInterEventSignal(&a), 1);
  EXPECT_EQ(got.receive(5000), 'y');
  EXPECT_EQ(b.wait(), 0);
  EXPECT_EQ(+block().lock_owner, 0);
  EXPECT_EQ(+block().lock_depth, 0);
}

TEST_F(LockTest, LimitedWaitForTheLockEndsWithTimeoutWhileTheHolderKeepsIt) {
  Pipe taken;
  Pipe release;
  Child a([&] { return hold_lock(1, taken, release); });
  ASSERT_EQ(taken.receive(5000), '!');

  OpenRecord b = task_record(2, /*limited=*/true);
  const std::uint32_t start = platform::tick_count();
  EXPECT_EQ(QorInterSetEvent(&b), kErrLockTimeout);
  EXPECT_GE(platform::ticks_since(start), kLockTimeoutMs - 50);
  EXPECT_EQ(+b.lock_event, 0u);
  EXPECT_EQ(+b.lock_event_opened, 0u);
  EXPECT_EQ(+block().lock_owner, 1) << "A keeps the lock";

  release.send('.');
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(QorInterSetEvent(&b), 0) << "free again: taken at once";
  EXPECT_EQ(QorInterEventSignal(&b), 1);
}

TEST_F(LockTest, LimitedRequestWhileAnotherTaskHoldsTheLockGetsTimeout) {
  Pipe taken;
  Pipe release;
  Child a([&] { return hold_lock(1, taken, release); });
  ASSERT_EQ(taken.receive(5000), '!');

  // A request checks the lock before it is sent: the (absent) manager is
  // never reached.
  OpenRecord b = task_record(2, /*limited=*/true);
  RequestRecord request = plclink_test::text_request(b, "%01#RCSR0000");
  CopyDataRecord descriptor{REQ_TEXT, sizeof request, &request};
  EXPECT_EQ(QorSendMessage(&b, 0, /*manager_window=*/0x7FFF0001u, platform::kMsgCopyData, 0,
                           &descriptor),
            kErrLockTimeout);
  release.send('.');
  EXPECT_EQ(a.wait(), 0);
}

// A holder that stopped (its program was stopped, or hangs) sends nothing
// more: once it has been silent for longer than its longest request and a
// margin, its lock counts as abandoned, and the waits of the other tasks,
// which have no limit of their own, end with -10101 all the same.
TEST_F(LockTest, UnlimitedWaitsEndOnceTheHolderHasBeenSilentTooLong) {
  Pipe taken;
  Child holder([&] {
    request_limits() = RequestLimits{false, 300};  // its requests' longest: 300 ms
    OpenRecord record = task_record(1);
    if (QorInterSetEvent(&record) != 0) return 1;
    taken.send('!');
    ::raise(SIGSTOP);
    return 0;
  });
  ASSERT_EQ(taken.receive(5000), '!');

  Pipe results;
  Child waiter([&] {
    OpenRecord record = task_record(2);
    results.send(QorInterSetEvent(&record) == kErrLockTimeout ? 't' : 'n');
    results.send(QorInterCheckEvent(&record) == kErrLockTimeout ? 't' : 'n');
    // A request checks the lock before it is sent: the (absent) manager is
    // never reached.
    RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
    CopyDataRecord descriptor{REQ_TEXT, sizeof request, &request};
    results.send(QorSendMessage(&record, 0, /*manager_window=*/0x7FFF0001u,
                                platform::kMsgCopyData, 0, &descriptor) == kErrLockTimeout
                     ? 't'
                     : 'n');
    return 0;
  });
  EXPECT_EQ(results.receive(30000), 't') << "the wait to take the lock ends";
  EXPECT_EQ(results.receive(30000), 't') << "so does the wait for it to be free";
  EXPECT_EQ(results.receive(30000), 't') << "and a request's";
  EXPECT_EQ(waiter.wait(10000), 0);
  EXPECT_EQ(+block().lock_owner, 1) << "the stopped holder is not robbed of it";
  holder.kill();
  holder.wait();
  block().lock_owner = 0;
  block().lock_depth = 0;
}

// A holder that keeps sending is waited for, however much longer than one
// of its requests its exchange takes.
TEST_F(LockTest, HolderThatKeepsSendingIsWaitedFor) {
  constexpr int kServed = 71;
  auto manager = plclink_test::ManagerProcess::start(plclink_test::kStandInManager, kServed,
                                                     plclink_test::fast_manager_env());
  ASSERT_TRUE(manager);
  // Long enough that the holder, sending all the time, is never silent
  // for that long, however busy the machine.
  constexpr std::uint32_t kSilenceMs = 2000;
  Pipe taken;
  Pipe busy;
  Pipe release;
  Child holder([&] {
    request_limits() = RequestLimits{false, kSilenceMs};
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    OpenRecord record{};
    if (plclink_test::open_task(record, kServed, token.value()->id()) != 0) return 3;
    if (QorInterSetEvent(&record) != 0) return 4;
    taken.send('!');
    const std::uint32_t since = platform::tick_count();
    bool told = false;
    for (;;) {
      RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
      if (plclink_test::send(record, REQ_TEXT, request, token.value()->id()) != 0) return 5;
      if (!told && platform::ticks_since(since) > 3 * kSilenceMs) {
        busy.send('!');  // sending all along for three times its silence
        told = true;
      }
      if (told && release.receive(10)) break;
    }
    QorInterEventSignal(&record);
    return plclink_test::close_task(record) == 0 ? 0 : 6;
  });
  ASSERT_EQ(taken.receive(30000), '!');

  Pipe got;
  Child waiter([&] {
    OpenRecord record = task_record(kTaskLast);  // no task the holder may have got
    record.manager_index = kServed;
    const int result = QorInterSetEvent(&record);
    got.send(result == 0 ? 'y' : 'n');
    if (result == 0) QorInterEventSignal(&record);
    return 0;
  });
  ASSERT_EQ(busy.receive(60000), '!');
  EXPECT_FALSE(got.receive(0)) << "the waiter waits while the holder sends";
  release.send('.');
  EXPECT_EQ(got.receive(30000), 'y') << "and takes the lock once it is given back";
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_EQ(waiter.wait(), 0);
}

TEST_F(LockTest, ContendingTasksNeverHoldTheLockTogether) {
  auto inside = platform::SharedMemory::open_or_create("lock_test_inside", sizeof(int));
  ASSERT_TRUE(inside) << inside.error().message;
  constexpr int kTasks = 4;
  constexpr int kRounds = 25;
  std::vector<std::unique_ptr<Child>> children;
  for (int t = 1; t <= kTasks; ++t) {
    children.push_back(std::make_unique<Child>([t] {
      auto shared = platform::SharedMemory::open_existing("lock_test_inside", sizeof(int));
      if (!shared) return 2;
      std::atomic_ref<int> holders(*shared->as<int>());
      int overlaps = 0;
      OpenRecord record = task_record(t);
      for (int round = 0; round < kRounds; ++round) {
        if (QorInterSetEvent(&record) != 0) return 3;
        if (holders.fetch_add(1) != 0) ++overlaps;
        platform::sleep_ms(1);
        holders.fetch_sub(1);
        QorInterEventSignal(&record);
      }
      return overlaps == 0 ? 0 : 1;
    }));
  }
  for (auto& child : children) EXPECT_EQ(child->wait(60000), 0);
  EXPECT_EQ(+block().lock_owner, 0);
}

TEST_F(LockTest, SignalOfATaskThatDoesNotHoldTheLockChangesNothing) {
  OpenRecord a = task_record(1);
  ASSERT_EQ(QorInterSetEvent(&a), 0);
  OpenRecord b = task_record(2);
  EXPECT_EQ(QorInterEventSignal(&b), 1);
  EXPECT_EQ(+block().lock_owner, 1);
  EXPECT_EQ(+block().lock_depth, 1);
  EXPECT_EQ(QorInterEventSignal(&a), 1);
  EXPECT_EQ(+block().lock_owner, 0);
}

// A task whose program has died (its liveness token is gone) while holding
// the lock: the manager's client check frees the lock, unless asked only to
// forget the window.
TEST_F(LockTest, ClientCheckFreesTheLockOfADeadTask) {
  struct Case {
    int task;
    int flag;
    int owner_after;
  };
  const Case cases[] = {{3, 0, 0}, {4, 1, 4}};
  for (const auto& c : cases) {
    ASSERT_NE(QorTaskGetDataHandle(c.task), nullptr);
    Pipe taken;
    Child dead([&] {
      auto token = platform::LivenessToken::create();
      if (!token) return 2;
      task_manager_word(*global_block(), c.task).store(kManager);
      task_window_word(*QorTaskGetDataHandle(c.task)).store(token.value()->id());
      OpenRecord record = task_record(c.task);
      if (QorInterSetEvent(&record) != 0) return 1;
      taken.send('!');
      platform::sleep_ms(60000);
      return 0;
    });
    ASSERT_EQ(taken.receive(5000), '!');
    dead.kill();
    dead.wait();
    ASSERT_EQ(+block().lock_owner, c.task);

    EXPECT_EQ(ChkTaskHandle(c.task, c.flag), 0) << c.task;
    EXPECT_EQ(QorGetTaskWinHandle(c.task), 0u) << "the dead window is forgotten";
    EXPECT_EQ(+block().lock_owner, c.owner_after) << c.task;
    EXPECT_EQ(ChkTaskHandle(c.task, 0), 1) << "no window: nothing known to be dead";
    block().lock_owner = 0;
    block().lock_depth = 0;
  }
  EXPECT_EQ(ChkTaskHandle(9, 0), 1) << "a task without window counts as alive";
}

// Every process keeps the lock event once it has used it, so the event
// outlives a holder that dies: a task waiting on it is still woken when the
// client check frees the dead holder's lock, and the event is left set.
TEST_F(LockTest, WaiterIsWokenWhenTheClientCheckFreesADeadHoldersLock) {
  constexpr int kDeadTask = 5;
  constexpr int kWaitingTask = 6;
  OpenRecord own = task_record(7);
  ASSERT_EQ(QorInterSetEvent(&own), 0);  // from here on this process keeps the event
  ASSERT_EQ(QorInterEventSignal(&own), 1);
  ASSERT_NE(QorTaskGetDataHandle(kDeadTask), nullptr);

  Pipe taken;
  Child dead([&] {
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    task_manager_word(*global_block(), kDeadTask).store(kManager);
    task_window_word(*QorTaskGetDataHandle(kDeadTask)).store(token.value()->id());
    OpenRecord record = task_record(kDeadTask);
    if (QorInterSetEvent(&record) != 0) return 1;
    taken.send('!');
    platform::sleep_ms(60000);
    return 0;
  });
  ASSERT_EQ(taken.receive(5000), '!');
  dead.kill();
  dead.wait();

  Pipe got;
  Child waiter([&] {
    OpenRecord record = task_record(kWaitingTask);
    const int result = QorInterSetEvent(&record);
    got.send(result == 0 ? 'y' : 'n');
    QorInterEventSignal(&record);
    return result == 0 ? 0 : 1;
  });
  EXPECT_FALSE(got.receive(300)) << "the dead task still holds the lock";
  EXPECT_EQ(ChkTaskHandle(kDeadTask, 0), 0);
  EXPECT_EQ(got.receive(5000), 'y');
  EXPECT_EQ(waiter.wait(), 0);
  EXPECT_EQ(+block().lock_owner, 0);
  auto event = platform::NamedEvent::open_existing(numbered_name(kLockEventPrefix, kManager));
  ASSERT_TRUE(event) << "kept by this process";
  EXPECT_TRUE(event->is_set()) << "a free lock leaves its event set";
}

}  // namespace
