#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "testsupport/wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Runs the loop until `done` or a generous limit, so that a broken loop
// fails the test instead of hanging it.
template <typename Pred>
bool run_until(EventLoop& loop, Pred done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    loop.dispatch(10);
  }
  return true;
}

struct PipeFds {
  int fds[2];
  PipeFds() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  ~PipeFds() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int read_end() const { return fds[0]; }
  void put(char c = 'x') { ASSERT_EQ(::write(fds[1], &c, 1), 1); }
  int drain() {
    char buf[64];
    int total = 0;
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) total += static_cast<int>(n);
    return total;
  }
};

TEST(EventLoop, TimersRepeatFireOnceOrNeverAsAsked) {
  EventLoop loop;
  int repeats = 0;
  std::vector<int> shots;
  int removed = 0;
  loop.add_timer(5, [&] { ++repeats; });
  loop.add_single_shot(30, [&] { shots.push_back(30); });
  loop.add_single_shot(1, [&] { shots.push_back(1); });
  const auto doomed = loop.add_single_shot(15, [&] { ++removed; });
  loop.remove_timer(doomed);
  // A repeating timer removed by its own callback stops.
  int self_removing = 0;
  EventLoop::TimerId self = 0;
  self = loop.add_timer(2, [&] {
    if (++self_removing == 3) loop.remove_timer(self);
  });

  ASSERT_TRUE(run_until(loop, [&] { return shots.size() == 2 && repeats >= 4; }));
  loop.dispatch(40);
  EXPECT_EQ(shots, (std::vector<int>{1, 30}));
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(self_removing, 3);
}

TEST(EventLoop, CallbackRemovingADueTimerStopsIt) {
  EventLoop loop;
  int fired = 0;
  EventLoop::TimerId second = 0;
  // Both are due in the same dispatch; whichever runs first removes the other.
  const auto first = loop.add_single_shot(5, [&] {
    ++fired;
    loop.remove_timer(second);
  });
  second = loop.add_single_shot(5, [&] {
    ++fired;
    loop.remove_timer(first);
  });
  const auto both_due = std::chrono::steady_clock::now() + 6ms;
  ASSERT_TRUE(testsupport::eventually([&] { return std::chrono::steady_clock::now() >= both_due; }));
  loop.dispatch(0);
  loop.dispatch(20);
  EXPECT_EQ(fired, 1);
}

TEST(EventLoop, PostedCallsRunInTheLoopThreadInOrder) {
  EventLoop loop;
  const auto loop_thread = std::this_thread::get_id();
  std::vector<int> seen;
  std::atomic<bool> wrong_thread{false};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        if (std::this_thread::get_id() != loop_thread) wrong_thread = true;
        seen.push_back(i);
      });
    }
    loop.post([&] { loop.quit(7); });
  });
  EXPECT_EQ(loop.run(), 7);
  poster.join();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(wrong_thread);
}

TEST(EventLoop, QuitFromAnotherThreadEndsRunAndTheLoopCanRunAgain) {
  EventLoop loop;
  // The stopper quits once run() has dispatched a call it posted, so the
  // quit reaches a loop that is running.
  std::atomic<bool> running{false};
  loop.post([&] { running = true; });
  std::thread stopper([&] {
    testsupport::eventually([&] { return running.load(); }, 10000);
    loop.quit(3);
  });
  EXPECT_EQ(loop.run(), 3);
  stopper.join();
  EXPECT_FALSE(loop.quitting());

  // A quit before run() is not lost.
  loop.quit(4);
  EXPECT_TRUE(loop.quitting());
  EXPECT_FALSE(loop.dispatch(0));
  EXPECT_EQ(loop.run(), 4);
  int ran = 0;
  loop.post([&] { ++ran; });
  EXPECT_TRUE(loop.dispatch(100));
  EXPECT_EQ(ran, 1);
}

TEST(EventLoop, WatchedDescriptorCallsBackUntilUnwatched) {
  EventLoop loop;
  PipeFds pipe;
  int calls = 0;
  int bytes = 0;
  const auto id = loop.watch_fd(pipe.read_end(), [&] {
    ++calls;
    bytes += pipe.drain();
  });
  ASSERT_NE(id, 0u);
  EXPECT_EQ(loop.watch_fd(pipe.read_end(), [] {}), 0u) << "one watch per descriptor";
  EXPECT_EQ(loop.watch_fd(-1, [] {}), 0u);

  loop.dispatch(0);
  EXPECT_EQ(calls, 0);
  pipe.put();
  pipe.put();
  ASSERT_TRUE(run_until(loop, [&] { return bytes == 2; }));
  loop.unwatch(id);
  pipe.put();
  loop.dispatch(20);
  EXPECT_EQ(bytes, 2);
}

TEST(EventLoop, DescriptorTellsAGuiLoopWhenThereIsWork) {
  // How a Qt program drives the loop: wait for fd() to become readable,
  // then dispatch(0).
  EventLoop loop;
  auto readable = [&](int ms) {
    pollfd p{loop.fd(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
  };
  EXPECT_FALSE(readable(0));

  int posted = 0;
  std::thread([&] { loop.post([&] { ++posted; }); }).join();
  ASSERT_TRUE(readable(1000));
  loop.dispatch(0);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(readable(0));

  int ticks = 0;
  loop.add_single_shot(10, [&] { ++ticks; });
  ASSERT_TRUE(readable(1000));
  loop.dispatch(0);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(readable(0));
}

TEST(EventLoop, NestedDispatchDoesNotReenterARunningCallback) {
  // A handler that waits in a nested loop (a modal dialog) still lets other
  // work through, but never gets its own descriptor again meanwhile, and a
  // descriptor that stays readable does not make the nested loop spin.
  EventLoop loop;
  PipeFds pipe;
  int depth = 0;
  int max_depth = 0;
  int calls = 0;
  int posted_inside = 0;
  loop.watch_fd(pipe.read_end(), [&] {
    ++calls;
    max_depth = std::max(max_depth, ++depth);
    if (calls == 1) {
      pipe.put();  // readable again while this callback runs
      loop.post([&] { ++posted_inside; });
      for (int i = 0; i < 20; ++i) loop.dispatch(1);
    } else {
      pipe.drain();
    }
    --depth;
  });
  pipe.put();
  ASSERT_TRUE(run_until(loop, [&] { return calls >= 2; }));
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(posted_inside, 1);
  EXPECT_EQ(calls, 2);
}

TEST(EventLoop, LoopThreadIsTheDispatchingThread) {
  EventLoop loop;
  EXPECT_TRUE(loop.is_loop_thread());  // the creator, before anyone dispatches
  std::atomic<bool> in_loop{false};
  std::thread runner([&] {
    loop.post([&] { in_loop = loop.is_loop_thread(); });
    loop.post([&] { loop.quit(); });
    loop.run();
  });
  runner.join();
  EXPECT_TRUE(in_loop);
  EXPECT_FALSE(loop.is_loop_thread());
}

}  // namespace
}  // namespace platform
