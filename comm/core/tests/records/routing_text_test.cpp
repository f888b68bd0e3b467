// Routing texts of tasks and managers, link-command analysis and frame
// sequence numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/frame_sequence.h"
#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "records/routing_text.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

constexpr int kManager = 70;
constexpr int kTask = 5;

// The task's routing text as read back through the exported getter into a zeroed buffer.
std::string task_route() {
  char out[kRoutingTextSize] = {};
  QorInterGetLC(kTask, out);
  return out;
}

// The manager's routing text read straight from its shared block.
std::string manager_route() { return QorMgrGetDataHandle(kManager)->routing_text; }

// Equal texts send nothing. An empty task text with a manager route sends a clearing frame ("0C"
// becomes "%01#0C00", "LC" becomes all zeros) and empties the manager text. A differing task text
// is sent itself and becomes the manager's.
TEST(RoutingText, PendingRouteCases) {
  struct Case {
    const char* task;
    const char* manager;
    bool send;
    const char* frame;
    const char* manager_after;
  };
  const Case cases[] = {
      {"", "", false, "", ""},
      {"%01#LC0102030405", "%01#LC0102030405", false, "", "%01#LC0102030405"},
      {"", "%01#0C1005", true, "%01#0C00", ""},
      {"", "%01#LC0102030405", true, "%01#LC0000000000", ""},
      {"%02#LC0900000001", "", true, "%02#LC0900000001", "%02#LC0900000001"},
      {"%02#LC0900000001", "%01#LC0102030405", true, "%02#LC0900000001", "%02#LC0900000001"},
  };
  for (const auto& c : cases) {
    const PendingRoute route = pending_route(c.task, c.manager);
    EXPECT_EQ(route.send, c.send) << c.task << " / " << c.manager;
    EXPECT_EQ(route.frame, c.frame) << c.task << " / " << c.manager;
    EXPECT_EQ(route.manager_text, c.manager_after) << c.task << " / " << c.manager;
  }
}

TEST_F(PlcLinkTest, CheckLCSendsTheClearingFrameAndForgetsTheManagersRoute) {
  // Clearing the task area after the store leaves only the manager holding a route.
  QorTaskClrLCArea(kTask);
  ASSERT_EQ(QorInterSetLCTask(kTask, kManager, "%01#0C0501"), 0);
  QorTaskClrLCArea(kTask);

  char out[kRoutingTextSize] = {};
  // The first check returns 1 with the clearing frame and empties the manager route; the second
  // finds nothing left.
  EXPECT_EQ(QorInterCheckLC(kTask, kManager, out), 1);
  EXPECT_STREQ(out, "%01#0C00");
  EXPECT_EQ(manager_route(), "");
  EXPECT_EQ(QorInterCheckLC(kTask, kManager, out), 0) << "nothing more to clear";
}

TEST_F(PlcLinkTest, SetLCTaskStoresOrClearsBothTexts) {
  ASSERT_EQ(QorInterSetLCTask(kTask, kManager, "%01#LC0102030405"), 0);
  EXPECT_EQ(task_route(), "%01#LC0102030405");
  EXPECT_EQ(manager_route(), "%01#LC0102030405");
  char out[kRoutingTextSize] = {};
  EXPECT_EQ(QorInterCheckLC(kTask, kManager, out), 0) << "equal texts: nothing to send";

  // Each of the three clearing frames empties both texts instead of being stored.
  for (const char* clearing : {"%01#LC0000000000", "%01#0C00", "%01#0C10"}) {
    ASSERT_EQ(QorInterSetLCTask(kTask, kManager, "%01#LC0102030405"), 0);
    ASSERT_EQ(QorInterSetLCTask(kTask, kManager, clearing), 0);
    EXPECT_EQ(task_route(), "") << clearing;
    EXPECT_EQ(manager_route(), "") << clearing;
  }
}

TEST_F(PlcLinkTest, RoutingTextsLongerThanTheirAreaAreRefused) {
  ASSERT_EQ(QorInterSetLCTask(kTask, kManager, "%01#LC0102030405"), 0);
  const std::string long_frame = "%01#LC" + std::string(200, '7');
  // A refused text leaves both stored texts as they were.
  EXPECT_EQ(QorInterSetLCTask(kTask, kManager, long_frame.c_str()), kErrBadArgument);
  EXPECT_EQ(task_route(), "%01#LC0102030405");
  EXPECT_EQ(manager_route(), "%01#LC0102030405");
  // A text of 119 characters still fits with its NUL.
  const std::string fitting = "%01#LC" + std::string(113, '7');
  EXPECT_EQ(QorInterSetLCTask(kTask, kManager, fitting.c_str()), 0);
  EXPECT_EQ(task_route(), fitting);
}

TEST_F(PlcLinkTest, AppSetLCDataDropsCheckCodeAndCr) {
  OpenRecord record{};
  record.task_number = kTask;
  // The two check characters "A7" and the CR are dropped before storing.
  ASSERT_EQ(QorAppSetLCData(&record, "%01#LC0102030405A7\r"), 0);
  EXPECT_EQ(task_route(), "%01#LC0102030405");
  // Both the empty text and null clear the task's route.
  ASSERT_EQ(QorAppSetLCData(&record, ""), 0);
  EXPECT_EQ(task_route(), "");
  ASSERT_EQ(QorAppSetLCData(&record, "%01#LC0102030405A7\r"), 0);
  ASSERT_EQ(QorAppSetLCData(&record, nullptr), 0);
  EXPECT_EQ(task_route(), "");
  const std::string long_frame = "%01#LC" + std::string(150, '1') + "A7\r";
  EXPECT_EQ(QorAppSetLCData(&record, long_frame.c_str()), kErrBadArgument);
}

// "0C" frames give kind 1 and "LC" frames kind 2, with the numbers these cases expect. Other
// commands give kind 0; with '#' the number keeps its 77, with '$' it is set to 0.
TEST(RoutingText, AnalyseCmdLineClassifiesLinkCommands) {
  struct Case {
    const char* frame;
    int kind;
    int number;  // 77: left as it was
  };
  const Case cases[] = {
      {"%01#0C05", 1, 5},
      {"%01#0C1", 1, 1},
      {"%01#LC0000000003", 2, 4},
      {"%01#LC00000000", 2, 1},
      {"%01#RDD0000000001", 0, 77},
      {"%01$RD", 0, 0},
  };
  for (const auto& c : cases) {
    std::uint8_t kind = 99;
    std::uint8_t number = 77;
    EXPECT_EQ(AnalyseCmdLine(c.frame, &kind, &number), 0);
    EXPECT_EQ(kind, c.kind) << c.frame;
    EXPECT_EQ(number, c.number) << c.frame;
  }
}

// A zeroed block starts at 1; after 9999 comes 1, and any stored value out of range restarts at 1.
// Formatting pads to four digits.
TEST(FrameSequence, RunsFromOneToNineNineNineNineAndWraps) {
  ManagerBlock block{};
  EXPECT_EQ(advance_frame_sequence(block), 1);
  EXPECT_EQ(advance_frame_sequence(block), 2);
  block.frame_sequence = 9998;
  EXPECT_EQ(advance_frame_sequence(block), 9999);
  EXPECT_EQ(advance_frame_sequence(block), 1);
  block.frame_sequence = 12345;  // out of range: starts again
  EXPECT_EQ(advance_frame_sequence(block), 1);
  EXPECT_EQ(format_frame_sequence(7), "0007");
  EXPECT_EQ(format_frame_sequence(9999), "9999");
}

}  // namespace
