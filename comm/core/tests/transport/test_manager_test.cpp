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

// The second process is started directly with index 81 among its arguments. It must exit with 1
// while the first keeps its published window and stays alive.
TEST_F(PlcLinkTest, SecondManagerForTheSameIndexEndsAndLeavesTheFirst) {
  auto first = ManagerProcess::start(plclink_test::kStandInManager, 81);
  ASSERT_TRUE(first);
  // The window is read before the second start, so that any overwrite by the second process would
  // show.
  const std::uint32_t window = first->window();
  auto second = platform::Process::start(testsupport::built_program("test_manager"),
                                         {"-81", "-0", "-0"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wait(10000), 1);
  EXPECT_EQ(first->window(), window);
  EXPECT_TRUE(platform::endpoint_alive(window));
  EXPECT_TRUE(first->process().alive());
}

// Both managers run with the idle-end environment. Index 84 has no client and ends with 0, while
// 82, whose client has opened a task, stays alive. After the close, 82 ends too, and its published
// window reads 0.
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
  // The routing frame is set once for the task and is sent ahead of its later frames.
  ASSERT_EQ(QorAppSetLCData(&record, "%01#LC0102030405A7\r"), 0);

  RequestRecord first = plclink_test::text_request(record, "%01#RCSR0000");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, first), 0);
  RequestRecord second = plclink_test::text_request(record, "%01#RCSR0001");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, second), 0);
  EXPECT_EQ(plclink_test::close_task(record), 0);

  const auto log = testsupport::read_manager_log(log_path);
  // Five entries are logged. The route is marked pending_route and logged after the first request,
  // without the trailing "A7\r" of the frame that was set. The second request gets no route of its
  // own.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].text, "%01#RCSR0000");
  EXPECT_TRUE(log[2].pending_route) << "logged after the request it went ahead of";
  EXPECT_EQ(log[2].text, "%01#LC0102030405");
  EXPECT_EQ(log[3].text, "%01#RCSR0001") << "the route is on the line already";
}

TEST(ManagerScript, FieldsCarryEveryByteBothWays) {
  struct Case {
    std::string bytes;
    std::string field;
  };
  // Printable bytes pass as they are, and \r, \n, \t and the backslash become two-character
  // escapes. Other bytes, such as 0x00, 0x7F and 0xFF, become \x with two uppercase hex digits.
  // unescape_field reverses each case.
  const Case cases[] = {
      {"%01#RT", "%01#RT"},
      {"$RT\r\n\t\\", "$RT\\r\\n\\t\\\\"},
      {std::string("\x00\x01\x7F\x80\xFF", 5), "\\x00\\x01\\x7F\\x80\\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::escape_field(c.bytes), c.field);
    EXPECT_EQ(testsupport::unescape_field(c.field), c.bytes);
  }
  // A backslash and "x" without two digits stay as they are.
  EXPECT_EQ(testsupport::unescape_field("\\xG1\\x4"), "xG1x4");
}

TEST_F(PlcLinkTest, BinaryRequestsAreScriptedAndLoggedByteForByte) {
  const auto dir = testsupport::make_temp_dir("binary");
  const std::string log_path = (dir / "requests.log").string();
  const std::string script_path = (dir / "replies.script").string();
  // The first relay byte is NUL, so a leading zero in a scripted reply must survive.
  std::string relays(kPcLinkRelayBytes, '\x11');
  relays[0] = '\0';
  // The scripted replies contain NUL and 0xFF bytes, so any cut at a NUL or a sign change would
  // show.
  testsupport::write_script(script_path,
                            {{"27", "", std::string("\x02\x00\xFF" "AB", 5), 0},
                             {"25", "", relays + std::string("\x22\x00\x33", 3), 0}});
  auto manager = ManagerProcess::start(plclink_test::kStandInManager, 84,
                                       plclink_test::fast_manager_env(log_path, script_path));
  ASSERT_TRUE(manager);
  OpenRecord record{};
  ASSERT_EQ(plclink_test::open_task(record, 84, 0), 0);

  // The data length names the bytes that count: NULs among them too.
  RequestRecord timer = plclink_test::text_request(record, "", 0);
  timer.data[0] = '\x34';
  timer.data[1] = '\0';
  // A data length of 2 makes the trailing NUL count, and it is logged as a two-byte text.
  timer.data_length = 2;
  EXPECT_EQ(plclink_test::send(record, REQ_BOARD_TIMER, timer), 0);

  RequestRecord received = plclink_test::text_request(record, "", 0);
  EXPECT_EQ(plclink_test::send(record, REQ_RECDATA, received), 0);
  char reply[8] = {};
  // The 8-byte buffer is filled completely. The first six bytes are the five scripted ones
  // followed by a zero.
  ASSERT_EQ(QorInterGetData(record.task_number, sizeof reply, reply), 8);
  EXPECT_EQ(std::string(reply, 6), std::string("\x02\x00\xFF" "AB\0", 6));

  RequestRecord pc_link = plclink_test::text_request(record, "", 0);
  EXPECT_EQ(plclink_test::send(record, REQ_PCLINK, pc_link), 0);
  // Both buffers are pre-filled with 0x7F, so a byte left unwritten would not pass as zero.
  std::string got_relays(kPcLinkRelayBytes, '\x7F');
  std::string got_registers(kPcLinkRegisterBytes, '\x7F');
  ASSERT_EQ(QorInterGetPcLink(record.task_number, static_cast<std::int32_t>(kPcLinkRelayBytes),
                              got_relays.data(), static_cast<std::int32_t>(kPcLinkRegisterBytes),
                              got_registers.data()),
            0);
  EXPECT_EQ(got_relays, relays);
  EXPECT_EQ(got_registers.substr(0, 4), std::string("\x22\x00\x33\x00", 4));
  // The script gave three register bytes, and every byte from index 3 on is zero.
  EXPECT_EQ(got_registers.find_first_not_of('\0', 3), std::string::npos) << "zeros after the script's bytes";
  EXPECT_EQ(plclink_test::close_task(record), 0);

  const auto log = testsupport::read_manager_log(log_path);
  ASSERT_EQ(log.size(), 5u);
  // The three requests are logged in the order sent, at positions 1 to 3.
  EXPECT_EQ(log[1].kind, REQ_BOARD_TIMER);
  EXPECT_EQ(log[1].text, std::string("\x34\x00", 2));
  EXPECT_EQ(log[2].kind, REQ_RECDATA);
  EXPECT_EQ(log[3].kind, REQ_PCLINK);
}

}  // namespace
