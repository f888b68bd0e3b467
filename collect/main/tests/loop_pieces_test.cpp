// The pure pieces of the main loop and the logs: tick timers, the worker's
// sleep and hand-shake, Message.log lines and their merging (and its
// writers in two processes), the event states of W_EVENT.PLC.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "log/event_states.h"
#include "log/message_log.h"
#include "loop/tick_timers.h"
#include "loop/worker.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace tavro {
namespace {

// Each case puts one timer in slot 3 of a zeroed table and expects update_tick_timers to mark it
// and restamp it with now only when now - last, taken as unsigned 32-bit arithmetic, is strictly
// above the period. In the last case 0x10 - 0xFFFFFF00 = 0x110 = 272 ms, which is under 500.
TEST(TickTimers, ExpireOnlyAfterMoreThanTheirPeriodAcrossTheWrap) {
  struct Case {
    const char* name;
    std::uint32_t period;
    std::uint32_t last;
    std::uint32_t now;
    bool expires;
  };
  const Case cases[] = {
      {"exactly the period is not enough", 1000, 5000, 6000, false},
      {"one more millisecond is", 1000, 5000, 6001, true},
      {"period 0 expires once a millisecond passed", 0, 7, 8, true},
      {"period 0 waits for the count to move", 0, 7, 7, false},
      // The count wraps from 0xFFFFFFF0 to 0x10: 0x20 ms passed.
      {"wrap: 0x20 elapsed against period 0x1F", 0x1F, 0xFFFFFFF0u, 0x10, true},
      {"wrap: 0x20 elapsed against period 0x20", 0x20, 0xFFFFFFF0u, 0x10, false},
      {"wrap: the timer of a long period stays", 500, 0xFFFFFF00u, 0x10, false},
  };
  for (const Case& c : cases) {
    TickTimerTable table{};
    // Period, last stamp and an expired flag that starts at 0, so a 1 afterwards can only come
    // from this update.
    table[3] = {c.period, c.last, 0};
    update_tick_timers(table, c.now);
    EXPECT_EQ(table[3].expired, c.expires ? 1 : 0) << c.name;
    // A timer that expires restarts its count from now. One that stays keeps its old stamp, so its
    // elapsed time keeps growing until it passes the period.
    EXPECT_EQ(table[3].last, c.expires ? c.now : c.last) << c.name;
  }
}

// A step that counts itself and, while `blocked`, waits to be let go.
struct CountedSteps {
  // Raised before the wait, so a step held by `blocked` already counts; the bounded-hold test
  // relies on reading 1 while the step is stuck.
  std::atomic<int> count{0};
  std::atomic<int> again{0};  // steps that ask for one more
  std::mutex mutex;
  std::condition_variable changed;
  bool blocked = false;

  bool step() {
    ++count;
    std::unique_lock lock(mutex);
    // The predicate form re-checks `blocked` after every wake-up, so only block(false) lets a
    // waiting step finish.
    changed.wait(lock, [this] { return !blocked; });
    // Each positive `again` is spent by one step returning true. With again = 3, one woken step is
    // followed by three more, taking the count from 2 to 6.
    if (again > 0) {
      --again;
      return true;
    }
    return false;
  }
  void block(bool on) {
    {
      // The flag changes under the mutex, so a step cannot test it between the change and the
      // notify and then sleep through the release.
      std::lock_guard lock(mutex);
      blocked = on;
    }
    changed.notify_all();
  }
};

TEST(Worker, StepsOnlyWhenWokenOrWhenAStepAsksForAnother) {
  CountedSteps steps;
  // The worker runs this callable as its step; its bool result is what asks for another step.
  Worker worker([&] { return steps.step(); });
  worker.start();
  worker.wake();
  // eventually polls the condition until it holds or gives up, so the first step on the worker
  // thread is waited for rather than assumed.
  ASSERT_TRUE(testsupport::eventually([&] { return steps.count.load() == 1; }));
  // An idle worker is not a turning one: holds and releases of the main
  // loop let it run, but give it nothing to do.
  for (int pass = 0; pass < 500; ++pass) {
    // Each hold and release pair stands for one pass of the main loop.
    worker.hold();
    worker.release();
  }
  EXPECT_EQ(steps.count.load(), 1);
  // A wake while held waits for the release.
  worker.hold();
  // Two wakes while held fold into one step after the release: the count goes from 1 to 2, not 3.
  worker.wake();
  worker.wake();
  worker.release();
  ASSERT_TRUE(testsupport::eventually([&] { return steps.count.load() == 2; }));
  steps.again = 3;
  worker.wake();
  ASSERT_TRUE(testsupport::eventually([&] { return steps.count.load() == 6; }));
  for (int pass = 0; pass < 100; ++pass) {
    worker.hold();
    worker.release();
  }
  EXPECT_EQ(steps.count.load(), 6);
  // stop is given 10000 as its bound and must report that the worker ended within it.
  EXPECT_TRUE(worker.stop(10000));
}

TEST(Worker, ABoundedHoldThatTimesOutKeepsNewStepsOutUntilItIsTaken) {
  CountedSteps steps;
  Worker worker([&] { return steps.step(); });
  worker.start();
  // The next step stops inside step() until block(false), which keeps the worker busy for the hold
  // attempts below.
  steps.block(true);
  worker.wake();
  ASSERT_TRUE(testsupport::eventually([&] { return worker.busy(); }));
  // The hold cannot be taken while the step runs, so the bound of 20 runs out, but the request
  // stays recorded.
  EXPECT_FALSE(worker.try_hold(20));
  EXPECT_TRUE(worker.hold_waiting()) << "the step in progress learns that it is waited for";
  worker.wake();  // due again, but the asked hold comes first
  steps.block(false);
  ASSERT_TRUE(testsupport::eventually([&] { return !worker.busy(); }));
  // Once the step has ended, the pending hold is granted with no wait, ahead of the wake given
  // meanwhile. The count still at 1 shows that wake did not start a step first.
  EXPECT_TRUE(worker.try_hold(0));
  EXPECT_FALSE(worker.hold_waiting());
  EXPECT_EQ(steps.count.load(), 1);
  EXPECT_TRUE(worker.held());
  // One release ends the hold although it was asked twice, and the held-back wake then runs the
  // second step.
  worker.release();
  EXPECT_FALSE(worker.held()) << "the hold asked twice counted once";
  ASSERT_TRUE(testsupport::eventually([&] { return steps.count.load() == 2; }));
  EXPECT_EQ(worker.overlapping_steps(), 0);
  EXPECT_TRUE(worker.stop(10000));
}

TEST(MessageLog, LineIsStampTextPaddedToOneHundredAndCode) {
  const platform::LocalTime t{2026, 1, 2, 3, 4, 5};
  // The stamp takes 20 bytes and the 29-byte text is padded to 100, so with the code and CR LF the
  // line is 20 + 100 + 7 = 127 bytes.
  const std::string line = make_log_line(t, "App InitInstance[114:running]", 100);
  EXPECT_EQ(line.size(), 127u);
  EXPECT_EQ(line.substr(0, 20), "2026/01/02 03:04:05>");
  EXPECT_EQ(line.substr(20, 29), "App InitInstance[114:running]");
  EXPECT_EQ(line.substr(line.size() - 7), "[100]\r\n");
  const std::string long_text(130, 'x');
  // Padding only lengthens: 130 text bytes give 20 + 130 + 7 = 157.
  EXPECT_EQ(make_log_line(t, long_text, 101).size(), 20 + 130 + 7u) << "a longer text is not cut";
}

std::string old_lines(int count) {
  std::string content;
  for (int i = 0; i < count; ++i) {
    // Every line is 127 bytes; the seconds cycle through i % 60 to stay a valid time.
    std::string line = make_log_line({2026, 1, 1, 0, 0, i % 60}, "old " + std::to_string(i), 100);
    content += line;
  }
  return content;
}

TEST(MessageLog, MergeKeepsOldLinesBelowTheLimitNewestFirst) {
  const std::string fresh = make_log_line({2026, 2, 2, 2, 2, 2}, "new", 100);
  struct Case {
    const char* name;
    std::string old;
    std::string expected_tail;
  };
  std::string with_nul = old_lines(2);
  // Byte 130 lies 3 bytes into the second 127-byte line, so the merge keeps the first 130 bytes
  // and nothing after the NUL, even mid-line.
  with_nul[130] = '\0';
  // 125 bytes are less than one 127-byte line and are dropped whole; empty old content leaves the
  // fresh line alone.
  const Case cases[] = {
      {"no old file", "", ""},
      {"shorter than one line is dropped", std::string(125, 'a'), ""},
      {"a few lines stay whole", old_lines(3), old_lines(3)},
      {"old content ends at a NUL", with_nul, with_nul.substr(0, 130)},
  };
  for (const Case& c : cases) {
    // The fresh line always comes first, followed by whatever of the old content survives.
    EXPECT_EQ(merge_message_log(fresh, c.old), fresh + c.expected_tail) << c.name;
  }
}

TEST(MessageLog, OfOneHundredThirtyThousandBytesIsCutAtTheLastLineEndBefore125998) {
  // 1023 lines of 127 bytes = 129,921 bytes, then some bytes to 130,000.
  std::string old = old_lines(1023);
  // The tail of 'z' bytes is no whole line; it is dropped together with every line past the limit.
  old += std::string(130000 - old.size(), 'z');
  ASSERT_EQ(old.size(), 130000u);
  const std::string fresh = make_log_line({2026, 2, 2, 2, 2, 2}, "new", 100);
  const std::string merged = merge_message_log(fresh, old);
  // 992 lines end at byte 992 * 127 - 1 = 125,983; the next at 126,110.
  EXPECT_EQ(merged, fresh + old.substr(0, 992 * 127));
  EXPECT_EQ(merged.substr(merged.size() - 2), "\r\n");
}

TEST(MessageLog, WritersOfTwoProcessesLoseNoLine) {
  // Each child process runs its writer lambda; the pipe holds both back until the parent sends one
  // go per child, so their writes overlap.
  const auto work = testsupport::make_temp_dir("work");
  constexpr int kLinesEach = 150;
  testsupport::Pipe go;
  auto writer = [&](const char* who) {
    return [&, who] {
      // 10 marks a go signal that did not come within 30000 and 11 a failed write, so the exit
      // code tells the failures apart.
      if (!go.receive(30000)) return 10;
      for (int i = 0; i < kLinesEach; ++i) {
        const std::string text = std::string(who) + " " + std::to_string(i);
        if (write_message_log(work, make_log_line({2026, 1, 1, 0, 0, 0}, text, 100))) return 11;
      }
      return 0;
    };
  };
  testsupport::Child first(writer("first"));
  testsupport::Child second(writer("second"));
  go.send();
  go.send();
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  const std::string log = testsupport::read_file(message_log_path(work));
  // 2 * 150 * 127 = 38,100 bytes; any lost or overwritten line would make the file shorter.
  EXPECT_EQ(log.size(), 2u * kLinesEach * 127) << "every line of both writers is kept";
  for (const char* who : {"first", "second"}) {
    // The '>' ends the stamp and the space is the padding after the number, so the match pins the
    // whole text of each writer's last line.
    const std::string last = std::string(">") + who + " " + std::to_string(kLinesEach - 1) + " ";
    EXPECT_NE(log.find(last), std::string::npos) << who;
  }
}

TEST(EventStates, SaveNoKeepsTheWordsFromItOn) {
  // 1600 bytes of 1, one byte per event.
  std::string file(1600, '\1');
  struct Case {
    int save_no;
    std::size_t first_restored;  // 1600: none
  };
  // SAVENO n keeps the events from n * 16 on, so 50 gives 800 and 0 keeps all; 100, -3 and 101
  // keep none, and every event reads 0.
  const Case cases[] = {{0, 0}, {50, 800}, {100, 1600}, {-3, 1600}, {101, 1600}};
  for (const Case& c : cases) {
    const auto table = restored_event_states(c.save_no, file);
    ASSERT_TRUE(table) << c.save_no;
    for (std::size_t i = 0; i < table->size(); ++i) {
      ASSERT_EQ((*table)[i], i >= c.first_restored ? 1 : 0) << "SAVENO " << c.save_no << " event " << i;
    }
  }
}

TEST(EventStates, MissingFileLeavesTheTableUnlessSaveNoIs100AndShortFileCountsOff) {
  // With no file, SAVENO 0 leaves the table alone, so no table comes back.
  EXPECT_FALSE(restored_event_states(0, std::nullopt));
  EXPECT_TRUE(restored_event_states(100, std::nullopt)) << "SAVENO 100 starts every event off";
  // A 10-byte file restores events 0 to 9, and the rest read 0.
  const auto table = restored_event_states(0, std::string(10, '\1'));
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[9], 1);
  EXPECT_EQ((*table)[10], 0);
}

}  // namespace
}  // namespace tavro
