// The basic commands against the stand-in manager: the frame and request
// kind each call sends, what its reply makes of the result, the
// pass-through of a caller's frame, and the requests of other kinds
// (received data, board timer, PC link).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "numbered/basic_commands.h"
#include "plclink/plclink.h"

namespace {

using namespace plclink;
using plclink_test::FrameCase;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;
using testsupport::ScriptRule;

// Gives the basic-command tests their own name over the scripted manager fixture, whose record_,
// start, frames and run_frame_cases they use.
class BasicCommandTest : public ScriptedManagerTest {};

// WCS sends its address as four hex digits for R and Y, but as four decimal digits for T and C, so
// 1234 stays "1234". Any non-zero bit value, such as 7, goes out as "1".
TEST_F(BasicCommandTest, EachCallSendsItsFrameAndReadsItsReply) {
  // Copies the caller's record and gives it a route kind, route and unit; PT on it sends the unit
  // 12 where "EE" would stand for station 0.
  auto routed = [](OpenRecord open) {
    open.route_kind = 0x8001;
    open.routing_route = 2;
    open.routing_unit = 12;
    return open;
  };
  // Station 0 goes out as "EE" and 255 as "FF". An error reply "!41" becomes -41 and "!A1" becomes
  // -0xA1, that is -161, while a reply starting "?" is kErrBadReply. TC sends only the low byte,
  // so 0x345 gives "45".
  run_frame_cases({
      {"WCS word and bit", [](OpenRecord& o) { return QorWCS(&o, 1, kDeviceR, 0x23, 1); },
       "%01#WCSR0023" "1", REQ_TEXT, stored("$WC"), 0},
      {"WCS decimal T on EE", [](OpenRecord& o) { return QorWCS(&o, 0, kDeviceT, 5, 0); },
       "%EE#WCST0005" "0", REQ_TEXT, stored("$WC"), 0},
      {"WCS decimal C", [](OpenRecord& o) { return QorWCS(&o, 2, kDeviceC, 1234, 7); },
       "%02#WCSC1234" "1", REQ_TEXT, stored("!41"), -41},
      {"WCS bad reply", [](OpenRecord& o) { return QorWCS(&o, 3, kDeviceY, 0x1F, 1); },
       "%03#WCSY001F" "1", REQ_TEXT, stored("?"), kErrBadReply},
      // Every station takes it and none answers: the send's result, no read.
      {"WCS every station", [](OpenRecord& o) { return QorWCS(&o, 255, kDeviceL, 0x10, 1); },
       "%FF#WCSL0010" "1", REQ_TEXT, stored("!41"), 0},
      {"RM run", [](OpenRecord& o) { return QorRM(&o, 4, 1); }, "%04#RMR", REQ_TEXT,
       stored("$RM"), 0},
      {"RM program", [](OpenRecord& o) { return QorRM(&o, 0, 3); }, "%EE#RMP", REQ_TEXT,
       stored("!A1"), -161},
      {"SS", [](OpenRecord& o) { return QorSS(&o, 5, 12, 0x1AB); }, "%05#SS0012AB", REQ_TEXT,
       stored("$SS"), 0},
      {"TC", [](OpenRecord& o) { return QorTC(&o, 0, 0x345); }, "%EE#TC45", REQ_TEXT,
       stored("$TC"), 0},
      {"TC more parts", [](OpenRecord& o) { return QorTC(&o, 6, 1); }, "%06#TC01", REQ_TEXT,
       "$TC**&\r", kMoreFrames},
      {"PT without a route", [](OpenRecord& o) { return QorPT(&o, 1); }, "%EE#PT0000000001",
       REQ_TEXT, stored("$PT"), 0},
      {"PT routed", [&](OpenRecord& o) {
         OpenRecord r = routed(o);
         return QorPT(&r, 0);
       },
       "%12#PT0080010000", REQ_TEXT, stored("$PT"), 0},
      {"SetRout without a route", [](OpenRecord& o) { return QorExtCmdSetRout(&o, 1); }, "",
       REQ_TEXT, "", 0},
      {"SetRout on", [&](OpenRecord& o) {
         // SetRout uses the routed record on the route request kind: 1 sends its route 2 as
         // "0C02", and 0 sends "0C00". Without a route nothing is sent and the result is 0.
         OpenRecord r = routed(o);
         return QorExtCmdSetRout(&r, 1);
       },
       "%EE#0C02", REQ_ROUTE, stored("$0C"), 0},
      {"SetRout off", [&](OpenRecord& o) {
         OpenRecord r = routed(o);
         return QorExtCmdSetRout(&r, 0);
       },
       "%EE#0C00", REQ_ROUTE, stored("$0C"), 0},
  });
}

// The two check-code characters before the final CR or before "&" are dropped along with the CR,
// and the route flag leaves the text as it is. Frames with no room for a check code are refused,
// and so is a frame that fills the whole buffer with no CR.
TEST(PassThrough, FramesLoseTheirCheckCodeAndCr) {
  struct Case {
    const char* frame;
    bool route;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"%01#RDD000010000237\r", false, true, "%01#RDD0000100002"},
      {"%01#RDD000010000237\r", true, true, "%01#RDD0000100002"},
      // Before "&" the two characters are the check code; the "&" stays.
      {"%01#WDD0000000001345612&\r", false, true, "%01#WDD00000000013456&"},
      {"%EE#0C0239\r", true, true, "%EE#0C02"},
      {"0&\r", false, false, ""},  // no room for a check code before "&"
      {"01&\r", false, false, ""},
      {"\r\r", false, false, ""},
      {"A\r\r", false, false, ""},
  };
  for (const Case& c : cases) {
    char text[sizeof RequestRecord::data];
    // Filling with 'x' first makes STREQ fail unless a terminator is written after the text.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(pass_through_text(c.frame, c.route, text), c.ok) << c.frame;
    if (c.ok) {
      EXPECT_STREQ(text, c.text) << c.frame;
    }
  }
  const std::string too_long(sizeof RequestRecord::data, 'A');
  char text[sizeof RequestRecord::data];
  EXPECT_FALSE(pass_through_text(too_long.c_str(), false, text));
}

TEST_F(BasicCommandTest, PassThroughSendsTheCallersFrameAndClassifiesItsReply) {
  // One scripted answer for each call below, in the same order.
  start({
      {"10", "%01#RT", stored("$RT0512"), 0},
      {"16", "%EE#LC", stored("$LC"), 0},
      {"10", "%02#RT", stored("!41"), 0},
      {"10", "%03#RT", stored("#RT"), 0},
      {"10", "%04#RT", "$RT00**&\r", 0},
      {"10", "%05#RT", "", kErrNoReply},
      {"10", "%06#RT", stored("$RT"), 0},
  });
  char reply[kReplyReadSize];
  struct Case {
    int station;
    std::uint32_t flags;
    std::string frame;
    bool with_reply;
    int result;
    std::string sent;
    std::uint32_t kind;
    std::string reply;
  };
  const Case cases[] = {
      {1, 0, "%01#RT01\r", true, 0, "%01#RT", REQ_TEXT, stored("$RT0512")},
      {2, 0, "%02#RT02\r", true, -41, "%02#RT", REQ_TEXT, stored("!41")},
      // Neither "$" nor "!": a bad reply, never a success.
      {3, 0, "%03#RT03\r", true, kErrBadReply, "%03#RT", REQ_TEXT, stored("#RT")},
      {4, 0, "%04#RT04\r", true, kMoreFrames, "%04#RT", REQ_TEXT, "$RT00**&\r"},
      {5, 0, "%05#RT05\r", true, kErrNoReply, "%05#RT", REQ_TEXT, "untouched"},
      // Without a reply buffer the manager is told that none is wanted.
      {6, 0, "%06#RT06\r", false, 0, "%06#RT", REQ_TEXT, ""},
      // Last: the route stays with the task.
      {0, kSendRecRoute, "%EE#LC0000000000AB\r", true, 0, "%EE#LC0000000000", REQ_ROUTE,
       stored("$LC")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // Resetting the buffer shows whether a call copied anything: after kErrNoReply it still reads
    // "untouched".
    std::snprintf(reply, sizeof reply, "untouched");
    // Station 0 goes through QorSendRec, which takes no station; every other station goes through
    // QorSendRec02.
    const int result = c.station == 0
                           ? QorSendRec(&record_, c.flags, c.frame.c_str(), c.with_reply ? reply : nullptr)
                           : QorSendRec02(&record_, static_cast<std::int16_t>(c.station), c.flags,
                                          c.frame.c_str(), c.with_reply ? reply : nullptr);
    EXPECT_EQ(result, c.result);
    if (c.with_reply) {
      EXPECT_EQ(std::string(reply), c.reply);
    }
    const auto sent = frames().back();
    EXPECT_EQ(sent.text, c.sent);
    EXPECT_EQ(sent.kind, c.kind);
    EXPECT_EQ(sent.station, c.station);
    // kRequestNoReply is set exactly when the caller passed no reply buffer.
    EXPECT_EQ((sent.flags & kRequestNoReply) != 0, !c.with_reply);
  }
  // Frame errors are caught before any send: a null or empty frame gives kErrEmptyFrame, and
  // "%\r", too short for a check code, gives kErrBadArgument. The frame count stays the same.
  const std::size_t sent_so_far = frames().size();
  EXPECT_EQ(QorSendRec(&record_, 0, nullptr, reply), kErrEmptyFrame);
  EXPECT_EQ(QorSendRec(&record_, 0, "", reply), kErrEmptyFrame);
  EXPECT_EQ(QorSendRec(&record_, 0, "%\r", reply), kErrBadArgument);
  EXPECT_EQ(frames().size(), sent_so_far);
  // The task's mutex must be free again after every path above, the failing ones included.
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(BasicCommandTest, RequestsOfOtherKindsCarryTheirDataBothWays) {
  // Marks the first and last relay bytes and the first and fourth register bytes, so the reads
  // show where the relay part ends and the register part begins.
  std::string pc_link(kPcLinkRelayBytes + 4, '\0');
  pc_link[0] = '\x11';
  pc_link[kPcLinkRelayBytes - 1] = '\x12';
  pc_link[kPcLinkRelayBytes] = '\x21';
  pc_link[kPcLinkRelayBytes + 3] = '\x24';
  start({{"27", "", std::string("AB\0\xFF" "C", 5), 0}, {"25", "", pc_link, 0}});

  // Received data: min(n, 2050) bytes of the reply area.
  char received[6000];
  std::memset(received, 'x', sizeof received);
  // Only 4 bytes are copied, the embedded NUL and 0xFF among them; the fifth byte keeps its 'x'.
  EXPECT_EQ(QorRecData(&record_, 4, received), 0);
  EXPECT_EQ(std::string(received, 5), std::string("AB\0\xFF" "x", 5));
  std::memset(received, 'x', sizeof received);
  // A request of 5000 is capped: byte kReplyReadSize - 1 is written as '\0' and the byte after it
  // stays 'x'.
  EXPECT_EQ(QorRecData(&record_, 5000, received), 0);
  EXPECT_EQ(received[kReplyReadSize - 1], '\0');
  EXPECT_EQ(received[kReplyReadSize], 'x') << "2050 bytes at most";

  // The board timer: the record's timer word as the request's two bytes.
  record_.text1[0] = '\x34';
  record_.text1[1] = '\x12';
  EXPECT_EQ(QorTimeSet(&record_), 0);

  std::vector<char> buffer(kPcLinkReadSize, 'x');
  EXPECT_EQ(QorPcLinkRead(&record_, buffer.data()), 0);
  EXPECT_EQ(buffer[0], '\x11');
  EXPECT_EQ(buffer[kPcLinkRelayBytes - 1], '\x12');
  EXPECT_EQ(buffer[kPcLinkRelayBytes], '\x21');
  EXPECT_EQ(buffer[kPcLinkRelayBytes + 3], '\x24');
  EXPECT_EQ(buffer[kPcLinkReadSize - 1], '\0');
  std::vector<char> relays(kPcLinkRelayBytes, 'x');
  std::vector<char> registers(kPcLinkRegisterBytes, 'x');
  // The VB form splits the same reply: the first kPcLinkRelayBytes bytes go to relays and the rest
  // to registers, so reply byte kPcLinkRelayBytes + 3 lands at registers[3].
  EXPECT_EQ(QorPcLinkReadVB(&record_, relays.data(), registers.data()), 0);
  EXPECT_EQ(relays[kPcLinkRelayBytes - 1], '\x12');
  EXPECT_EQ(registers[3], '\x24');

  const auto sent = frames();
  // Two received-data reads, the timer, then two PC link reads, so sent[1] is the second
  // received-data read.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].kind, REQ_RECDATA);
  EXPECT_EQ(sent[0].flags, kRequestReceivedData);
  EXPECT_EQ(sent[0].station, 0);
  EXPECT_EQ(sent[2].kind, REQ_BOARD_TIMER);
  EXPECT_EQ(sent[2].text, "\x34\x12");
  EXPECT_EQ(sent[3].kind, REQ_PCLINK);
  EXPECT_EQ(sent[4].kind, REQ_PCLINK);
}

// When the manager is gone, neither QorRecData nor QorPcLinkReadVB writes its output buffers.
TEST_F(BasicCommandTest, AFailedSendLeavesTheOutputsUntouched) {
  start({{"27", "", "", kErrManagerGone}, {"25", "", "", kErrManagerGone}});
  char received[8] = "keep";
  EXPECT_EQ(QorRecData(&record_, sizeof received, received), kErrManagerGone);
  EXPECT_STREQ(received, "keep");
  char relays[kPcLinkRelayBytes] = "keep";
  std::vector<char> registers(kPcLinkRegisterBytes, 'k');
  EXPECT_EQ(QorPcLinkReadVB(&record_, relays, registers.data()), kErrManagerGone);
  EXPECT_STREQ(relays, "keep");
  EXPECT_EQ(registers[0], 'k');
}

// Each call fails its own check before sending: kDeviceIC has no letter for WCS, task number 0
// marks a closed task, and a null record is a bad argument.
TEST_F(BasicCommandTest, NothingIsSentForAClosedTaskOrABadKind) {
  run_frame_cases({
      {"WCS kind without a letter", [](OpenRecord& o) { return QorWCS(&o, 1, kDeviceIC, 1, 1); },
       "", REQ_TEXT, "", kErrBadArgument},
      {"closed task", [](OpenRecord& o) {
         OpenRecord closed = o;
         closed.task_number = 0;
         return QorRM(&closed, 1, 1);
       },
       "", REQ_TEXT, "", kErrTaskNotOpen},
      {"no record", [](OpenRecord&) { return QorTimeSet(nullptr); }, "", REQ_TEXT, "",
       kErrBadArgument},
  });
}

}  // namespace
