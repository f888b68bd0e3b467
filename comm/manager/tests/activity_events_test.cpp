// The two events that keep the client check and the requests apart, as
// another holder of them sees them.
#include "activity_events.h"

#include <gtest/gtest.h>

#include "platform/sync.h"
#include "plclink/object_names.h"

namespace {

using commmanager::ActivityEvents;
using platform::WaitResult;

constexpr int kManager = 69;

platform::NamedEvent open_event(std::string_view prefix, bool set) {
  auto event = platform::NamedEvent::open_or_create(plclink::numbered_name(prefix, kManager),
                                                    /*manual_reset=*/true, set);
  EXPECT_TRUE(event);
  return std::move(event.value());
}

TEST(ActivityEvents, ShowRequestsAndScansAndHoldNothingUpThatWasLeftBehind) {
  // Left unset by a manager of the index that died in the middle of things.
  platform::NamedEvent busy = open_event(plclink::kManagerBusyPrefix, false);
  platform::NamedEvent scan = open_event(plclink::kManagerTimerPrefix, false);
  busy.reset();
  scan.reset();

  ActivityEvents events(kManager);
  EXPECT_EQ(busy.wait(0), WaitResult::signalled);
  EXPECT_EQ(scan.wait(0), WaitResult::signalled);

  events.request_begins();
  events.request_begins();  // a request served inside another
  EXPECT_EQ(busy.wait(0), WaitResult::timed_out);
  EXPECT_FALSE(events.scan_begins()) << "it would wait for this thread's own request";
  events.request_ends();
  EXPECT_EQ(busy.wait(0), WaitResult::timed_out);
  events.request_ends();
  EXPECT_EQ(busy.wait(0), WaitResult::signalled);

  ASSERT_TRUE(events.scan_begins());
  EXPECT_EQ(scan.wait(0), WaitResult::timed_out);
  events.scan_ends();
  EXPECT_EQ(scan.wait(0), WaitResult::signalled);
}

}  // namespace
