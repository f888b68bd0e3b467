#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync.h"
#include "sync_test_support.h"
#include "testsupport/child.h"

using namespace platform;
using testsupport::Child;
using testsupport::Pipe;

namespace {

// Runs a script on a fresh event: s = set, r = reset, p = pulse,
// + / - = wait(0) answers signalled / timed out, 1 / 0 = is_set.
TEST(NamedEventTest, StatesOfManualAndAutoResetEvents) {
  struct Case {
    bool manual;
    bool initially_set;
    const char* script;
  };
  const Case cases[] = {
      {true, false, "0- s1++1 r0- s1"},
      {true, true, "1++ r0-"},
      {false, false, "0- s1+0-"},
      {false, true, "1+0-"},
      {false, false, "ss+-"},  // sets do not add up
      {true, false, "p0-"},    // a pulse with nobody waiting leaves nothing
      {true, true, "p0-"},
      {false, false, "p0-"},
      {false, true, "p0-"},
      {false, false, "p s+-"},  // an unclaimed pulse is not kept for later waiters
  };
  int row = 0;
  for (const auto& c : cases) {
    auto event = NamedEvent::open_or_create("State" + std::to_string(row++), c.manual,
                                            c.initially_set);
    ASSERT_TRUE(event) << event.error().message;
    EXPECT_TRUE(event->created_new());
    int step = 0;
    for (const char* op = c.script; *op != '\0'; ++op, ++step) {
      const std::string where = std::string(c.script) + " at step " + std::to_string(step);
      switch (*op) {
        case 's': EXPECT_TRUE(event->set()); break;
        case 'r': EXPECT_TRUE(event->reset()); break;
        case 'p': EXPECT_TRUE(event->pulse()); break;
        case '+': EXPECT_EQ(event->wait(0), WaitResult::signalled) << where; break;
        case '-': EXPECT_EQ(event->wait(0), WaitResult::timed_out) << where; break;
        case '1': EXPECT_TRUE(event->is_set()) << where; break;
        case '0': EXPECT_FALSE(event->is_set()) << where; break;
        default: break;
      }
    }
  }
}

TEST(NamedEventTest, WaitTimesOutNotBefore) {
  auto event = NamedEvent::open_or_create("Never", false, false);
  ASSERT_TRUE(event);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(event->wait(100), WaitResult::timed_out);
  EXPECT_GE(sync_test::elapsed_ms(start), 100);
}

// Children that each wait once on the event and report '+' when released.
class Waiters {
 public:
  Waiters(const char* name, int count) {
    for (int i = 0; i < count; ++i) {
      children_.push_back(std::make_unique<Child>([this, name] {
        auto event = NamedEvent::open_existing(name);
        if (!event) return 1;
        opened_.send('o');  // the wait on the event is all that follows
        if (event->wait(20000) != WaitResult::signalled) return 2;
        released_.send('+');
        return 0;
      }));
    }
  }
  // True once every child is blocked in its wait on the event.
  bool all_waiting() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (!opened_.receive(10000)) return false;
    }
    for (auto& c : children_) {
      if (!sync_test::wait_until_waiting(c->pid())) return false;
    }
    return true;
  }
  // Counts releases reported within `timeout_ms` of each other.
  int released(int at_most, std::uint32_t timeout_ms) {
    int n = 0;
    while (n < at_most && released_.receive(timeout_ms)) ++n;
    return n;
  }
  bool all_exited_well() {
    for (auto& c : children_) {
      if (c->wait() != 0) return false;
    }
    return true;
  }

 private:
  Pipe opened_;
  Pipe released_;
  std::vector<std::unique_ptr<Child>> children_;
};

// The waiters sleep in other processes; each set here must wake them.
TEST(NamedEventTest, AutoResetReleasesOneWaiterPerSet) {
  auto event = NamedEvent::open_or_create("OnePerSet", false, false);
  ASSERT_TRUE(event);
  Waiters waiters("OnePerSet", 3);
  ASSERT_TRUE(waiters.all_waiting());
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(event->set());
    EXPECT_EQ(waiters.released(1, 10000), 1) << round;
    EXPECT_EQ(waiters.released(1, 150), 0) << round;
    EXPECT_FALSE(event->is_set());
  }
  EXPECT_TRUE(waiters.all_exited_well());
}

TEST(NamedEventTest, ManualResetReleasesEveryWaiterEvenIfResetAtOnce) {
  auto event = NamedEvent::open_or_create("AllAtOnce", true, false);
  ASSERT_TRUE(event);
  Waiters waiters("AllAtOnce", 3);
  ASSERT_TRUE(waiters.all_waiting());
  EXPECT_TRUE(event->set());
  EXPECT_TRUE(event->reset());
  EXPECT_EQ(waiters.released(3, 10000), 3);
  EXPECT_TRUE(waiters.all_exited_well());
  EXPECT_EQ(event->wait(0), WaitResult::timed_out);
}

TEST(NamedEventTest, PulseReleasesOnlyThoseWaitingNow) {
  {
    auto event = NamedEvent::open_or_create("PulseManual", true, false);
    ASSERT_TRUE(event);
    Waiters waiters("PulseManual", 2);
    ASSERT_TRUE(waiters.all_waiting());
    EXPECT_TRUE(event->pulse());
    EXPECT_EQ(waiters.released(2, 10000), 2);
    EXPECT_FALSE(event->is_set());
    EXPECT_EQ(event->wait(0), WaitResult::timed_out);
  }
  {
    auto event = NamedEvent::open_or_create("PulseAuto", false, false);
    ASSERT_TRUE(event);
    Waiters waiters("PulseAuto", 2);
    ASSERT_TRUE(waiters.all_waiting());
    EXPECT_TRUE(event->pulse());
    EXPECT_EQ(waiters.released(1, 10000), 1);
    EXPECT_EQ(waiters.released(1, 150), 0);
    EXPECT_FALSE(event->is_set());
    EXPECT_EQ(event->wait(0), WaitResult::timed_out);  // we came after the pulse
    EXPECT_TRUE(event->set());
    EXPECT_EQ(waiters.released(1, 10000), 1);
    EXPECT_TRUE(waiters.all_exited_well());
  }
}

TEST(NamedEventTest, OpeningAnExistingEventKeepsItsKindAndState) {
  auto event = NamedEvent::open_or_create("Kept", false, false);
  ASSERT_TRUE(event);
  Child child([] {
    // Asks for manual reset and set; gets the existing auto-reset event, not set.
    auto e = NamedEvent::open_or_create("Kept", true, true);
    if (!e || e->created_new() || e->is_set()) return 1;
    auto again = NamedEvent::open_existing("Kept");
    if (!again || !again->set()) return 2;
    if (e->wait(0) != WaitResult::signalled) return 3;
    return e->wait(0) == WaitResult::timed_out ? 0 : 4;
  });
  EXPECT_EQ(child.wait(), 0);
}

TEST(NamedEventTest, ErrorsAndClosedHandles) {
  EXPECT_FALSE(NamedEvent::open_existing("NoSuchEvent"));
  EXPECT_FALSE(NamedEvent::open_existing(""));
  auto unnamed = NamedEvent::open_or_create("", true, true);
  ASSERT_TRUE(unnamed);
  EXPECT_TRUE(unnamed->created_new());
  EXPECT_EQ(unnamed->wait(0), WaitResult::signalled);

  NamedEvent closed;
  EXPECT_FALSE(closed.valid());
  EXPECT_FALSE(closed.set());
  EXPECT_FALSE(closed.reset());
  EXPECT_FALSE(closed.pulse());
  EXPECT_FALSE(closed.is_set());
  EXPECT_EQ(closed.wait(0), WaitResult::failed);
  unnamed->close();
  EXPECT_EQ(unnamed->wait(0), WaitResult::failed);
}

}  // namespace

// Two processes hand a turn to and fro, each waking the other: a set that
// finds the other side between its look at the event and its sleep must
// still wake it. A wake-up lost even once shows as a wait that times out.
TEST(NamedEventTest, HandOffsBetweenProcessesLoseNoWakeUp) {
  constexpr int kRounds = 2000;
  constexpr std::uint32_t kTurnMs = 10000;
  for (const bool manual : {false, true}) {
    const std::string ping = manual ? "PingManual" : "PingAuto";
    const std::string pong = manual ? "PongManual" : "PongAuto";
    auto mine = NamedEvent::open_or_create(ping, manual, false);
    auto theirs = NamedEvent::open_or_create(pong, manual, false);
    ASSERT_TRUE(mine && theirs);
    Child child([&] {
      auto in = NamedEvent::open_existing(ping);
      auto out = NamedEvent::open_existing(pong);
      if (!in || !out) return 2;
      for (int round = 0; round < kRounds; ++round) {
        if (in->wait(kTurnMs) != WaitResult::signalled) return 1;
        if (manual) in->reset();
        out->set();
      }
      return 0;
    });
    int answered = 0;
    for (; answered < kRounds; ++answered) {
      mine->set();
      if (theirs->wait(kTurnMs) != WaitResult::signalled) break;
      if (manual) theirs->reset();
    }
    EXPECT_EQ(answered, kRounds) << (manual ? "manual reset" : "auto reset");
    EXPECT_EQ(child.wait(), 0) << (manual ? "manual reset" : "auto reset");
  }
}
