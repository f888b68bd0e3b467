// The polling threads of the Ethernet-thread mode, made directly: their
// tick timers, the pause and the hold at the start of a step.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "app_fixture.h"
#include "loop/tick_timers.h"
#include "plclink/codes.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/wait.h"
#include "threads/tavro_thread.h"

namespace tavro_test {
namespace {

using tavro::CEtherThread;

TEST(ThreadTicks, ACollectionStepIsRequestedAtMostOncePerPeriodAlsoAcrossTheWrap) {
  struct Step {
    std::uint32_t now;
    bool expired;
  };
  std::uint32_t last = 0xFFFFFE00u;
  const Step steps[] = {
      {0xFFFFFE00u + 500, false},
      {0xFFFFFE00u + 1000, false},  // exactly the period
      {0x000001E9u, true},          // 1001 ms later, past the wrap
      {0x000001E9u + 999, false},
      {0x000001E9u + 1001, true},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(tavro::take_expiry(last, s.now, 1000), s.expired) << std::hex << s.now;
  }
  EXPECT_EQ(last, 0x000001E9u + 1001);
}

class ThreadTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(make_app().InitInstance());
    app_->HoldWorker();
    app_->settings.ether_thread_mode = 1;
    app_->MainTask.port_kind = plclink::kPortEthernet17;
    ASSERT_EQ(app_->LsExcelSheetRead("DEMO_Sheet1"), 0);
    app_->operating = 1;
    thread_ = std::make_unique<CEtherThread>(*app_, 0, 1);
    ASSERT_EQ(PlcOpen(1, &thread_->private_work, &thread_->private_open), 0);
    ASSERT_TRUE(thread_->Start());
    ASSERT_TRUE(testsupport::eventually([&] { return thread_->steps() >= 2; }));
  }
  void TearDown() override {
    if (thread_) {
      EXPECT_TRUE(thread_->Delete(10000));
    }
    thread_.reset();
    if (app_) app_->ReleaseWorker();
    AppTest::TearDown();
  }
  std::unique_ptr<CEtherThread> thread_;
};

TEST_F(ThreadTest, APausedThreadRunsNoStepAndItsCycleStartsAfresh) {
  EXPECT_EQ(thread_->ThreadRunState.load(), tavro::run_state::kRunning);
  thread_->collection.bit_cursor = 1;  // as in the middle of a cycle
  thread_->RequestPause();
  ASSERT_TRUE(thread_->WaitPaused(10000));
  EXPECT_EQ(thread_->collection.bit_cursor, 0);
  EXPECT_EQ(thread_->collection.cycle_published.load(), 0);
  const std::uint64_t steps = thread_->steps();
  env_.ticks += 5000;  // a collection would be due
  EXPECT_EQ(thread_->steps(), steps);
  EXPECT_EQ(thread_->ThreadRunState.load(), tavro::run_state::kPaused);
  thread_->RequestRun();
  EXPECT_TRUE(thread_->WaitRunning(10000, false));
  EXPECT_TRUE(testsupport::eventually([&] { return thread_->steps() > steps; }));
}

TEST_F(ThreadTest, AHeldThreadWaitsAtTheStartOfItsNextStep) {
  ASSERT_TRUE(thread_->Hold(10000));
  const std::uint64_t steps = thread_->steps();
  env_.ticks += 5000;
  EXPECT_EQ(thread_->steps(), steps);
  thread_->Release();
  EXPECT_TRUE(testsupport::eventually([&] { return thread_->steps() > steps + 1; }));
}

TEST_F(ThreadTest, AThreadCollectsItsStationWhenItsTimerExpiresAndStopsWithTheOthers) {
  SheetSetEvent(16, 1);
  env_.ticks += 1001;
  EXPECT_TRUE(testsupport::eventually([&] { return thread_->collection.cycle_published.load() != 0; }));
  app_->StopAllThreads = 1;
  thread_->Stop();
  EXPECT_TRUE(testsupport::eventually([&] { return thread_->ended(); }));
}

// Command 4 with a unit's thread running: the thread publishes a cycle
// with every record, the stop is reported and the command answered, and
// once the spreadsheet side has taken the report the thread runs again;
// the main loop serves what each stage needs meanwhile, so no hand-shake
// is given up.
class ThreadHandOverTest : public StartedAppTest {
 protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    if (HasFatalFailure()) return;
    app_->HoldWorker();
    app_->settings.ether_thread_mode = 1;
    app_->MainTask.port_kind = plclink::kPortEthernet17;
    ASSERT_EQ(app_->LsExcelSheetRead("DEMO_Sheet1"), 0);
    app_->operating = 1;
    auto thread = std::make_unique<CEtherThread>(*app_, 0, 1);
    ASSERT_EQ(PlcOpen(1, &thread->private_work, &thread->private_open), 0);
    thread_ = thread.get();
    app_->EtherThreadList.push_back(std::move(thread));
    ASSERT_TRUE(thread_->Start());
    ASSERT_TRUE(testsupport::eventually([&] { return thread_->steps() >= 1; }));
  }
  void TearDown() override {
    if (app_) {
      app_->StopThreads();
      app_->ReleaseWorker();
    }
    StartedAppTest::TearDown();
  }
  CEtherThread* thread_ = nullptr;
};

TEST_F(ThreadHandOverTest, CommandFourIsAnsweredWithTheStopOnceTheThreadsCycleIsOut) {
  // A hand-over of the last pass is still announced: the spreadsheet side
  // cannot answer it while the command is open.
  app_->channels[tavro::kDisplayChannel].announce();
  const sheetlink::Outcome outcome =
      serve([&] { return sheet_->command(sheetlink::kCommandRereadCollecting, "DEMO", "Sheet1", 10000); });
  ASSERT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_EQ(outcome.code, 0);
  // The thread's cycle went out with every record before the answer.
  EXPECT_GE(sheet_->take_display_values().records.size(), 2u);
  EXPECT_EQ(thread_->ThreadRunState.load(), tavro::run_state::kPaused) << "until the report is taken";
  EXPECT_EQ(sheet_->take_link_state(), sheetlink::kLinkCollectionStopped);
  ASSERT_TRUE(testsupport::eventually([&] {
    app_->OnMainTick();
    return !app_->commands.stop_hand_over_pending();
  }));
  EXPECT_TRUE(thread_->WaitRunning(10000, false));
  EXPECT_EQ(app_->collection.stop_reported.load(), 1);
  EXPECT_EQ(app_->collect_state().stop_pending, 0);
  EXPECT_EQ(message_log().find("[292:"), std::string::npos) << message_log();
}

TEST_F(ThreadHandOverTest, ACommandAfterCommandFourWhoseAskerGaveUpGetsItsOwnAnswer) {
  // Command 4's asker gives up while its hand-over waits for the threads,
  // and a start with a sheet that cannot be read comes. It is served only
  // once command 4 is answered, and its answer is its own (-1), not the
  // one the hand-over gives its command.
  auto first = std::async(std::launch::async, [&] {
    return sheet_->command(sheetlink::kCommandRereadCollecting, "DEMO", "Sheet1", 200);
  });
  // Served by a pass of the loop's timer or by one run here.
  const auto held = [&] { return app_->commands.answer_held(); };
  ASSERT_TRUE(testsupport::eventually([&] {
    if (held()) return true;
    loop_.dispatch(1);
    if (held()) return true;
    app_->OnMainTick();
    return held();
  }));
  EXPECT_EQ(first.get().failure, sheetlink::Failure::timed_out);

  const sheetlink::Outcome start =
      serve([&] { return sheet_->command(sheetlink::kCommandStart, "", "Missing", 10000); });
  ASSERT_TRUE(start.answered()) << start.message;
  EXPECT_EQ(start.code, -1);
}

}  // namespace
}  // namespace tavro_test
