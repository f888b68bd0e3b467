// PHS requests: what is written, how each answer rule ends its answer, and
// the check, match and repeat of checked frames, in-process on a fake line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager_fixture.h"
#include "plclink/transport.h"
#include "requests/phs_answer.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using namespace std::string_literals;

// Request kinds counted up from REQ_PHS. kUnchecked joins one try with the raw-station-minus-one
// flag, and rows with it write their data as given, with no check code or CR added ("ATZ" goes out
// as "ATZ").
constexpr std::uint32_t kPhsText = REQ_PHS;
constexpr std::uint32_t kPhsBytes = REQ_PHS + 1;
constexpr std::uint32_t kPhsFramed = REQ_PHS + 2;
constexpr std::uint32_t kPhsAckNak = REQ_PHS + 3;
constexpr std::uint16_t kUnchecked = kRequestOneTry | kRequestRawStationMinus1;

// Starts from an empty text request for task 1 and copies the data into its buffer. answer_length
// is the count the bytes and framed kinds wait for, so "abcdef" with 4 stores "abcd".
RequestRecord phs_request(std::string_view data, std::uint16_t flags, int answer_length = 0) {
  RequestRecord request = text_request(1, "");
  std::memcpy(request.data, data.data(), data.size());
  request.data_length = static_cast<std::int16_t>(data.size());
  request.flags = flags;
  request.answer_length = static_cast<std::int16_t>(answer_length);
  return request;
}

// Reads task 1's reply area; the rows ask for one byte more than the answer, so the NUL after it
// shows that nothing longer was stored.
std::string stored(std::size_t length) {
  std::string area(length, '\0');
  QorInterGetData(1, static_cast<std::int32_t>(length), area.data());
  return area;
}

TEST_F(PortTest, EachPhsAnswerRuleEndsItsAnswer) {
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::string data;
    std::uint16_t flags;
    int answer_length;
    std::string line;  // what the line delivers after the write
    std::string written;
    std::string answer;
  };
  const Case cases[] = {
      {"text: check code and CR added, answer to CR", kPhsText, "%01#RC", 0, 0, "%01$RC**\r",
       "%01#RC16\r", "%01$RC**\r"},
      {"text: the modem's echo is dropped", kPhsText, "%01#RC", 0, 0, "%01#RC16\r%01$RC**\r",
       "%01#RC16\r", "%01$RC**\r"},
      {"text as is: LF and a lone CR dropped", kPhsText, "ATZ", kUnchecked, 0, "\r\nOK\r\n",
       "ATZ", "OK\r"},
      {"bytes: the expected length", kPhsBytes, "\x01\x02"s, kUnchecked, 4, "abcdef", "\x01\x02"s,
       "abcd"},
      {"framed: noise before the first 0xFF", kPhsFramed, "q", kUnchecked, 2,
       "zz\xFF\xFF\x02" "ab1234\xFF\xFF", "q", "\xFF\xFF\x02" "ab1234\xFF\xFF"},
      {"framed: a broken frame starts again", kPhsFramed, "q", kUnchecked, 1,
       "\xFF\x41\xFF\xFF\x02" "a1234\xFF\xFF", "q", "\xFF\xFF\x02" "a1234\xFF\xFF"},
      {"ACK alone", kPhsAckNak, "q", kUnchecked, 0, "\x06", "q", "\x06"},
      {"NAK and one byte", kPhsAckNak, "q", kUnchecked, 0, "\x15\x33", "q", "\x15\x33"},
      {"ENQ alone", kPhsBytes, "q", kUnchecked | kRequestPhsEnq, 0, "\x05", "q", "\x05"},
      {"DLE EOT", kPhsBytes, "q", kUnchecked | kRequestPhsDleEot, 0, "abc\x10\x04", "q",
       "\x10\x04"},
      {"three %% in a row", kPhsBytes, "q", kUnchecked | kRequestPhsPercent, 3, "%%x%%%", "q",
       "%%%"},
  };
  ASSERT_EQ(open(1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One open port serves all rows; clearing sent for each row lets it check that it caused
    // exactly one write, and one reply is queued for it.
    line_->sent.clear();
    line_->replies.push_back(c.line);
    EXPECT_EQ(request(c.kind, phs_request(c.data, c.flags, c.answer_length)), 0);
    ASSERT_EQ(line_->sent.size(), 1u);
    EXPECT_EQ(line_->sent[0], c.written);
    EXPECT_EQ(stored(c.answer.size() + 1), c.answer + '\0');
  }
}

// One reply is handed out per frame written. With no flags a frame goes out up to four times (one
// try and three repeats) while its answer is missing or its check code fails. kRequestOneTry stops
// at one write, and NO CARRIER ends the request after one write with kErrReadFailed.
TEST_F(PortTest, CheckedPhsFramesAreRepeatedAndErrorsReachTheCaller) {
  struct Case {
    const char* what;
    std::uint16_t flags;
    std::vector<std::string> lines;  // one per frame written
    int result;
    std::size_t writes;
  };
  const Case cases[] = {
      {"a wrong check code, three repeats", 0,
       {"%01$RCFF\r", "%01$RCFF\r", "%01$RCFF\r", "%01$RCFF\r"}, kErrCheckCode, 4},
      {"a good answer on the second try", 0, {"%01$RCFF\r", "%01$RC**\r"}, kOk, 2},
      {"no answer", 0, {}, kErrNoReply, 4},
      {"no answer, no repeat", kRequestOneTry, {}, kErrNoReply, 1},
      {"a part of an answer", kRequestOneTry, {"%01$RC"}, kErrReplyCut, 1},
      {"the call is gone", 0, {"NO CARRIER\r"}, kErrReadFailed, 1},
      {"an answer to another frame is passed over", kRequestOneTry, {"!!x**\r"}, kOk, 1},
      {"only written", kRequestNoReply, {}, kOk, 1},
  };
  // Each case on a port of its own: a frame whose answer never came whole
  // is owed on the line, and a like answer later could be its.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_port();
    ASSERT_EQ(open(1), 0);
    line_->sent.clear();
    line_->pending.clear();
    // pending is emptied too, so only the queued lines can answer this row's frame.
    line_->replies.assign(c.lines.begin(), c.lines.end());
    EXPECT_EQ(request(kPhsText, phs_request("%01#RC", c.flags)), c.result);
    EXPECT_EQ(line_->sent.size(), c.writes);
  }
  // Without a match the answer to another frame is taken as it is; with
  // it, it is passed over and the frame's own answer waited for.
  new_port();
  ASSERT_EQ(open(1), 0);
  // One chunk holds another frame's answer and then this frame's own. With flags 0 the first is
  // passed over, so the area holds the 9-character own answer and its NUL, read as 10 bytes.
  line_->replies.assign({"!!x**\r%01$RC**\r"});
  EXPECT_EQ(request(kPhsText, phs_request("%01#RC", 0)), kOk);
  EXPECT_EQ(stored(10), "%01$RC**\r"s + '\0');
}

// A "**" check code passes, as does the correct pair for the frame's text. A pair that differs by
// one digit fails, and so does a text of only the two digits.
TEST(PhsCheckCode, TwoDigitsBeforeTheEnd) {
  EXPECT_EQ(commmanager::test_phs_check_code("%01$RC**\r"), kOk);
  EXPECT_EQ(commmanager::test_phs_check_code("%01#RC16\r"), kOk);
  EXPECT_EQ(commmanager::test_phs_check_code("%01#RC15\r"), kErrCheckCode);
  EXPECT_EQ(commmanager::test_phs_check_code("15"), kErrCheckCode);
}

}  // namespace
