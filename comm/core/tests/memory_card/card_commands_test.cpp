// The memory-card commands against the stand-in manager (frames, the card
// statuses, the multi-frame file information), and their text helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "memory_card/card_commands.h"
#include "plclink/plclink.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

// 12-byte card names.
struct Name {
  // strncpy pads with zeros up to 12 bytes, so a 12-character name has no terminator; the bytes
  // are always used with an explicit length.
  unsigned char bytes[12] = {};
  explicit Name(const char* text) { std::strncpy(reinterpret_cast<char*>(bytes), text, 12); }
};

TEST(CardHelpers, NamesStatusesAndNumbers) {
  char out[32];
  const Name prog1("PROG1");
  // Two hex digits per byte: 12 bytes end at out + 24, and the text is NUL-terminated.
  EXPECT_EQ(cICSubAscHex(out, prog1.bytes, 12), out + 24);
  EXPECT_STREQ(out, "50524F4731" "00000000000000");
  const unsigned char gap[12] = {'A', 0, 'B', 'C'};
  // 'B' and 'C' come after the zero byte and so are written as 00.
  cICSubAscHex(out, gap, 4);
  EXPECT_STREQ(out, "41000000") << "everything after a zero byte is 00";

  char bytes[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  // 0x20 decodes as a space and is stored as NUL; the call returns the position after it.
  EXPECT_EQ(cICSubHexAsc(bytes, "414220", 6), bytes + 3);
  EXPECT_EQ(std::string(bytes, 3), std::string("AB\0", 3)) << "a space ends the name";
  EXPECT_EQ(cICSubHexAsc(bytes, "4344", 4), bytes + 2);
  EXPECT_EQ(bytes[2], '\0') << "left from before: no NUL written without a space";

  // Exactly the given count of digits is read, in either case. A count of 0 gives 0, and "1" read
  // as 3 digits gives 0x100, because the two places past the text still shift as zeros.
  EXPECT_EQ(iICSubHexToDec("00FF", 4), 255);
  EXPECT_EQ(iICSubHexToDec("0a", 2), 10);
  EXPECT_EQ(iICSubHexToDec("1", 0), 0);
  EXPECT_EQ(iICSubHexToDec("1", 3), 0x100) << "nothing read past the text";

  // Every value shown fits -10319 - n for 1 to 27; 28 and 0 pass through unchanged.
  EXPECT_EQ(iICErrCode(1), -10320);
  EXPECT_EQ(iICErrCode(27), -10346);
  EXPECT_EQ(iICErrCode(28), 28);
  EXPECT_EQ(iICErrCode(0), 0);

  // The two digits after "$IC04" are the card status: 00 gives 0 and 13 gives -10332 by the same
  // rule as iICErrCode. A missing status or a '?' reply is a bad reply.
  EXPECT_EQ(card_reply_result("$IC0400**\r"), 0);
  EXPECT_EQ(card_reply_result("$IC0413**\r"), -10332);
  EXPECT_EQ(card_reply_result("!4A**\r"), -4);
  EXPECT_EQ(card_reply_result("$IC04"), kErrBadReply) << "no status";
  EXPECT_EQ(card_reply_result("?IC0400"), kErrBadReply);
}

// Each run_frame_cases entry gives a name, the call, the frame it should send, the request kind,
// the scripted reply and the expected result. The argument-error cases expect an empty frame.
class CardCommandTest : public ScriptedManagerTest {};

TEST_F(CardCommandTest, OneFrameCommands) {
  const Name a("A.BIN");
  const Name b("B.BIN");
  unsigned char digit = 0xEE;
  unsigned char da = 0, db = 0, dc = 0;
  std::int32_t na = 0, nb = 0, nc = 0, nd = 0, first = 0, second = 0;
  const std::string a_hex = "412E42494E" "00000000000000";
  const std::string b_hex = "422E42494E" "00000000000000";
  // The sent frames show the number formats: IC00 takes a 7-digit decimal, so 10000000 is too
  // long, and IC03 and IC0E take one-digit kinds as lower-case hex, so 16 is refused. IC08
  // addresses are six hex digits each. IC08 stores its digit C even though status 02 makes the
  // result -10321. The short IC0C reply leaves first and second as the earlier case set them.
  run_frame_cases({
      {"IC00", [](OpenRecord& o) { return QorIC00(&o, 1, 42); }, "%01#IC000000042", REQ_TEXT,
       stored("$IC0000"), 0},
      {"IC00 too long", [](OpenRecord& o) { return QorIC00(&o, 1, 10000000); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"IC03", [](OpenRecord& o) { return QorIC03(&o, 0, 1, 0x10, 10, 0xFFFFFF, 15, 0); },
       "%EE#IC031000010aFFFFFFf000000", REQ_TEXT, stored("$IC0300"), 0},
      {"IC03 kind above 15", [](OpenRecord& o) { return QorIC03(&o, 0, 16, 0, 0, 0, 0, 0); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"IC03 negative address", [](OpenRecord& o) { return QorIC03(&o, 0, 1, -1, 0, 0, 0, 0); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"IC04 card status", [&](OpenRecord& o) { return QorIC04(&o, 2, a.bytes); },
       "%02#IC04" + a_hex, REQ_TEXT, stored("$IC0413"), -10332},
      {"IC05", [&](OpenRecord& o) { return QorIC05(&o, 2, a.bytes, b.bytes); },
       "%02#IC05" + a_hex + b_hex, REQ_TEXT,
       stored("$IC0500"), 0},
      {"IC07", [](OpenRecord& o) { return QorIC07(&o, 3); }, "%03#IC07", REQ_TEXT,
       stored("!41"), -41},
      {"IC08 digit with another status",
       [&](OpenRecord& o) { return QorIC08(&o, 4, 0x10, 0x2000, &digit); },
       "%04#IC08000010002000", REQ_TEXT, stored("$IC0802C"), -10321},
      {"IC08 negative second", [&](OpenRecord& o) { return QorIC08(&o, 4, 0, -1, &digit); }, "",
       REQ_TEXT, "", kErrReversedRange},
      {"IC0B",
       [&](OpenRecord& o) { return QorIC0B(&o, 5, &da, &na, &db, &nb, &dc, &nc, &nd); },
       "%05#IC0B", REQ_TEXT, stored("$IC0B00" "1" "000010" "2" "0000FF" "F" "ABCDEF" "123456"), 0},
      {"IC0C", [&](OpenRecord& o) { return QorIC0C(&o, 6, &first, &second); }, "%06#IC0C",
       REQ_TEXT, stored("$IC0C00" "0001234" "9999999"), 0},
      {"IC0C short reply", [&](OpenRecord& o) { return QorIC0C(&o, 6, &first, &second); },
       "%06#IC0C", REQ_TEXT, stored("$IC0C00" "0001"), kErrBadReply},
      {"IC0E", [&](OpenRecord& o) { return QorIC0E(&o, 7, 11, a.bytes); },
       "%07#IC0Eb" + a_hex, REQ_TEXT, stored("$IC0E00"), 0},
      {"IC0E null name", [](OpenRecord& o) { return QorIC0E(&o, 7, 1, nullptr); }, "", REQ_TEXT,
       "", kErrBadArgument},
  });
  EXPECT_EQ(digit, 0xC);
  EXPECT_EQ(da, 1);
  EXPECT_EQ(na, 0x10);
  EXPECT_EQ(db, 2);
  EXPECT_EQ(nb, 0xFF);
  EXPECT_EQ(dc, 0xF);
  EXPECT_EQ(nc, 0xABCDEF);
  EXPECT_EQ(nd, 0x123456);
  EXPECT_EQ(first, 1234) << "the short reply wrote nothing";
  EXPECT_EQ(second, 9999999);
}

// A late answer to another frame reaching a card command: only the
// answer that repeats the frame's command is taken.
TEST_F(CardCommandTest, OnlyTheAnswerToTheFramesCommandCounts) {
  const Name a("A.BIN");
  const std::string a_hex = "412E42494E" "00000000000000";
  unsigned char digit = 0xEE;
  unsigned char da = 0, db = 0, dc = 0;
  std::int32_t na = 0, nb = 0, nc = 0, nd = 0, first = -1, second = -1;
  // A reply that repeats another command, or a refusal, leaves every output unchanged, so first
  // keeps the 1234 from the accepted IC0C case.
  run_frame_cases({
      {"IC04 answered by IC05", [&](OpenRecord& o) { return QorIC04(&o, 1, a.bytes); },
       "%01#IC04" + a_hex, REQ_TEXT, stored("$IC0500"), kErrBadReply},
      {"IC08 answered by IC0C",
       [&](OpenRecord& o) { return QorIC08(&o, 2, 0x10, 0x2000, &digit); },
       "%02#IC08000010002000", REQ_TEXT, stored("$IC0C007"), kErrBadReply},
      {"IC0B answered by IC0C",
       [&](OpenRecord& o) { return QorIC0B(&o, 3, &da, &na, &db, &nb, &dc, &nc, &nd); },
       "%03#IC0B", REQ_TEXT, stored("$IC0C00" "1" "000010" "2" "0000FF" "F" "ABCDEF" "123456"),
       kErrBadReply},
      {"IC0C", [&](OpenRecord& o) { return QorIC0C(&o, 4, &first, &second); }, "%04#IC0C",
       REQ_TEXT, stored("$IC0C00" "0001234" "9999999"), 0},
      {"IC0C answered by IC0B", [&](OpenRecord& o) { return QorIC0C(&o, 5, &first, &second); },
       "%05#IC0C", REQ_TEXT, stored("$IC0B00" "0000001" "0000002"), kErrBadReply},
      {"IC0C refused", [&](OpenRecord& o) { return QorIC0C(&o, 6, &first, &second); }, "%06#IC0C",
       REQ_TEXT, stored("!41"), -41},
  });
  EXPECT_EQ(digit, 0xEE) << "no other command's digit";
  EXPECT_EQ(na, 0);
  EXPECT_EQ(first, 1234);
}

TEST_F(CardCommandTest, Ic07TakesLongerAndGivesTheLimitBack) {
  start({{"10", "IC07", stored("$IC0700"), 0}});
  // IC07 sets its own limit while it runs and puts the caller's override of 7 back afterwards.
  record_.timeout_override = 7;
  EXPECT_EQ(QorIC07(&record_, 1), 0);
  EXPECT_EQ(record_.timeout_override, 7);
}

class CardInformationTest : public ScriptedManagerTest {
 protected:
  // 64 hex characters decode to 32 bytes. The ending "**&\r" marks a frame with more to follow,
  // which the call answers with a "%01&" request.
  static std::string block(char fill) { return std::string(64, fill); }
  static std::string more(const std::string& text) { return text + "**&\r"; }
};

TEST_F(CardInformationTest, FramesAreStoredOneAfterTheOther) {
  // Three frames of 32 bytes fill info[0..95] in order and leave info[96] untouched; the count
  // returned is the number of frames, 3.
  start({{"10", "#IC06", more("$IC0600" "1" + block('1')), 0},
         {"10", "%01&", more(block('2')), 0},
         {"10", "%01&", stored(block('3')), 0}});
  const Name name("PROG1");
  std::array<unsigned char, kCardInfoBufferBytes> info;
  info.fill(0xEE);
  unsigned char mode = 9;
  std::int32_t count = -1;
  ASSERT_EQ(QorIC06(&record_, 1, name.bytes, &mode, &count, info.data()), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(count, 3) << "the frame count is given back";
  EXPECT_EQ(info[0], 0x11);
  EXPECT_EQ(info[31], 0x11);
  EXPECT_EQ(info[32], 0x22) << "no gap between the frames";
  EXPECT_EQ(info[95], 0x33);
  EXPECT_EQ(info[96], 0xEE);
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, "%01#IC06" "50524F4731" "00000000000000");
  EXPECT_EQ(sent[1].text, "%01&");
  // Every request goes out with kRequestOneTry. Once the last frame is stored, the task mutex and
  // the manager's transaction lock are both free again.
  for (const auto& request : sent) EXPECT_EQ(request.flags, kRequestOneTry);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
  EXPECT_EQ(manager_block(kManager)->lock_owner, 0) << "the transaction lock is free again";
}

TEST_F(CardInformationTest, AFrameOfAnotherCommandsAnswerIsRefused) {
  start({{"10", "#IC06", more("$IC0600" "1" + block('1')), 0},
         {"10", "%01&", stored("$IC0500" "1" + block('2')), 0}});
  const Name name("PROG1");
  std::array<unsigned char, kCardInfoBufferBytes> info;
  info.fill(0xEE);
  unsigned char mode = 9;
  std::int32_t count = -1;
  // The second frame answers IC05, so the call fails; the 32 bytes stored from the first frame
  // remain.
  EXPECT_EQ(QorIC06(&record_, 1, name.bytes, &mode, &count, info.data()), kErrBadReply);
  EXPECT_EQ(info[0], 0x11);
  EXPECT_EQ(info[32], 0xEE) << "nothing of the other answer";
}

TEST_F(CardInformationTest, HeadFrameDecides) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    unsigned char mode;
    int frames;
  };
  const Case cases[] = {
      {"mode 0 stores nothing", stored("$IC0600" "0"), 0, 0, 1},
      {"card status", stored("$IC0613" "0"), -10332, 0, 1},
      {"PLC error", stored("!4A"), -4, 0, 0},
      {"mode 1 without its data", stored("$IC0600" "1" "12"), kErrBadReply, 1, 1},
      {"garbage", stored("?"), kErrBadReply, 0, 1},
      {"another command's answer", stored("$IC0700" "1" + std::string(64, '1')), kErrBadReply, 0,
       1},
  };
  // One scripted rule per case, listed in the same order as the cases.
  std::vector<testsupport::ScriptRule> rules;
  for (const Case& c : cases) rules.push_back({"10", "#IC06", c.reply, 0});
  start(rules);
  const Name name("X");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<unsigned char, kCardInfoBufferBytes> info;
    info.fill(0xEE);
    unsigned char mode = 9;
    std::int32_t count = -1;
    // Mode and count are written even on failure: a PLC error gives mode 0 and 0 frames, and the
    // other failures give 1 frame. info is never written, since only mode 1 with its full data
    // stores anything.
    EXPECT_EQ(QorIC06(&record_, 1, name.bytes, &mode, &count, info.data()), c.result);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(count, c.frames);
    EXPECT_EQ(info[0], 0xEE);
  }
}

}  // namespace
