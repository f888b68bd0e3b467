// When the passes run, on a fake clock: the timer plans, the pass interval,
// the deferred close, runs that fall due during another; and the command
// line that chooses the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/scheduler.h"

namespace {

using namespace mailsender;

const char* name_of(RunKind kind) {
  switch (kind) {
    case RunKind::queue: return "send";
    case RunKind::receive: return "receive";
    case RunKind::clean_up: return "clean";
  }
  return "?";
}

// Timers on a fake clock, and runs that take `run_ms` each.
class FakeWorld final : public TimerHost, public RunExecutor {
 public:
  explicit FakeWorld(const Plan& plan, std::uint32_t run_ms = 0)
      : scheduler(plan, *this, *this, [this] { ended_at = now; }), run_ms_(run_ms) {}

  void set_timer(int id, std::uint32_t ms) override { due_[id] = now + ms; }
  void kill_timer(int id) override { due_.erase(id); }
  void start_run(RunKind kind) override {
    runs.push_back(std::to_string(now) + " " + name_of(kind));
    running_ = kind;
    run_ends_ = now + run_ms_;
  }

  // Moves the clock to `until`, firing timers and ending runs in order.
  void advance_to(std::uint64_t until) {
    for (;;) {
      std::optional<std::uint64_t> next;
      int id = 0;
      for (const auto& [timer, at] : due_) {
        if (!next || at < *next) {
          next = at;
          id = timer;
        }
      }
      if (running_ && (!next || run_ends_ <= *next) && run_ends_ <= until) {
        now = run_ends_;
        const RunKind kind = *running_;
        running_.reset();
        scheduler.run_finished(kind);
        continue;
      }
      if (!next || *next > until) break;
      now = *next;
      due_.erase(id);
      scheduler.on_timer(id);
    }
    now = until;
  }
  bool timer_set(int id) const { return due_.count(id) != 0; }

  Scheduler scheduler;
  std::uint64_t now = 0;
  std::vector<std::string> runs;
  std::optional<std::uint64_t> ended_at;

 private:
  std::uint32_t run_ms_;
  std::map<int, std::uint64_t> due_;
  std::optional<RunKind> running_;
  std::uint64_t run_ends_ = 0;
};

TEST(Scheduler, TimerPlans) {
  struct Case {
    const char* what;
    Plan plan;
    std::uint64_t until;
    std::vector<std::string> runs;
  };
  const std::uint32_t minute = 60000;
  const std::vector<Case> cases = {
      {"user, network: a send pass every second", {false, false, minute}, 3500,
       {"1000 send", "2000 send", "3000 send"}},
      {"user, dial-up: a send pass every interval", {false, true, minute}, 2 * minute + 10,
       {"60000 send", "120000 send"}},
      {"main, network: the receive run at once, then every interval, and sends every second",
       {true, false, minute},
       2100,
       {"100 receive", "1000 send", "2000 send"}},
      {"main, network, COMMTIME 0: neither kind of run starves the other", {true, false, pass_interval_ms(0)},
       2500,
       {"100 receive", "1000 send", "1100 receive", "2000 send", "2100 receive"}},
      {"main, dial-up: only receive runs", {true, true, minute}, 2 * minute + 200,
       {"100 receive", "60100 receive", "120100 receive"}},
      {"COMMTIME 0: every second in every plan", {true, true, pass_interval_ms(0)}, 2200,
       {"100 receive", "1100 receive", "2100 receive"}},
  };
  for (const Case& c : cases) {
    FakeWorld world(c.plan);
    world.scheduler.start();
    world.advance_to(c.until);
    EXPECT_EQ(world.runs, c.runs) << c.what;
  }
  FakeWorld hourly({false, false, minute});
  hourly.scheduler.start();
  hourly.advance_to(2 * 3600000 + 1);
  EXPECT_EQ(std::count(hourly.runs.begin(), hourly.runs.end(), "3600000 clean"), 1);
  EXPECT_EQ(std::count(hourly.runs.begin(), hourly.runs.end(), "7200000 clean"), 1);
  EXPECT_EQ(pass_interval_ms(5), 5u * minute);
}

TEST(Scheduler, ARunThatFallsDueDuringAnotherFollowsIt) {
  // Runs take 5 s: the send pass due at 1 s waits for the receive run that
  // began at 100 ms and follows it at once.
  FakeWorld world({true, false, 60000}, 5000);
  world.scheduler.start();
  world.advance_to(20000);
  ASSERT_GE(world.runs.size(), 3u);
  EXPECT_EQ(world.runs[0], "100 receive");
  EXPECT_EQ(world.runs[1], "5100 send");
  EXPECT_EQ(world.runs[2], "11100 send");  // its timer set again when it ended

  // A clean-up that falls due during a send pass runs right after it.
  FakeWorld busy({false, false, 60000}, 4500);
  busy.scheduler.start();
  busy.advance_to(3600000 + 10000);
  const auto clean = std::find_if(busy.runs.begin(), busy.runs.end(),
                                  [](const std::string& r) { return r.find("clean") != std::string::npos; });
  ASSERT_NE(clean, busy.runs.end());
  EXPECT_NE(clean, busy.runs.begin());
  const auto before = std::stoull(*(clean - 1));
  EXPECT_EQ(std::stoull(*clean), before + 4500) << *clean;
}

TEST(Scheduler, CloseWaitsForThePassUnderWay) {
  FakeWorld world({false, false, 60000}, 3000);
  world.scheduler.start();
  world.advance_to(1500);  // a send pass runs from 1000 to 4000
  ASSERT_TRUE(world.scheduler.busy());
  world.scheduler.close();
  EXPECT_FALSE(world.ended_at.has_value());
  world.scheduler.end_if_idle();  // a bare "end when idle" does nothing during a pass
  EXPECT_FALSE(world.ended_at.has_value());
  world.advance_to(10000);
  EXPECT_EQ(world.ended_at, 4000u);
  EXPECT_EQ(world.runs, std::vector<std::string>{"1000 send"});
  EXPECT_FALSE(world.timer_set(kQueueTimer) || world.timer_set(kReceiveTimer) || world.timer_set(kCleanUpTimer));

  // Idle: a close ends at once, and so does "end when idle" without one.
  FakeWorld idle({false, false, 60000}, 100);
  idle.scheduler.start();
  idle.advance_to(1500);
  idle.scheduler.end_if_idle();
  EXPECT_EQ(idle.ended_at, 1500u);
}

TEST(CommandLine, FirstWordTavroMeansTheMainProgram) {
  struct Case {
    const char* line;
    bool by_main;
    const char* folder;
  };
  const std::vector<Case> cases = {
      {"", false, ""},
      {"TAVRO C:\\TAVRO\\", true, "C:\\TAVRO\\"},
      {"tavro /opt/tavro/", true, "/opt/tavro/"},
      {"TaVrO x y", true, "x y"},
      {"TAVRO", false, "TAVRO"},
      {"TAVRO ", true, ""},
      {" TAVRO x", false, "TAVRO x"},
      {"TAVROX y", false, "y"},
      {"other words", false, "words"},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.started_by_main, c.by_main) << c.line;
    EXPECT_EQ(parsed.folder, c.folder) << c.line;
  }
}

}  // namespace
