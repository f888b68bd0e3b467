// The stand-in manager process behaves as a manager does towards the core
// library: one process per index, published and withdrawn in the
// GlobalBlock, ended by itself when idle, routing frames sent ahead.
#include <gtest/gtest.h>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "records/shared_blocks.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"

namespace {

using namespace plclink;
using plclink_test::ManagerProcess;
using plclink_test::PlcLinkTest;

TEST_F(PlcLinkTest, SecondManagerForTheSameIndexEndsAndLeavesTheFirst) {
  auto first = ManagerProcess::start(plclink_test::kStandInManager, 81);
  ASSERT_TRUE(first);
  const std::uint32_t window = first->window();
  auto second = platform::Process::start(testsupport::built_program("test_manager"),
                                         {"-81", "-0", "-0"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wait(10000), 1);
  EXPECT_EQ(first->window(), window);
  EXPECT_TRUE(platform::endpoint_alive(window));
  EXPECT_TRUE(first->process().alive());
}

TEST_F(PlcLinkTest, IdleManagerWithdrawsItsWindowAndEnds) {
  OpenRecord record{};
  auto manager = ManagerProcess::start_with_client(
      plclink_test::kStandInManager, 82, plclink_test::idle_end_manager_env(),
      [&] { return plclink_test::open_task(record, 82, 0); });
  ASSERT_TRUE(manager);
  auto unused = ManagerProcess::start(plclink_test::kStandInManager, 84,
                                      plclink_test::idle_end_manager_env());
  ASSERT_TRUE(unused);
  EXPECT_EQ(unused->process().wait(10000), 0) << "a manager started after the open ends";
  EXPECT_TRUE(manager->process().alive()) << "while a manager with a client stays";
  EXPECT_EQ(plclink_test::close_task(record), 0);
  EXPECT_EQ(manager->process().wait(10000), 0);
  EXPECT_EQ(manager_window(82), 0u);
}

TEST_F(PlcLinkTest, ManagerSendsATasksRoutingFrameAheadOfItsFrames) {
  const auto dir = testsupport::make_temp_dir("route");
  const std::string log_path = (dir / "requests.log").string();
  auto manager = ManagerProcess::start(plclink_test::kStandInManager, 83, plclink_test::fast_manager_env(log_path));
  ASSERT_TRUE(manager);
  OpenRecord record{};
  ASSERT_EQ(plclink_test::open_task(record, 83, 0), 0);
  ASSERT_EQ(QorAppSetLCData(&record, "%01#LC0102030405A7\r"), 0);

  RequestRecord first = plclink_test::text_request(record, "%01#RCSR0000");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, first), 0);
  RequestRecord second = plclink_test::text_request(record, "%01#RCSR0001");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, second), 0);
  EXPECT_EQ(plclink_test::close_task(record), 0);

  const auto log = testsupport::read_manager_log(log_path);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].text, "%01#RCSR0000");
  EXPECT_TRUE(log[2].pending_route) << "logged after the request it went ahead of";
  EXPECT_EQ(log[2].text, "%01#LC0102030405");
  EXPECT_EQ(log[3].text, "%01#RCSR0001") << "the route is on the line already";
}

}  // namespace
