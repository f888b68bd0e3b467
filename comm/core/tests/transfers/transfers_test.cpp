// The transfers against the stand-in manager, for what the simulator does
// not give: the PLC's "!" in the middle of an exchange, parts cut short,
// replies with more data than asked for; the frames of the argument checks
// and the station forms; and the pure pieces (frame planning, decoders).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/status_reads.h"
#include "plclink/plclink.h"
#include "transfers/continued_write.h"
#include "transfers/transfer_replies.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::FrameCase;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using testsupport::ScriptRule;

// A reply part with more to come, as the manager stores it.
std::string more(const std::string& text) { return text + "**&\r"; }

// This is REQ_TEXT written as a decimal string, the request kind that each scripted rule and each
// frame case names.
const std::string kText = std::to_string(REQ_TEXT);

TEST(FramePlan, FillsFramesUpTo118Characters) {
  struct Row {
    std::size_t prefix, remaining, width;
    FrameTail tail;
    std::size_t values;
    bool more;
  };
  // The row fields are the prefix length already in the frame, the values left to send, the
  // characters per value (4 for a word, 2 for a byte) and the tail rule, followed by the expected
  // value count and the more flag. The byte row fills 19 + 47 × 2 = 113 characters. The
  // always_more rows fill 24 + 22 × 4 = 112 characters. A prefix of 120 already passes 118, so no
  // value fits and more stays true.
  const Row rows[] = {
      // "%01#38" and a 13-character head, 40 words: 23 of them (111
      // characters before the "&"), then the station text and 17.
      {19, 40, 4, FrameTail::planned, 23, true},
      {3, 17, 4, FrameTail::planned, 17, false},
      // 24 words fit behind the head with the last frame's tail (115).
      {19, 24, 4, FrameTail::planned, 24, false},
      {19, 25, 4, FrameTail::planned, 23, true},
      {19, 20, 4, FrameTail::planned, 20, false},
      // 60 bytes: 47 in the first frame.
      {19, 60, 2, FrameTail::planned, 47, true},
      // "#CG09": room for the "&" in every frame.
      {24, 40, 4, FrameTail::always_more, 22, true},
      {24, 22, 4, FrameTail::always_more, 22, false},
      {3, 0, 4, FrameTail::planned, 0, false},
      {120, 5, 4, FrameTail::planned, 0, true},  // no room at all
  };
  for (const Row& r : rows) {
    // plan_frame is a pure function. The failure message prints the prefix and the remaining count
    // to identify the row.
    const FramePlan plan = plan_frame(r.prefix, r.remaining, r.width, r.tail);
    EXPECT_EQ(plan.values, r.values) << r.prefix << " " << r.remaining;
    EXPECT_EQ(plan.more, r.more) << r.prefix << " " << r.remaining;
  }
}

TEST(TransferReplies, TakeOnlyWholeHexValuesAndNothingPastTheBuffer) {
  struct Row {
    std::string data;
    std::size_t room;
    int result;
    std::size_t filled;
  };
  // Rows, in order: 3 bytes fit exactly; with room for 2, the third byte gives kErrReplyTooLong
  // after 2 are filled; "01G2" stops at the non-hex digit with 1 filled; the odd-length "010" is
  // refused with nothing filled; empty data is kOk.
  const Row rows[] = {
      {"0102A0", 3, kOk, 3},
      {"0102A0", 2, kErrReplyTooLong, 2},
      {"01G2", 4, kErrBadReply, 1},
      {"010", 4, kErrBadReply, 0},
      {"", 4, kOk, 0},
  };
  for (const Row& r : rows) {
    // The buffer has one byte beyond room, set to 0xEE, and it must never be written.
    std::vector<std::uint8_t> out(r.room + 1, 0xEE);
    std::size_t filled = 0;
    EXPECT_EQ(take_bytes(r.data, std::span(out.data(), r.room), filled), r.result) << r.data;
    EXPECT_EQ(filled, r.filled) << r.data;
    EXPECT_EQ(out[r.room], 0xEE) << r.data;
  }
  std::uint16_t words[2] = {};
  std::size_t filled = 0;
  // take_words reads each word low byte first, so "3412" becomes 0x1234 and "CDAB" becomes 0xABCD.
  EXPECT_EQ(take_words("3412CDAB", words, filled), kOk);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0xABCD);
  // On a part that begins with "$RR", the data starts at offset 3. On a part of bare data, it
  // starts at 0.
  EXPECT_EQ(part_data_offset("$RR0100", 2), 3u);
  EXPECT_EQ(part_data_offset("0100", 2), 0u);
  // With two words after "$3D00", decode_3d00 gives an empty result. With three words, the third
  // decodes from "0300" to 3.
  EXPECT_FALSE(decode_3d00(stored("$3D00" "01000200")));
  EXPECT_EQ(decode_3d00(stored("$3D00" "010002000300"))->at(2), 3);
}

class TransferTest : public ScriptedManagerTest {};

TEST_F(TransferTest, FramesOfSingleExchangesAndArgumentChecks) {
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  std::int16_t words[4] = {};
  std::int32_t count = 0;
  std::uint8_t buffer[4] = {};
  FirstRegistrationList first{};
  SecondRegistrationList second{};
  // Each case gives a name, the call, the frame text it must send ("" where the arguments are
  // refused before any frame is sent), the request kind, the stored reply and the expected result.
  // Station 0 and station 120 both go out as "%EE", while 170 and 255 go out as "%AA" and "%FF".
  run_frame_cases({
      {"10 reversed", [&](OpenRecord& o) { return Qor10(&o, 1, 5, 4, &count, buffer); }, "", REQ_TEXT, "",
       kErrReversedRange},
      {"10 beyond five digits", [&](OpenRecord& o) { return Qor10(&o, 1, 0, 0x100000, &count, buffer); },
       "", REQ_TEXT, "", kErrBadArgument},
      {"11 negative count", [&](OpenRecord& o) { return Qor11(&o, 1, 0, -1, bytes); }, "", REQ_TEXT, "",
       kErrReversedRange},
      {"11 nothing to write", [&](OpenRecord& o) { return Qor11(&o, 1, 0, 0, bytes); }, "", REQ_TEXT, "",
       kOk},
      {"13 one frame", [&](OpenRecord& o) { return Qor13(&o, 0, 0x10, 4, bytes); },
       "%EE#1300100013" "01020304", REQ_TEXT, stored("$13"), kOk},
      {"13 negative count", [&](OpenRecord& o) { return Qor13(&o, 1, 0, -2, bytes); }, "", REQ_TEXT, "",
       kErrReversedRange},
      {"13 last reply not $", [&](OpenRecord& o) { return Qor13(&o, 2, 0, 1, bytes); },
       "%02#1300000000" "01", REQ_TEXT, stored("?"), kErrBadReply},
      {"RR no count", [&](OpenRecord& o) { return QorRR(&o, 1, 0, 0, words); }, "", REQ_TEXT, "",
       kErrReversedRange},
      {"RR past 999", [&](OpenRecord& o) { return QorRR(&o, 1, 998, 4, words); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"WR one frame", [&](OpenRecord& o) { return QorWR(&o, 3, 7, 1, words); }, "%03#WR0007007" "0000",
       REQ_TEXT, stored("$WR"), kOk},
      {"RP plain", [&](OpenRecord& o) { return QorRP_GR(&o, 1, 0, 5, 6, &count, words); },
       "%01#RP0000500006", REQ_TEXT, stored("$RP" "34120100"), kOk},
      {"RP routed", [&](OpenRecord& o) { return QorRP_GR(&o, 0, 5, 0, 1, &count, words); },
       "%EE#EX00RP050000000001", REQ_TEXT, stored("$EX00RP05" "3412" "0100"), kOk},
      {"RP garbled reply", [&](OpenRecord& o) { return QorRP_GR(&o, 2, 0, 0, 1, &count, words); },
       "%02#RP0000000001", REQ_TEXT, stored("?"), kErrBadReply},
      {"RP hexadecimal error", [&](OpenRecord& o) { return QorRP_GR(&o, 3, 0, 0, 1, &count, words); },
       "%03#RP0000000001", REQ_TEXT, stored("!A3"), -163},
      {"3D00 unit", [&](OpenRecord& o) { return Qor3D00(&o, 170, &words[0], &words[1], &words[2]); },
       "%AA#3D00", REQ_TEXT, stored("$3D00" "0100" "0200" "0300"), kOk},
      {"3D00 every station", [&](OpenRecord& o) { return Qor3D00(&o, 255, nullptr, nullptr, nullptr); },
       "%FF#3D00", REQ_TEXT, stored("$3D00" "0100" "0200" "0300"), kErrBadReply},
      {"3D00 other station", [&](OpenRecord& o) { return Qor3D00(&o, 120, nullptr, nullptr, nullptr); },
       "%EE#3D00", REQ_TEXT, stored("$3D00" "0100"), kErrBadReply},
      {"28 first list too long",
       [&](OpenRecord& o) {
         // A first list with a count of 17 is refused with kErrFirstListTooLong before any frame
         // is sent.
         first.count = 17;
         return Qor28(&o, 1, 0, 0, 0, &first, &second);
       },
       "", REQ_TEXT, "", kErrFirstListTooLong},
      {"28 second list too long",
       [&](OpenRecord& o) {
         // The lambdas share first and second and run in order, so first.count is reset here, or
         // the earlier 17 would trigger the first-list error again. A second list of 4 is refused.
         first.count = 0;
         second.count = 4;
         return Qor28(&o, 1, 0, 0, 0, &first, &second);
       },
       "", REQ_TEXT, "", kErrSecondListTooLong},
      {"28 other kinds in one frame",
       [&](OpenRecord& o) {
         // Two second-list entries of different device kinds go out in one frame, as "D00005" for
         // DT and "F00006" for FL.
         second.count = 2;
         second.entries[0] = {kDeviceDT, 5, 0, 2};
         second.entries[1] = {kDeviceFL, 6, 0, 0};
         return Qor28(&o, 4, 9, 9999, 999, &first, &second);
       },
       "%04#28" "9" "9999" "999" "00" "2" "D00005" "F00006", REQ_TEXT, stored("$28"), kOk},
  });
  // Only "3D00 unit" passes output pointers and gets kOk, so its reply "0100" "0200" "0300" fills
  // words with 1, 2 and 3.
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[2], 3);
}

TEST_F(TransferTest, APlcErrorInTheMiddleEndsTheExchange) {
  // Rules match on frame text. A more() reply makes the transfer send "%01&" for the next part,
  // and that part answers "!A3".
  start({{kText, "#10", more("$10" "0102"), 0},
         {kText, "%01&", stored("!A3"), 0},
         {kText, "#WR0", more(""), 0},
         {kText, "%02", stored("!A3"), 0}});
  std::uint8_t buffer[6] = {0, 0, 0, 0, 0xEE, 0xEE};
  std::int32_t count = -1;
  // A3 read as hexadecimal is 163, and the result is its negative.
  EXPECT_EQ(Qor10(&record_, 1, 0, 3, &count, buffer), -163) << "a hexadecimal code, read as such";
  // count reports the two bytes of the first part, "0102", even though the call fails.
  EXPECT_EQ(count, 2) << "the bytes taken before it";
  EXPECT_EQ(buffer[1], 2);

  const std::vector<std::int16_t> words(30, 0x1111);
  // 30 words do not fit in one frame. The continuation frame that starts with "%02" is answered
  // with "!A3".
  EXPECT_EQ(QorWR(&record_, 2, 0, 30, words.data()), -163);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "%01&");
  EXPECT_EQ(texts[3].substr(0, 3), "%02") << "nothing is sent after the refused frame";
  EXPECT_EQ(frames()[3].flags, kRequestOneTry) << "a data frame is never sent twice";
  // After the error, both the task mutex and the transaction lock are released.
  EXPECT_TRUE(plclink_test::task_mutex_free(record_.task_number));
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, record_.manager_index));
}

TEST_F(TransferTest, PartsCutShortAreBadReplies) {
  // The first RR reply carries a word and a half. The 3D01 reply carries only "123". The RR for
  // registers 1 to 3 gets one word.
  start({{kText, "#RR0", stored("$RR" "0100" "02"), 0},
         {kText, "#3D01", stored("$3D01" "123"), 0},
         {kText, "#RR0001", stored("$RR" "0100"), 0}});
  std::int16_t words[4] = {};
  EXPECT_EQ(QorRR(&record_, 1, 0, 2, words), kErrBadReply) << "half a word";
  std::int32_t number = -1;
  std::int32_t count = 4;
  EXPECT_EQ(Qor3D02(&record_, 1, 7, &number, &count, words), kErrBadReply)
      << "a number cut short (a kind other than 2 goes as 1)";
  // A cut-short reply leaves the caller's number and count untouched.
  EXPECT_EQ(number, -1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(QorRR(&record_, 1, 1, 3, words), kErrBadReply) << "one register of three";
}

TEST_F(TransferTest, RepliesWithMoreThanAskedForAreRefusedAndEnded) {
  // Each rule gives more data than the matching call asks for. Qor10 over 0 to 1 expects 2 bytes
  // and gets 3, and RR over 0 to 1 gets 3 words.
  start({{kText, "#10", stored("$10" "010203"), 0},
         {kText, "#RR0", more("$RR" "010002000300"), 0},
         {kText, "#3D02", more("$3D02" "00042" "01000200" "0300"), 0},
         {kText, "#RCC", stored("$RC" "0000"), 0}});
  std::uint8_t buffer[3] = {0, 0, 0xEE};
  std::int32_t count = -1;
  EXPECT_EQ(Qor10(&record_, 1, 0, 1, &count, buffer), kErrReplyTooLong);
  // count still reports the 2 bytes that fit.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[2], 0xEE) << "nothing past the range";

  std::int16_t words[4] = {0, 0, 0x7777, 0x7777};
  EXPECT_EQ(QorRR(&record_, 1, 0, 2, words), kErrReplyTooLong);
  EXPECT_EQ(words[2], 0x7777);
  std::int32_t number = 0;
  count = 2;
  // room is an in-out count of words. Given 2 and sent 3 words, the call fails and leaves count at
  // the room given.
  EXPECT_EQ(Qor3D02(&record_, 1, 2, &number, &count, words), kErrReplyTooLong);
  EXPECT_EQ(words[2], 0x7777);
  EXPECT_EQ(count, 2) << "the room given";
  // The two answers that announced more parts were ended with a command
  // of the task's own.
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#100000000001", "%01#RR0000001",
                                                     "%01#RCCR00000000", "%01#3D02",
                                                     "%01#RCCR00000000"}));
}

// A late answer to another frame reaching a read: only the answer that
// repeats the frame's command, with every value asked for, is taken.
TEST_F(TransferTest, ReadsTakeOnlyTheAnswerToTheirOwnFrame) {
  std::uint8_t bytes[3] = {};
  std::int16_t words[3] = {};
  std::int32_t count = -1;
  std::int32_t number = -1;
  std::int32_t room = 2;
  // Each call gets the stored reply as its answer. A reply naming another command, carrying fewer
  // values than asked for, or routed for another number is kErrBadReply. "!41" comes back as -41.
  run_frame_cases({
      {"10", [&](OpenRecord& o) { return Qor10(&o, 1, 0, 1, &count, bytes); },
       "%01#100000000001", REQ_TEXT, stored("$10" "0102"), kOk},
      {"10 answered by 12", [&](OpenRecord& o) { return Qor10(&o, 2, 0, 1, &count, bytes); },
       "%02#100000000001", REQ_TEXT, stored("$12" "0A0B"), kErrBadReply},
      {"10 answered with one byte", [&](OpenRecord& o) { return Qor10(&o, 3, 0, 1, &count, bytes); },
       "%03#100000000001", REQ_TEXT, stored("$10" "0A"), kErrBadReply},
      {"12 answered by 10", [&](OpenRecord& o) { return Qor12(&o, 4, 0, 1, &count, bytes); },
       "%04#1200000001", REQ_TEXT, stored("$10" "0A0B"), kErrBadReply},
      {"12 refused", [&](OpenRecord& o) { return Qor12(&o, 5, 0, 1, &count, bytes); },
       "%05#1200000001", REQ_TEXT, stored("!41"), -41},
      {"RR answered by RD", [&](OpenRecord& o) { return QorRR(&o, 6, 0, 2, words); },
       "%06#RR0000001", REQ_TEXT, stored("$RD" "0A000B00"), kErrBadReply},
      {"RP answered with one word", [&](OpenRecord& o) { return QorRP_GR(&o, 7, 0, 5, 6, &count, words); },
       "%07#RP0000500006", REQ_TEXT, stored("$RP" "0A00"), kErrBadReply},
      {"RP answered by RD", [&](OpenRecord& o) { return QorRP_GR(&o, 8, 0, 5, 6, &count, words); },
       "%08#RP0000500006", REQ_TEXT, stored("$RD" "0A000B00"), kErrBadReply},
      {"RP routed answered for another route",
       [&](OpenRecord& o) { return QorRP_GR(&o, 9, 5, 0, 1, &count, words); },
       "%09#EX00RP050000000001", REQ_TEXT, stored("$EX00RP06" "0A000B00"), kErrBadReply},
      {"3D00 answered by 3D01",
       [&](OpenRecord& o) { return Qor3D00(&o, 10, &words[0], &words[1], &words[2]); }, "%10#3D00",
       REQ_TEXT, stored("$3D01" "0A00" "0B00" "0C00"), kErrBadReply},
      {"3D02", [&](OpenRecord& o) { return Qor3D02(&o, 11, 2, &number, &room, words); }, "%11#3D02",
       REQ_TEXT, stored("$3D02" "00042" "01000200"), kOk},
      {"3D02 answered for kind 1", [&](OpenRecord& o) {
         // room is an in-out count that the "3D02" case may have changed, so it is set to 2 again
         // before reuse.
         room = 2;
         return Qor3D02(&o, 12, 2, &number, &room, words);
       },
       "%12#3D02", REQ_TEXT, stored("$3D01" "00099" "0A000B00"), kErrBadReply},
  });
  // number stays at 42 from case "3D02", and the 99 in the kind-1 answer is not taken.
  EXPECT_EQ(number, 42) << "no other frame's number";
  EXPECT_EQ(words[0], 1);
}

TEST_F(TransferTest, ALaterPartThatBeginsAnAnswerIsRefusedAndEnded) {
  // The second part of each exchange begins a fresh answer ("$10", "$RR") instead of carrying bare
  // data.
  start({{kText, "#10", more("$10" "0102"), 0},
         {kText, "%01&", more("$10" "0304"), 0},
         {kText, "#RR0", more("$RR" "0100"), 0},
         {kText, "%02&", stored("$RR" "0200"), 0},
         {kText, "#RCC", stored("$RC0000"), 0}});
  std::uint8_t buffer[4] = {};
  std::int32_t count = -1;
  EXPECT_EQ(Qor10(&record_, 1, 0, 3, &count, buffer), kErrBadReply);
  // Qor10 over 0 to 3 asks for 4 bytes and gets 2 from the first part before the refusal.
  EXPECT_EQ(count, 2) << "the bytes of the first part";
  std::int16_t words[2] = {};
  EXPECT_EQ(QorRR(&record_, 2, 0, 2, words), kErrBadReply);
  // The refused Qor10 part announced more parts, so an RCCR frame ends it. The RR part "%02&" was
  // stored as final, so no RCCR follows it.
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#100000000003", "%01&",
                                                     "%01#RCCR00000000", "%02#RR0000001",
                                                     "%02&"}))
      << "the answer that announced more parts was ended";
}

TEST_F(TransferTest, ACallerHoldingTheLockMayRunAnExchange) {
  // The "&" rule answers the continuation part with bare data, "0200", which becomes the second
  // word.
  start({{kText, "#RR0", more("$RR" "0100"), 0}, {kText, "&", stored("0200"), 0}});
  // QorRR runs its two-part exchange while the lock is held since QorInterSetEvent, and it leaves
  // the lock held afterwards.
  ASSERT_EQ(QorInterSetEvent(&record_), 0);
  std::int16_t words[2] = {};
  EXPECT_EQ(QorRR(&record_, 1, 0, 2, words), kOk);
  EXPECT_EQ(words[1], 2);
  EXPECT_TRUE(task_holds_transaction_lock(record_.task_number, record_.manager_index))
      << "the caller's level stays";
  // QorInterEventSignal returns 1 here, and the lock is free after it.
  EXPECT_EQ(QorInterEventSignal(&record_), 1);
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, record_.manager_index));
}

TEST_F(TransferTest, LongFramesForAStationThatTakesExtendedCommands) {
  // The rules expect frames that begin "<05" instead of "%05".
  start({{kText, "<05#RR0", more("$RR" "0100"), 0}, {kText, "<05&", stored("0200"), 0}});
  // Marking station 5 with kCapExtendedCommands switches its frames to the "<" form, so RR over 10
  // to 11 reads "<05#RR0010011".
  store_unit_info(record_.task_number, 5, UnitInfo{0x52, kCapExtendedCommands});
  std::int16_t words[2] = {};
  EXPECT_EQ(QorRR(&record_, 5, 10, 2, words), kOk);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"<05#RR0010011", "<05&"}));
  // The continuation frame "<05&" is flagged to be sent only once.
  EXPECT_EQ(frames()[1].flags, kRequestOneTry);
}

}  // namespace
