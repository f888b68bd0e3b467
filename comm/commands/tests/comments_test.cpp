// The comment area transfers on the stand-in manager: the frames of the
// writes, the caller's area walked downwards, the total a read may fill,
// the windows, and the directory probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_texts.h"
#include "comments/comment_transfer.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

// A part after which the decoder expects more.
std::string more(const std::string& text) { return text + "**&\r"; }

// `n` characters of records: "R00a...", "R01b..." and so on, 12 each.
std::string records(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; text.size() < n; ++i) {
    // to_string(100 + i).substr(1) gives two digits with a leading zero (i = 5 gives "05"), and
    // nine copies of a letter cycling from 'a' make each record 12 characters, e.g.
    // "R05fffffffff".
    std::string record = "R" + std::to_string(100 + i).substr(1) + std::string(9, 'a' + i % 26);
    text += record;
  }
  // A length that is not a multiple of 12 cuts the last record: records(100) is eight records and
  // four characters of the ninth.
  return text.substr(0, n);
}

// The caller's area that sends `wire` in that order: reversed.
std::string reversed(std::string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

TEST_F(PlccmdTest, CommentWritesAreCutIntoFrames) {
  struct Case {
    std::string name;
    bool records;
    std::string wire;  // what the area holds in wire order
    std::vector<std::string> frames;
    std::size_t windows;
  };
  // Each frame holds at most eight 12-character records (96 characters), or 32 bytes as 64 hex
  // digits. Every frame but the last ends in "&", and continuation frames carry only the "%01"
  // head. A 100-character area sends just the 96 characters of whole records.
  const std::string r108 = records(108);
  std::string bytes33;
  std::string pairs33;
  // Bytes 1 to 33 and their two-digit uppercase hex text, one byte more than a frame holds.
  for (int i = 0; i < 33; ++i) {
    bytes33 += static_cast<char>(i + 1);
    char two[3];
    std::snprintf(two, sizeof two, "%02X", i + 1);
    pairs33 += two;
  }
  const std::vector<Case> cases = {
      {"100 characters: 8 records, one frame", true, records(100),
       {"%01#27C" + r108.substr(0, 96)}, 0},
      {"108 characters: 9 records, two frames", true, r108,
       {"%01#27C" + r108.substr(0, 96) + "&", "%01" + r108.substr(96, 12)}, 1},
      {"32 bytes: one frame", false, bytes33.substr(0, 32), {"%01#27D" + pairs33.substr(0, 64)}, 0},
      {"33 bytes: two frames", false, bytes33,
       {"%01#27D" + pairs33.substr(0, 64) + "&", "%01" + pairs33.substr(64)}, 1},
      {"the bytes 01 02 03", false, std::string("\x01\x02\x03"), {"%01#27D010203"}, 0},
  };
  // One scripted answer serves all frames of all cases.
  start({{"10", "", stored("$27")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The request log and the windows grow across cases, so each case counts from what came before
    // it.
    const std::size_t sent_before = frames().size();
    const std::size_t windows_before = ui_.made.size();
    const std::string area = reversed(c.wire);
    const auto length = static_cast<std::uint16_t>(area.size());
    // Each call gets a pointer to the area's last byte and reads downwards, which is why the area
    // holds the wire order reversed.
    const int result =
        c.records ? Qor27C(&record_, 1, length, area.data() + area.size() - 1)
                  : Qor27D(&record_, 1, length,
                           reinterpret_cast<const std::uint8_t*>(area.data()) + area.size() - 1);
    EXPECT_EQ(result, 0);
    const auto sent = frames();
    ASSERT_EQ(sent.size() - sent_before, c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(sent[sent_before + i].text, c.frames[i]);
      // Every frame, first and continuation, carries kRequestOneTry.
      EXPECT_NE(sent[sent_before + i].flags & plclink::kRequestOneTry, 0u);
    }
    ASSERT_EQ(ui_.made.size() - windows_before, c.windows);
    if (c.windows == 1) {
      const auto& window = *ui_.made.back();
      // For these writes, the window's high mark is the frame count, 2, and it offers no cancel.
      EXPECT_EQ(window.shown.high, 2);
      EXPECT_FALSE(window.shown.cancel_shown);
      EXPECT_EQ(window.shown.title, command_string(c.records ? kStrCommentWriteTitle
                                                             : kStrCommentDirectoryWriteTitle));
    }
  }
  // The lock is released after the last write.
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, CommentWriteStopsAtARefusal) {
  // The second answer is a refusal with code 43, returned as -43.
  start({{"10", "#27D", stored("$27")}, {"10", "", stored("!43")}});
  const std::string area(100, '\x11');
  // 100 bytes would take four frames (32, 32, 32 and 4); the refusal of the second ends the write.
  EXPECT_EQ(Qor27D(&record_, 1, 100,
                   reinterpret_cast<const std::uint8_t*>(area.data()) + area.size() - 1),
            -43);
  EXPECT_EQ(frames().size(), 2u) << "the third and fourth frames are not sent";
}

TEST_F(PlccmdTest, CommentReadFillsTheAreaDownwardsAndWindowsPastOneFrame) {
  const std::string all = records(108);
  // "6C00" announces 108 characters, low byte first; 96 come in the first part and 12 after
  // "%01&".
  start({{"10", "#23C", more("$23" "6C00" + all.substr(0, 96))},
         {"10", "&", stored(all.substr(96))}});
  std::string area(120, '.');
  std::uint16_t length = 0;
  // The total goes to length, and the characters are written downwards from the area's last byte,
  // so of 120 places the lowest 12 keep their dots.
  EXPECT_EQ(Qor23C(&record_, 1, &length, area.data() + area.size() - 1), 0);
  EXPECT_EQ(length, 108);
  EXPECT_EQ(area.substr(12), reversed(all));
  EXPECT_EQ(area.substr(0, 12), std::string(12, '.'));
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#23C", "%01&"}));
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrCommentReadTitle));
  EXPECT_EQ(ui_.made[0]->shown.high, 2);
  // The window's high mark is the two parts, and it is moved to 0, 1 and 2 as the read goes on.
  EXPECT_EQ(ui_.made[0]->positions, (std::vector<int>{0, 1, 2}));
}

TEST_F(PlccmdTest, CommentReadStoresNoMoreThanTheAnnouncedTotal) {
  // 24 characters announced; the PLC sends 24 and then 12 more.
  const std::string all = records(36);
  start({{"10", "#23C", more("$23" "1800" + all.substr(0, 24))},
         {"10", "#RC", stored("$RC00")},
         {"10", "&", stored(all.substr(24))}});
  std::string area(48, '.');
  std::uint16_t length = 0;
  // The first part already fills the 24 announced, so the 12 more characters are refused with
  // kErrReplyTooLong and length stays at the total.
  EXPECT_EQ(Qor23C(&record_, 1, &length, area.data() + area.size() - 1),
            plclink::kErrReplyTooLong);
  EXPECT_EQ(length, 24);
  EXPECT_EQ(area.substr(0, 24), std::string(24, '.')) << "nothing is written below the total";
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("#RC"), std::string::npos) << "the rest of the answer is ended";
}

TEST_F(PlccmdTest, CommentDirectoryProbeAndRead) {
  start({{"10", "#23D", stored("$23" "0300" "0A0B0C")}, {"10", "#RC", stored("$RC00")}});
  // With a null length and area the call only probes, then ends the exchange.
  EXPECT_EQ(Qor23D(&record_, 1, nullptr, nullptr), 0);
  auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 2u) << "the probe ends the exchange";
  EXPECT_NE(texts[1].find("#RC"), std::string::npos);

  std::uint8_t area[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  std::uint16_t length = 0;
  // The pointer is the top of the four bytes: 0A, 0B and 0C go to area[3], area[2] and area[1],
  // leaving area[0] at 0xEE. A one-part read opens no window.
  EXPECT_EQ(Qor23D(&record_, 1, &length, area + 3), 0);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(area, area + 4),
            (std::vector<std::uint8_t>{0xEE, 0x0C, 0x0B, 0x0A}));
  EXPECT_TRUE(ui_.made.empty());
}

TEST_F(PlccmdTest, CommentDirectoryProbeGivesThePlcsRefusal) {
  start({{"10", "#23D", stored("!42")}});
  // A refusal at the probe is returned as its negated code.
  EXPECT_EQ(Qor23D(&record_, 1, nullptr, nullptr), -42);
}

TEST_F(PlccmdTest, CommentRecordReadAsksForAFailedPartAgainWhereThePlcTakesIt) {
  const std::string all = records(108);
  start({{"10", "#23C", more("$23" "6C00" + all.substr(0, 96))},
         {"10", "&", "", plclink::kErrCheckCode},
         {"10", "#RQ", stored(all.substr(96))},
         {"10", "#RC", stored("$RC00")}});
  std::string area(108, '.');
  std::uint16_t length = 0;
  // The check-code failure of the second part is returned, with length counting the 96 characters
  // stored before it.
  EXPECT_EQ(Qor23C(&record_, 1, &length, area.data() + 107), plclink::kErrCheckCode);
  EXPECT_EQ(length, 96) << "what came before the failure is reported";

  // Once station 1 reports kCapRepeatRequest, the failed part is asked for again with "#RQ" and
  // the read finishes all 108 characters.
  set_capabilities(1, plclink::kCapRepeatRequest);
  EXPECT_EQ(Qor23C(&record_, 1, &length, area.data() + 107), 0);
  EXPECT_EQ(length, 108);
  EXPECT_EQ(area, reversed(all));
  EXPECT_EQ(frame_texts().back(), "%01#RQ");
}

TEST(CommentReadDecoder, TakesUnitsUpToTheTotal) {
  struct Case {
    std::string name;
    CommentPart part;
    std::vector<std::string> parts;
    int result;
    int stored;
  };
  const std::string r12(12, 'r');
  // The head is "$23" and a length in four hex digits, low byte first ("1800" is 24). Records
  // count 12 characters each; directory bytes take two hex digits each. A cut record, odd digits,
  // a total not reached or another command's head give kErrBadReply; more than the total gives
  // kErrReplyTooLong; "!41" gives -41.
  const std::vector<Case> cases = {
      {"records", CommentPart::records, {"$231800" + r12 + r12 + "**\r"}, 0, 24},
      {"a cut record", CommentPart::records, {"$231800" + r12 + r12 + "abc**\r"},
       plclink::kErrBadReply, 0},
      {"fewer records than the total", CommentPart::records, {"$231800" + r12 + "**\r"},
       plclink::kErrBadReply, 0},
      {"more records than the total", CommentPart::records, {"$230C00" + r12 + r12 + "**\r"},
       plclink::kErrReplyTooLong, 0},
      {"bytes over two parts", CommentPart::directory, {"$230200" "01**&\r", "02**\r"}, 0, 2},
      {"more bytes than the total", CommentPart::directory, {"$230100" "0102**\r"},
       plclink::kErrReplyTooLong, 0},
      {"a length that is no number", CommentPart::directory, {"$23XY00**\r"},
       plclink::kErrBadReply, 0},
      {"a short head", CommentPart::records, {"$2318**\r"}, plclink::kErrBadReply, 0},
      {"odd pairs", CommentPart::directory, {"$230200" "010**\r"}, plclink::kErrBadReply, 0},
      {"an error", CommentPart::records, {"!41**\r"}, -41, 0},
      {"another command's answer", CommentPart::records, {"$3A1800" + r12 + r12 + "**\r"},
       plclink::kErrBadReply, 0},
      {"fewer bytes over two parts", CommentPart::directory, {"$230300" "01**&\r", "02**\r"},
       plclink::kErrBadReply, 1},
      {"records over two parts", CommentPart::records,
       {"$231800" + r12 + "**&\r", r12 + "**\r"}, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommentReadDecoder decoder(c.part);
    // Each part's result replaces the last, so only the final part's is compared. stored() keeps
    // what earlier parts gave, e.g. one byte when a three-byte total ends after two and the
    // failing last part adds none.
    int result = plclink::kMoreFrames;
    for (const std::string& part : c.parts) result = decoder.take(part);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(decoder.stored(), c.stored);
  }
}

}  // namespace
