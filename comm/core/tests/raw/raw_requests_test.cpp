// Raw data requests against the stand-in manager: request kinds, flags and
// data, the routing header of each route form, and the answers read back
// within the reply area.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plclink/plclink.h"
#include "plcsim/command_engine.h"
#include "raw/raw_requests.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

class RawRequestTest : public ScriptedManagerTest {};

TEST_F(RawRequestTest, TextRequests) {
  // The second reply answers the P3 request; only its first six characters are checked.
  start({{"100", "", "ANSWER\r", 0}, {"101", "", "%01$ANSWER-OF-118", 0}});
  char out[kRawAnswerBytes];
  ASSERT_EQ(DevSendData(&record_, 3, "HELLO", out), 0);
  EXPECT_STREQ(out, "ANSWER\r");
  // kRawStationUnframed is sent as station 0 with flags 0x23.
  ASSERT_EQ(DevSendData(&record_, kRawStationUnframed, "X", nullptr), 0);
  // No data makes an empty one-try receive request.
  ASSERT_EQ(DevSendData(&record_, kRawStationOneTry, nullptr, out), 0);
  record_.flags = kOpenFlagCopy3 | kOpenFlagCopy12;
  // With the copy flags set and no answer buffer, the empty request carries NoReply, NoRouting and
  // ReceiveOnly.
  ASSERT_EQ(DevSendData(&record_, 4, "", nullptr), 0);
  // Cleared again so the P3 requests below go out without these flags.
  record_.flags = 0;
  char p3[kP3AnswerBytes];
  ASSERT_EQ(P3SendMessage(&record_, 9, "P3", p3, nullptr), 0);
  EXPECT_EQ(std::string(p3, 6), "%01$AN");
  // An empty P3 frame is refused before anything is sent, which is why five frames are counted.
  EXPECT_EQ(P3SendMessage(&record_, 9, "", p3, nullptr), kErrEmptyFrame);

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 5u);
  struct Expect {
    std::uint32_t kind;
    int station;
    unsigned flags;
    std::string text;
  };
  const Expect expected[] = {
      {REQ_RAW, 3, 0, "HELLO"},
      {REQ_RAW, 0, 0x23, "X"},
      {REQ_RAW, 0, kRequestOneTry | kRequestReceiveOnly, ""},
      {REQ_RAW, 4, kRequestNoReply | kRequestNoRouting | kRequestReceiveOnly, ""},
      {REQ_RAW_P3, 9, 0, "P3"},
  };
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].kind, expected[i].kind);
    EXPECT_EQ(sent[i].station, expected[i].station);
    EXPECT_EQ(sent[i].flags, expected[i].flags);
    EXPECT_EQ(sent[i].text, expected[i].text);
  }
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(RawRequestTest, DataWithoutARoute) {
  // The first two bytes of each reply give the answer length, low byte first: 04 00 is 4, so
  // "ABCD" is copied and "EF" is left out.
  start({{"110", "", std::string("\x04\x00" "ABCD" "EF", 8), 0},
         {"110", "", std::string("\xFF\x7F" "AB", 4), 0}});
  // CR and ESC bytes in the data go out unchanged.
  const unsigned char data[10] = {0, 1, 2, 3, 0x0D, 0x1B, 6, 7, 8, 9};
  std::array<unsigned char, kRawAnswerBytes> out{};
  std::int16_t length = 0;
  ASSERT_EQ(DulmoDevSendData(&record_, data, 10, out.data(), &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 4), "ABCD");
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, REQ_RAW_DATA);
  EXPECT_EQ(sent[0].flags, 0x22u);
  EXPECT_EQ(sent[0].text, std::string(reinterpret_cast<const char*>(data), 10));

  // An answer that says it is longer than the reply area: nothing copied.
  out.fill(0xEE);
  length = -1;
  // FF 7F claims 32767 bytes, more than the reply area holds, so neither the buffer nor the length
  // changes.
  EXPECT_EQ(DulmoDevSendData(&record_, data, 10, out.data(), &length), kErrReplyTooLong);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(out[0], 0xEE);
  // A negative data length is refused with kErrBadArgument.
  EXPECT_EQ(DulmoDevSendData(&record_, data, -1, out.data(), &length), kErrBadArgument);
}

TEST_F(RawRequestTest, RoutedData) {
  plcsim::StationStatus status;
  status.extended_level = 1;
  status.ext_kind = 1;
  const std::string esc(1, '\x1B');
  // The status reply answers the status query sent before the first routed request.
  start({{"10", "EX00RT00", stored("$EX00RT00" + plcsim::extended_status_reply_data(status)), 0},
         {"50", "", std::string(27, 'h') + "DATA" + esc + "\r" "MORE" "**\r", 0},
         {"50", "", std::string(39, 'h') + "XY" "**\r", 0},
         {"50", "", std::string(27, 'h') + "NO-END", 0}});
  // Each routed request takes the next sequence number, so the two requests below carry "0042" and
  // "0043".
  manager_block(kManager)->frame_sequence = 41;
  record_.route_kind = kRouteRouted;
  const unsigned char data[] = {'P', 'Q'};
  std::array<unsigned char, kRawAnswerBytes> out{};
  std::int16_t length = 0;
  // The first 27 characters of the answer are skipped; an ESC protects the CR after it, so the
  // answer runs up to the "**" before the unprotected CR.
  ASSERT_EQ(DulmoDevSendData(&record_, data, 2, out.data(), &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(length)),
            "DATA" + esc + "\r" "MORE")
      << "up to the check code before the first CR that no ESC protects";

  // These route fields select a longer header, 39 characters long, matching the 39 characters
  // skipped in the second answer.
  record_.dest_route = 2;
  record_.line_word3 = 7;
  record_.port_number = 3;
  record_.line_word2 = 0x1234;
  ASSERT_EQ(DulmoDevSendData(&record_, data, 2, out.data(), &length), 0);
  EXPECT_EQ(length, 2);

  // Without a CR the answer has no end, so the call returns kErrBadReply.
  EXPECT_EQ(DulmoDevSendData(&record_, data, 2, out.data(), &length), kErrBadReply)
      << "an answer without its CR";

  const auto sent = frames();
  std::vector<std::string> routed;
  for (const auto& r : sent) {
    if (r.kind == REQ_ROUTED_RAW) routed.push_back(r.text);
  }
  ASSERT_EQ(routed.size(), 3u);
  // "<F2" (3), the 20 route characters, "#", ESC, "C" and "Y" make 27 characters, the same length
  // as the prefix skipped in the first answer.
  EXPECT_EQ(routed[0], "<F2" "08EE800048EE80000042#" + esc + "CY" "PQ");
  EXPECT_EQ(routed[0][26], 'Y') << "the 27th character ends CY";
  // 3 + 14 + 2 + 2 + 4 + 6 + 4 characters, then "#", ESC, "C" and "Y", make 39.
  EXPECT_EQ(routed[1], "<F2" "18078000010102" "58" "03" "1234" "000101" "0043#" + esc + "CY" "PQ");
  EXPECT_EQ(sent.front().text, "%EE#EX00RT00") << "the status of the station on the line first";
}

TEST(RawAnswers, ReadWithinTheReply) {
  const std::vector<std::uint8_t> reply = {3, 0, 'a', 'b', 'c', 'd'};
  // The length 3 fits the four bytes that follow, so three are returned.
  EXPECT_EQ(unrouted_answer(reply)->size(), 3u);
  const std::vector<std::uint8_t> too_long = {5, 0, 'a', 'b', 'c', 'd'};
  // A length of 5 with only four bytes after it gives no answer.
  EXPECT_FALSE(unrouted_answer(too_long));
  const std::vector<std::uint8_t> routed = {'h', 'h', 'x', '*', '*', '\r'};
  // After the 2-character header, "x" comes before "**\r", so the answer is one byte.
  EXPECT_EQ(routed_answer(routed, 2)->size(), 1u);
  const std::vector<std::uint8_t> early_cr = {'h', 'h', '*', '\r'};
  // After the header, "*\r" has no room for the whole "**" before the CR.
  EXPECT_FALSE(routed_answer(early_cr, 2)) << "a CR inside the check code";
}

}  // namespace
