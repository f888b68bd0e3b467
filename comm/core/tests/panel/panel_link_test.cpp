// The touch-panel link: the request's encoding, the answer collected over
// its frames (and bounded), the frames without an answer buffer, and the
// replay mode answering from its table file without a manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/status_reads.h"
#include "panel/panel_link.h"
#include "plclink/plclink.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

// Appends "**&\r", which in these tests ends a frame that has more frames to follow; replies built
// with stored() end the answer.
std::string more(const std::string& text) { return text + "**&\r"; }

// Checks the helpers without a manager: the request encoding, the text taken from each answer
// frame, whether a frame belongs to the exchange, and hex text turned into bytes.
TEST(PanelParts, EncodingAndAnswerText) {
  PanelRequest request{};
  request.count = 2;
  request.code = 0x10;
  request.fields = 0x35;
  request.data[0] = 1;
  request.data[1] = 2;
  request.data[2] = 3;
  // Count 2 gives "02", code 0x10 gives "10", the two hex digits of fields 0x35 follow as "3" and
  // "5", and the data bytes follow as two hex digits each.
  EXPECT_EQ(encode_panel_request(request), "0210" "3" "5" "010203");

  struct Case {
    std::string reply;
    bool first;
    PanelCommand command;
    std::string text;
  };
  // A first frame drops "$PN", its three command characters and the trailing "**" end; a later
  // byte frame is kept whole; a later text frame loses its first two characters ("05tail" gives
  // "tail"); "$PN0" is too short for the header and gives empty text.
  const Case cases[] = {
      {stored("$PN005" "0001" "AB"), true, PanelCommand::bytes, "0001AB"},
      {more("$PN105" "0002" "xy"), true, PanelCommand::text, "0002xy"},
      {more("CDEF"), false, PanelCommand::bytes, "CDEF"},
      {stored("05" "tail"), false, PanelCommand::text, "tail"},
      {"$PN005" "0001" "AB" "**", true, PanelCommand::bytes, "0001AB"},  // a replay line: no CR
      {stored("$PN0"), true, PanelCommand::bytes, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(panel_answer_part(c.reply, c.first, c.command), c.text);
  }
  struct Fit {
    std::string reply;
    bool first;
    PanelCommand command;
    const char* echo;
    bool fits;
  };
  // A first frame must echo the sent command and sub-command ("$PN006" and "$PN105" fail against
  // "PN005"), and an error reply such as "!41" never fits; a later byte frame fits unless it
  // begins "$PN", and a later text frame must begin with the sub-command.
  const Fit fits[] = {
      {stored("$PN005" "0001" "AB"), true, PanelCommand::bytes, "PN005", true},
      {stored("$PN006" "0001" "AB"), true, PanelCommand::bytes, "PN005", false},
      {stored("$PN105" "0001" "AB"), true, PanelCommand::bytes, "PN005", false},
      {stored("$PN007" "0001" "AB"), true, PanelCommand::bytes, "PN0", true},  // nothing sent
      {stored("!41"), true, PanelCommand::bytes, "PN005", false},
      {more("CDEF"), false, PanelCommand::bytes, "PN005", true},
      {more("$PN005" "CDEF"), false, PanelCommand::bytes, "PN005", false},
      {stored("05" "tail"), false, PanelCommand::text, "PN105", true},
      {stored("06" "tail"), false, PanelCommand::text, "PN105", false},
  };
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.reply + " for " + f.echo);
    EXPECT_EQ(panel_part_fits(f.reply, f.first, f.command, f.echo), f.fits);
  }

  unsigned char bytes[4] = {};
  // "0001AB" gives the bytes 00, 01 and AB, so the count is 3.
  EXPECT_EQ(panel_answer_bytes("0001AB", bytes, sizeof bytes), 3u);
  EXPECT_EQ(bytes[2], 0xAB);
  // Five byte pairs into a capacity of 2 convert only the first two.
  EXPECT_EQ(panel_answer_bytes("0102030405", bytes, 2), 2u) << "never past the buffer";
}

class PanelLinkTest : public ScriptedManagerTest {};

TEST_F(PanelLinkTest, AnswersOverSeveralFrames) {
  // The first two replies make up the byte answer (a continued frame, then a final one) and the
  // last three the text answer.
  start({{"60", "#PN007", more("$PN007" "0001" "AB"), 0},
         {"60", "%01&", stored("CD"), 0},
         {"60", "#PN1", more("$PN112" "0003" "ab"), 0},
         {"60", "%01&", more("12" "cd"), 0},
         {"60", "%01&", stored("12" "ef"), 0}});
  PanelRequest request{};
  request.count = 0;
  request.code = 0xA1;
  request.fields = 0x0F;
  request.data[0] = 0x7E;
  // Half of kPanelAnswerMost, as the answer arrives as hex text with two characters per byte.
  unsigned char answer[kPanelAnswerMost / 2] = {};
  std::int16_t count = 0;
  // Station 1 becomes "%01" and sub-command 7 becomes "PN007"; the answer text "0001AB" plus "CD"
  // gives the four bytes 00 01 AB CD.
  ASSERT_EQ(QorSorvanelComm(&record_, 1, 7, &request, &count, answer), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(answer[1], 0x01);
  EXPECT_EQ(answer[2], 0xAB);
  EXPECT_EQ(answer[3], 0xCD);

  char text[kPanelAnswerMost + 1] = {};
  // Sub-command 12 is sent as "#PN112" followed by the text; the text answer joins "0003ab", "cd"
  // from "12cd" and "ef" from "12ef".
  ASSERT_EQ(QorPNComm(&record_, 1, 12, "HELLO", text), 0);
  EXPECT_STREQ(text, "0003abcdef") << "later text frames from their third character";

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].text, "%01#PN007" "00A10F" "7E");
  EXPECT_EQ(sent[0].kind, REQ_PANEL);
  EXPECT_EQ(sent[1].text, "%01&");
  // Each continuation frame "%01&" is sent with kRequestOneTry.
  EXPECT_EQ(sent[1].flags, kRequestOneTry);
  EXPECT_EQ(sent[2].text, "%01#PN112HELLO");
  // The task mutex is released again once the exchange ends.
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(PanelLinkTest, FramesAndErrors) {
  // The "!22" error reply makes the call return -22 and leaves the caller's text as it was.
  start({{"60", "#PN1", stored("!22"), 0}, {"60", "<", stored("$PN100" "0000"), 0}});
  char text[kPanelAnswerMost + 1] = "untouched";
  EXPECT_EQ(QorPNComm(&record_, 3, 1, "X", text), -22);
  EXPECT_STREQ(text, "untouched");

  // Without an answer buffer: one frame, no answer awaited.
  EXPECT_EQ(QorPNComm(&record_, 3, 1, "X", nullptr), 0);
  // Only one frame goes out for the call without an answer buffer, and it carries kRequestNoReply.
  EXPECT_EQ(frames().back().flags, kRequestNoReply);
  // Without request data: a receive request with nothing in it.
  EXPECT_EQ(QorSorvanelComm(&record_, 3, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(frames().back().flags, kRequestNoReply | kRequestReceiveOnly);
  EXPECT_EQ(frames().back().text, "");

  // A station that takes long frames gets them.
  store_unit_info(record_.task_number, QorCheckUnitNo(&record_, 0), {0x52, kCapExtendedCommands});
  EXPECT_EQ(QorPNComm(&record_, 0, 0, "", text), 0);
  EXPECT_EQ(frames().back().text, "<EE#PN100");
  // Four frames in all: the failed one, the one without a buffer, the empty receive request and
  // the long one.
  EXPECT_EQ(frames().size(), 4u);
}

// A late answer to another frame reaching the exchange: the first frame
// must repeat the command and sub-command, later text frames the
// sub-command, and no later frame may begin some answer of its own.
TEST_F(PanelLinkTest, OnlyTheAnswerToItsOwnFrameIsCollected) {
  // Each call uses its own station (%01 to %04), so every scripted reply answers exactly one
  // exchange.
  start({{"60", "%01#PN003", stored("$PN004" "0001" "AB"), 0},
         {"60", "%02#PN103", more("$PN103" "0002" "xy"), 0},
         {"60", "%02&", stored("04" "zz"), 0},
         {"60", "%03#PN003", more("$PN003" "0001"), 0},
         {"60", "%03&", stored("$PN003" "AB"), 0},
         {"60", "%04#PN003", stored("$PN003" "0001" "CD"), 0}});
  PanelRequest request{};
  unsigned char answer[kPanelAnswerMost / 2] = {};
  std::int16_t count = -1;
  // The reply echoes sub-command 04 while 03 was sent, so the first frame does not fit.
  EXPECT_EQ(QorSorvanelComm(&record_, 1, 3, &request, &count, answer), kErrBadReply)
      << "the answer to sub-command 04";
  char text[kPanelAnswerMost + 1] = "untouched";
  EXPECT_EQ(QorPNComm(&record_, 2, 3, "X", text), kErrBadReply)
      << "a later text frame of sub-command 04";
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(QorSorvanelComm(&record_, 3, 3, &request, &count, answer), kErrBadReply)
      << "a later frame that begins an answer";
  // No failed exchange writes the count, so it keeps the -1 set before.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(QorSorvanelComm(&record_, 4, 3, &request, &count, answer), kOk);
  // "0001CD" gives three bytes, the last being 0xCD.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(answer[2], 0xCD);
}

TEST_F(PanelLinkTest, AnswerIsBounded) {
  const std::string chunk(100, 'A');
  // The first frame carries 100 characters after its header and each continuation "%02&" brings
  // 100 more, so the collected text grows until it passes kPanelAnswerMost.
  start({{"60", "#PN0", more("$PN001" + chunk), 0}, {"60", "%02&", more(chunk), 0}});
  unsigned char answer[kPanelAnswerMost / 2] = {};
  std::int16_t count = -1;
  PanelRequest request{};
  EXPECT_EQ(QorSorvanelComm(&record_, 2, 1, &request, &count, answer), kErrReplyTooLong);
  EXPECT_EQ(count, -1);
  const auto sent = frames();
  // One first frame plus kPanelAnswerMost/100 continuations push the text past the limit, then one
  // more frame ends the exchange.
  EXPECT_EQ(sent.size(), 1 + kPanelAnswerMost / 100 + 1) << "21 frames of 100, then the end";
  EXPECT_EQ(sent.back().kind, REQ_TEXT) << "a new command ends the station's answer";
  // The ending frame is a "%02#RC" text request to the same station.
  EXPECT_NE(sent.back().text.find("%02#RC"), std::string::npos);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// The replay table beside the settings file answers the touch panel's
// requests; no manager runs for the replay tool.
class PanelReplayTest : public plclink_test::PlcLinkTest {};

TEST_F(PanelReplayTest, AnswersFromTheTable) {
  testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI",
                          "[SOFTNAME]\r\nPANEL=101\r\n[SORVANEL]\r\nDEBUG=1\r\n");
  // The request lines hold the fields of the encoded frame separated by spaces, and each is
  // followed by its answer line.
  testsupport::write_file(install_dir_ / "KELM_SORVANEL.DAT",
                          "2\r\n"
                          "; a byte request and a text request\r\n"
                          "<01#PN005 0210 3 5 010203\r\n"
                          "<01$PN005 0001 AB **\r\n"
                          "<EE#PN109HELLO\r\n"
                          "<EE$PN109 0000 WORLD **\r\n");
  // The replay runs in a child process with its own library state; each failing step returns its
  // own exit code, so a non-zero wait result names the step.
  testsupport::Child child([] {
    OpenRecord record{};
    // The tool number is set before the file is opened, so QorStart answers from the table rather
    // than from a manager.
    QorSetToolNumber(&record, kToolKindPanelReplay);
    if (QorFileOpen(&record, "PANEL") != 0) return 1;
    if (QorStart(0, &record) != 0) return 2;
    PanelRequest request{};
    request.count = 2;
    request.code = 0x10;
    request.fields = 0x35;
    request.data[0] = 1;
    request.data[1] = 2;
    request.data[2] = 3;
    unsigned char bytes[kPanelAnswerMost / 2] = {};
    std::int16_t count = 0;
    if (QorSorvanelComm(&record, 1, 5, &request, &count, bytes) != 0) return 3;
    // The answer line "0001 AB" gives the bytes 00, 01 and AB.
    if (count != 3 || bytes[0] != 0x00 || bytes[1] != 0x01 || bytes[2] != 0xAB) return 4;
    char text[kPanelAnswerMost + 1] = {};
    if (QorPNComm(&record, 0, 9, "HELLO", text) != 0) return 5;
    if (std::string(text) != "0000WORLD") return 6;
    // A request that matches no table line returns -42.
    if (QorPNComm(&record, 0, 9, "OTHER", text) != -42) return 7;  // not in the table
    return QorClose(&record) == 0 ? 0 : 8;
  });
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
