// Raw texts and data, the data a PLC sends by itself, the board-only
// requests on a COM port and the requests that answer nothing, in-process
// on a fake line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager_fixture.h"
#include "plclink/transport.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using namespace std::string_literals;

std::string stored(int task, std::size_t length) {
  std::string area(length, '\0');
  QorInterGetData(task, static_cast<std::int32_t>(length), area.data());
  return area;
}

RequestRecord raw_request(int task, std::string_view data, std::uint16_t flags) {
  RequestRecord request = text_request(task, "");
  std::memcpy(request.data, data.data(), data.size());
  request.data_length = static_cast<std::int16_t>(data.size());
  request.flags = flags;
  return request;
}

TEST_F(PortTest, RawRequestsWriteAndStoreAsTheirKindSays) {
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::string data;
    std::uint16_t flags;
    std::string reply;            // what the PLC answers
    std::vector<std::string> sent;
    std::string stored;           // the start of the task's reply area
  };
  const Case cases[] = {
      {"101: framed, stored without start character and station", REQ_RAW_P3, "%01#RCSR0000", 0,
       "%01$RC1**\r", {"%01#RCSR000017\r"}, "$RC1**\r"},
      {"100: framed, stored whole", REQ_RAW, "%01#RCSR0000", 0, "%01$RC1**\r",
       {"%01#RCSR000017\r"}, "%01$RC1**\r"},
      {"120: as 100", REQ_IMAGE, "%01#RCSR0000", 0, "%01$RC1**\r", {"%01#RCSR000017\r"},
       "%01$RC1**\r"},
      {"100 as is: no check code either way", REQ_RAW, "%01#RCSR0000", kRequestRawStationMinus1,
       "%01$RC1ZZ\r", {"%01#RCSR0000"}, "%01$RC1ZZ\r"},
      {"100 read only: nothing written, read to CR", REQ_RAW, "%01#RCSR0000",
       kRequestReceiveOnly | kRequestRawStationMinus1, "", {}, "ABC\r"},
      {"100 without a reply", REQ_RAW, "%01#WCSR00001", kRequestNoReply, "", {"%01#WCSR0000123\r"},
       ""},
      {"110: bytes as they are, the answer a counted binary block", REQ_RAW_DATA,
       "\x01\x00\x02"s, 0, "zz~\x01\x00\x02" "ABC"s, {"\x01\x00\x02"s},
       "\x07\x00~\x01\x00\x02" "ABC"s},
      {"50: check code over every character, the answer ESC-protected", REQ_ROUTED_RAW,
       "%01#RC&", 0, "%01$RC\x1b\r1**\r", {"%01#RC&30\r"}, "%01$RC\x1b\r1**\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each on a quiet port: what one row leaves owed is not the next's.
    new_port();
    ASSERT_EQ(open(1), 0);
    QorInterSetData(1, 16, std::string(16, '\0').data());
    if ((c.flags & kRequestReceiveOnly) != 0) {
      line_->pending = "ABC\r";
    } else if (!c.reply.empty()) {
      line_->replies.push_back(c.reply);
    }
    EXPECT_EQ(request(c.kind, raw_request(1, c.data, c.flags)), 0);
    EXPECT_EQ(line_->sent, c.sent);
    EXPECT_EQ(stored(1, c.stored.size() + 1), c.stored + '\0');
  }
}

// A raw frame whose answer never came is still owed: the next raw frame
// of its command to the station settles the station first, rather than
// having its own answer passed over as the earlier frame's, request after
// request.
TEST_F(PortTest, ARawFrameAfterOneLeftUnansweredGetsItsOwnAnswer) {
  ASSERT_EQ(open(1), 0);
  bool answering = false;
  line_->answer = [&answering](const std::string& frame) {
    if (!answering) return std::string();
    return frame.find("#RT") != std::string::npos ? std::string("%01$RT**\r")
                                                   : std::string("%01$RC\x1b\r1**\r");
  };
  EXPECT_EQ(request(REQ_ROUTED_RAW, raw_request(1, "%01#RC&", 0)), kErrNoReply);
  answering = true;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    line_->sent.clear();
    ASSERT_EQ(request(REQ_ROUTED_RAW, raw_request(1, "%01#RC&", 0)), 0);
    EXPECT_EQ(stored(1, 13), "%01$RC\x1b\r1**\r"s + '\0');
    // Settled once; after that the station owes nothing.
    EXPECT_EQ(line_->sent.size(), i == 0 ? 2u : 1u);
  }
}

// A raw text for one try takes its reply from any station, as a frame for
// one try does, but not a success answer to another command that nothing
// owed may have.
TEST_F(PortTest, ARawTextForOneTryTakesNoOtherCommandsAnswer) {
  struct Case {
    const char* what;
    std::string replies;
    int expected;
    std::string stored;
  };
  const Case cases[] = {
      {"another station's answer to its command", "%02$RC1**\r", 0, "%02$RC1**\r"},
      {"only another station's answer to another command", "%02$RD0100**\r", kErrNoReply, ""},
      {"another station's answer to another command first", "%02$RD0100**\r%01$RC1**\r", 0,
       "%01$RC1**\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    QorInterSetData(1, 16, std::string(16, '\0').data());
    line_->replies.push_back(c.replies);
    EXPECT_EQ(request(REQ_RAW, raw_request(1, "%01#RCSR0000", kRequestOneTry)), c.expected);
    EXPECT_EQ(stored(1, c.stored.size() + 1), c.stored + '\0');
  }
}

// A raw text written as it stands has its answer's check code untested:
// an answer spoilt on the line is taken as it came, even where the spoilt
// part is its station or its command's echo (its check code does not
// hold, so it is not told apart as another frame's answer).
TEST_F(PortTest, ARawTextWrittenAsItStandsTakesAnAnswerSpoiltOnTheLine) {
  for (const std::string reply : {"%01$RZ1ZZ\r", "%02$RC1ZZ\r", "%01$RC1ZZ\r"}) {
    SCOPED_TRACE(reply);
    new_port();
    ASSERT_EQ(open(1), 0);
    QorInterSetData(1, 16, std::string(16, '\0').data());
    line_->replies.push_back(reply);
    EXPECT_EQ(request(REQ_RAW, raw_request(1, "%01#RCSR000017\r", kRequestRawStationMinus1)), 0);
    EXPECT_EQ(stored(1, reply.size() + 1), reply + '\0');
  }
}

// A raw text written as it stands is a frame from its start character on,
// whatever bytes come before it (the station passes over them): another
// station's answer to another command, its check code holding, is passed
// over as for a text that starts with its frame.
TEST_F(PortTest, ARawTextWrittenAsItStandsIsMatchedFromItsStartCharacter) {
  for (const std::string before : {"", "\n", " "}) {
    SCOPED_TRACE(testing::Message() << "before: \"" << before << "\"");
    new_port();
    ASSERT_EQ(open(1), 0);
    QorInterSetData(1, 16, std::string(16, '\0').data());
    line_->replies.push_back("%02$RD0100**\r%01$RC1**\r");
    EXPECT_EQ(request(REQ_RAW,
                      raw_request(1, before + "%01#RCSR000017\r", kRequestRawStationMinus1)),
              0);
    EXPECT_EQ(stored(1, 11), "%01$RC1**\r"s + '\0');
  }
}

TEST_F(PortTest, RawReplyErrorsReachTheCaller) {
  ASSERT_EQ(open(1), 0);
  line_->replies.push_back("%01$RC1FF\r");
  line_->replies.push_back("%01$RC1FF\r");
  line_->replies.push_back("%01$RC1FF\r");
  line_->replies.push_back("%01$RC1FF\r");
  EXPECT_EQ(request(REQ_RAW, raw_request(1, "%01#RCSR0000", 0)), kErrCheckCode);
  EXPECT_EQ(request(REQ_RAW, raw_request(1, "%01#RCSR0000", kRequestOneTry)), kErrNoReply);
}

TEST_F(PortTest, Kind101NeverReadsPastTheReply) {
  ASSERT_EQ(open(1), 0);
  const std::string longest = "%01$RC" + std::string(2091, 'A') + "**\r";
  ASSERT_EQ(longest.size(), 2100u);
  line_->replies.push_back(longest);
  EXPECT_EQ(request(REQ_RAW_P3, raw_request(1, "%01#RCSR0000", 0)), 0);
  const std::string area = stored(1, 2100);
  EXPECT_EQ(area.substr(0, 2097), longest.substr(3));
  EXPECT_EQ(area.substr(2097), std::string(3, '\0'));
}

TEST_F(PortTest, BoardRequestsOnAComPortSendNothing) {
  ASSERT_EQ(open(1), 0);
  for (std::uint32_t kind : {REQ_RANDOM, REQ_BOARD_CMD, REQ_BOARD_TIMER}) {
    EXPECT_EQ(request(kind, raw_request(1, "0T123", 0)), 0) << kind;
  }
  // The PC-link read hands back the request's part and an empty board part.
  RequestRecord pclink = raw_request(1, "", 0);
  for (std::size_t i = 0; i < 600; ++i) pclink.data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(request(REQ_PCLINK, pclink), 0);
  std::string first(512, '\0');
  std::string second(8192, 'x');
  QorInterGetPcLink(1, 512, first.data(), 8192, second.data());
  EXPECT_EQ(first, std::string(pclink.data, 512));
  EXPECT_EQ(second, std::string(8192, '\0'));
  EXPECT_TRUE(line_->sent.empty());
}

// A request that ends with 0 having sent nothing (a kind its line does not
// serve, a port that sends nothing, only a re-open asked for) has no
// answer: its caller, who reads the reply area after a 0, must not find
// the answer of the request before there.
TEST_F(PortTest, RequestsThatSendNothingLeaveNoEarlierAnswer) {
  lines_.add(kPortUsb, [state = line_] { return std::make_unique<FakeLine>(state); });
  constexpr std::uint16_t kReopenOnly = kRequestNoRouting | kRequestFlag4;
  struct Case {
    const char* what;
    int port_kind;
    std::uint32_t kind;
    std::string data;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"random access on a COM port", kPortSerial, REQ_RANDOM, "0T123", 0},
      {"a board command on a COM port", kPortSerial, REQ_BOARD_CMD, "A12\x01\x00"s, 0},
      {"a text frame, only re-opened", kPortSerial, REQ_TEXT, "%01#RCSR0000", kReopenOnly},
      {"a raw text, only re-opened", kPortSerial, REQ_RAW, "%01#RCSR0000", kReopenOnly},
      {"a raw frame, only re-opened", kPortSerial, REQ_ROUTED_RAW, "%01#RCSR0000", kReopenOnly},
      {"a PHS text, only re-opened", kPortSerial, REQ_PHS, "ST_I0", kReopenOnly},
      {"a PHS text on USB", kPortUsb, REQ_PHS, "ST_I0", 0},
      {"PHS bytes on USB", kPortUsb, REQ_PHS + 2, "\x01\x02"s, 0},
      {"a text frame on port kind 4", kPortUnused, REQ_TEXT, "%01#RCSR0000", 0},
      {"a raw frame on port kind 4", kPortUnused, REQ_ROUTED_RAW, "%01#RCSR0000", 0},
      {"received data on port kind 4", kPortUnused, REQ_RECDATA, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1, c.port_kind), 0);
    // The answer of the request before.
    QorInterSetData(1, 10, "$RD330016");
    EXPECT_EQ(request(c.kind, raw_request(1, c.data, c.flags)), 0);
    EXPECT_TRUE(line_->sent.empty());
    EXPECT_EQ(stored(1, 16), std::string(16, '\0'));
  }
}

// Received data on a port that could not be opened again: the read opens
// it, as any request does, rather than answering 0 without reading.
TEST_F(PortTest, ReceivedDataOpensAPortThatDidNotOpenAgain) {
  ASSERT_EQ(open(1), 0);
  QorInterSetData(1, 10, "$RD330016");
  RequestRecord reopen = raw_request(1, "", kRequestNoRouting | kRequestFlag4);
  line_->open_result = kErrPortKind;
  ASSERT_EQ(request(REQ_TEXT, reopen), kErrPortKind);
  EXPECT_EQ(request(REQ_RECDATA, raw_request(1, "", 0)), kErrPortKind);
  line_->open_result = 0;
  line_->pending = "%01$RC1**\r";
  EXPECT_EQ(request(REQ_RECDATA, raw_request(1, "", 0)), 0);
  EXPECT_EQ(stored(1, 11), "%01$RC1**\r"s + '\0');
}

TEST_F(PortTest, ReceivedDataIsReadWithoutWriting) {
  ASSERT_EQ(open(1), 0);
  line_->pending = "%01$RC1**\r";
  EXPECT_EQ(request(REQ_RECDATA, raw_request(1, "", 0)), 0);
  EXPECT_EQ(stored(1, 11), "%01$RC1**\r"s + '\0');

  line_->pending = "%01ABCDEF\r";  // not checked when the request says so
  EXPECT_EQ(request(REQ_RECDATA, raw_request(1, "", kRequestReceivedData)), 0);
  EXPECT_EQ(stored(1, 11), "%01ABCDEF\r"s + '\0');

  EXPECT_EQ(request(REQ_RECDATA, raw_request(1, "", 0)), kErrNoReply);
  EXPECT_TRUE(line_->sent.empty());
}

}  // namespace
