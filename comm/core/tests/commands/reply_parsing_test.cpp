// Reply classification: QorGetResponse on the reply area of a task, the
// decoding commands' classification, the PLC's error codes and the data of
// reply parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// Task number whose reply area each GetResponse test fills with QorInterSetData before the
// classification is asked for.
constexpr int kTask = 5;

class GetResponseTest : public PlcLinkTest {};

// Each case writes a reply into the task's reply area and then hands QorGetResponse the frame that
// reply answers. The frame decides the rules: a "#" command needs "$" or "!", while a "&" request
// for a later part, or an acknowledged continued data frame, takes bare data. A code that starts
// with a letter is read as hexadecimal, so "A3" gives 163 and "FF" gives 255. A code of zero is
// never success.
TEST_F(GetResponseTest, ClassifiesTheReplyOfTheFrameSent) {
  struct Case {
    const char* frame;
    std::string reply;
    int expected;
  };
  const Case cases[] = {
      {"%01#RDD0000000001", "$RD0100**\r", kOk},
      {"%EE#RDD0000000001", "$RD0100&**\r", kOk},  // "&" not followed by CR is data
      {"%01#RDD0000000001", "$RD0100AB&\r", kMoreFrames},
      {"%01#WCSR00011", "!41**\r", -41},
      {"%01#WCSR00011", "!A3**\r", -163},
      {"%01#WCSR00011", "!4A**\r", -4},          // a digit first: decimal up to the letter
      {"%01#WCSR00011", "!FF**\r", -255},
      {"%01#WCSR00011", "!40&\r", -40},          // the error wins over "&"
      {"%01#WCSR00011", "!G1**\r", kErrBadReply},  // no code to read: never success
      {"%01#WCSR00011", "!", kErrBadReply},
      {"%01#WCSR00011", "!00**\r", kErrBadReply},
      {"%01#WCSR00011", "", kErrBadReply},
      {"%01#WCSR00011", "XY**\r", kErrBadReply},  // neither "$" nor "!" after a command
      {"%01#WCSR00011", "0100**\r", kErrBadReply},
      // Later parts of an answer carry data only.
      {"%01&", "01000200**\r", kOk},
      {"%EE&", "0100AB&\r", kMoreFrames},
      {"%01&", "", kErrBadReply},
      {"%01&", "!42**\r", -42},
      {"%010100", "3A&\r", kMoreFrames},  // acknowledgement of a continued data frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frame) + " -> " + c.reply);
    ASSERT_EQ(QorInterSetData(kTask, static_cast<std::int32_t>(c.reply.size()), c.reply.data()),
              static_cast<std::int32_t>(c.reply.size()));
    RequestRecord request{};
    request.task_number = kTask;
    std::strcpy(request.data, c.frame);
    EXPECT_EQ(QorGetResponse(&request), c.expected);
    EXPECT_EQ(request.result, c.expected);
    EXPECT_EQ(std::string(request.data), c.reply) << "the reply replaces the frame text";
  }
}

// The reply is exactly kReplyAreaSize characters long and has no NUL inside the area, so the
// classification has to stop at the area's end. The second call checks that a null request is
// refused with kErrBadArgument.
TEST_F(GetResponseTest, ReadsAFullAreaWithoutRunningPastTheCopy) {
  // A reply area filled beyond what callers copy: the text ends at the copy.
  const std::string reply = "$RD" + std::string(kReplyAreaSize - 3, '7');
  ASSERT_EQ(QorInterSetData(kTask, static_cast<std::int32_t>(reply.size()), reply.data()),
            static_cast<std::int32_t>(reply.size()));
  RequestRecord request{};
  request.task_number = kTask;
  std::strcpy(request.data, "%01#RDD0000000001");
  EXPECT_EQ(QorGetResponse(&request), kOk);
  EXPECT_EQ(QorGetResponse(nullptr), kErrBadArgument);
}

TEST(ReplyParsing, DecodingCommandsAcceptOnlySuccessAndErrorReplies) {
  struct Case {
    const char* reply;
    int expected;
  };
  // Lowercase letters count as hexadecimal too, so "a3" gives the same -163 as "A3". A reply that
  // starts with the frame's own "%01" is neither a success nor an error reply, and it is refused.
  const Case cases[] = {
      {"$RC0100**\r", kOk}, {"!41**\r", -41}, {"!A3**\r", -163}, {"!4A**\r", -4},
      {"!a3**\r", -163},    {"!", kErrBadReply}, {"%01$RC", kErrBadReply},
      {"0100**\r", kErrBadReply}, {"", kErrBadReply},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_data_reply(c.reply), c.expected) << c.reply;
  }
}

TEST(ReplyParsing, PartDataStopsBeforeTheCheckCodeAndTheMoreMark) {
  struct Case {
    const char* reply;
    std::size_t offset;
    const char* data;
  };
  // The data ends before a closing "**" plus CR, or before two check characters followed by "&"
  // and CR. A reply without CR keeps everything after the offset. An offset past the end, such as
  // 3 in "$\r", gives empty data.
  const Case cases[] = {
      {"$RC01000200**\r", 3, "01000200"},
      {"$RC0100AB&\r", 3, "0100"},
      {"01000200**\r", 0, "01000200"},
      {"0100AB&\r", 0, "0100"},
      {"$RC0100", 3, "0100"},  // no CR: nothing to strip
      {"$RC**\r", 3, ""},
      {"$\r", 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(part_data(c.reply, c.offset), c.data) << c.reply;
  }
}

TEST(ReplyChecks, AnAnswerCountsOnlyWhenItRepeatsItsFramesCommand) {
  struct Case {
    const char* name;
    const char* reply;
    const char* echo;
    int classified;     // classify_echoed_reply
    int first_part_at;  // answer_part_data_at of a first part, -1 for none
    int later_part_at;  // the same of a later part
  };
  // A first part's data starts after "$" and the echo, so "RD" gives 3 and "EX00RT01" gives 9. A
  // first part that is a refusal or carries another command's echo has no data. A later part reads
  // from 0 in every case here, even a refusal or an empty reply.
  const Case cases[] = {
      {"its own answer", "$RD0100**\r", "RD", kOk, 3, -1},
      {"another command's", "$RC0100**\r", "RD", kErrBadReply, -1, -1},
      {"an extended command's", "$EX00RT01" "3AB**\r", "EX00RT01", kOk, 9, -1},
      {"another sub-command's", "$EX00RT00" "10**\r", "EX00RT01", kErrBadReply, -1, -1},
      {"cut inside the echo", "$EX00", "EX00RT01", kErrBadReply, -1, -1},
      {"the PLC's refusal", "!41**\r", "RD", -41, -1, 0},
      {"data of a later part", "01000200**\r", "RD", kErrBadReply, -1, 0},
      {"nothing", "", "RD", kErrBadReply, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_echoed_reply(c.reply, c.echo), c.classified);
    const auto first = answer_part_data_at(c.reply, true, c.echo);
    EXPECT_EQ(first ? static_cast<int>(*first) : -1, c.first_part_at);
    const auto later = answer_part_data_at(c.reply, false, c.echo);
    EXPECT_EQ(later ? static_cast<int>(*later) : -1, c.later_part_at);
  }
}

// The echo is the characters after "#", up to the given length. A frame shorter than that gives
// what it has, and a frame with no "#" gives nothing.
TEST(ReplyChecks, TheEchoIsTakenFromTheFrameAfterItsMark) {
  EXPECT_EQ(frame_echo("%01#RDD0000000001", kPlainEcho).view(), "RD");
  EXPECT_EQ(frame_echo("<EE#EX00RT21", kExtendedEcho).view(), "EX00RT21");
  EXPECT_EQ(frame_echo("<01#EX0033127" "00001", kExtendedEcho).view(), "EX003312")
      << "a route of three digits: the first eight characters";
  EXPECT_EQ(frame_echo("<99#FW", 4).view(), "FW") << "a frame shorter than the echo";
  EXPECT_EQ(frame_echo("%01&", kPlainEcho).view(), "") << "a request for the next part";
}

}  // namespace
