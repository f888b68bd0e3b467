// The memory-card transfers: the decoder of read answers and the checks
// of write answers as tables, and the frames each command sends (its plan
// of parts, lock, window) on the stand-in manager's request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_texts.h"
#include "memory_card/card_frames.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/codes.h"
#include "plclink/plclink.h"
#include "testsupport/environment.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

// Adds the more-to-come ending to a reply part, so the decoder or command expects another part.
std::string more(const std::string& text) { return text + "**&\r"; }

// Words as the card sends them: four digits, high byte first.
std::string card_words(const std::vector<std::uint16_t>& words) {
  // "%04X" gives 0x1234 as "1234", high byte first as the card's answers carry words.
  std::string text;
  char digits[8];
  for (const std::uint16_t w : words) {
    std::snprintf(digits, sizeof digits, "%04X", w);
    text += digits;
  }
  return text;
}

// Words from, from + 0x0101, ...: the default gives 0x0100, 0x0201, 0x0302, so neighbouring words
// and their two bytes differ.
std::vector<std::uint16_t> ramp(std::size_t count, std::uint16_t from = 0x0100) {
  std::vector<std::uint16_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(from + i * 0x0101);
  return words;
}

// A card name on the line.
std::string name_digits(const char* name) {
  // Each of the kCardNameMost bytes as two upper-case hexadecimal digits, "00" past the end of
  // name; a longer name is cut at kCardNameMost bytes.
  std::string text;
  char pair[3];
  const std::size_t length = std::strlen(name);
  for (std::size_t i = 0; i < kCardNameMost; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", i < length ? static_cast<unsigned char>(name[i]) : 0);
    text += pair;
  }
  return text;
}

// The decoder keeps an unfinished word across parts: "111122" then "22" "3333" gives 0x1111,
// 0x2222, 0x3333, and "111" then "1" completes 0x1111. A half word left at the last part, or one
// digit followed by too few, gives kErrBadReply. Status 13 maps to kCardNoSuchFile and 6 to
// kCardStatusBase - 6, even in a part with more.
TEST(CardFrames, ReadDecoderTakesPartsWithTheHalfWordCarry) {
  struct Row {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::uint16_t> words;
    int result;  // of the last part
    const char* echo = "IC01";  // the read's command
    // With -1 no count is fixed, so a file read may end short ("a file ends before the range");
    // with 2 fixed, one word is kErrBadReply even when the shortfall comes after a part boundary.
    std::int64_t exact = -1;    // the words the frame fixes
  };
  const std::vector<Row> rows = {
      {"one part", {stored("$IC0100" "12340A0B")}, {0x1234, 0x0A0B}, 0},
      {"a word split over two parts",
       {more("$IC0100" "111122"), stored("22" "3333")}, {0x1111, 0x2222, 0x3333}, 0},
      {"parts of whole words", {more("$IC0F00" "1111"), more("2222"), stored("3333")},
       {0x1111, 0x2222, 0x3333}, 0, "IC0F"},
      {"no data", {stored("$IC0100")}, {}, 0},
      {"lower-case digits", {stored("$IC0100" "abcd")}, {0xABCD}, 0},
      {"card status 13", {stored("$IC0113")}, {}, kCardNoSuchFile},
      {"card status 6 in a part with more", {more("$IC0106" "1111")}, {},
       plclink::kCardStatusBase - 6},
      {"the PLC's refusal", {stored("!41")}, {}, -41},
      {"a refusal after a part", {more("$IC0100" "1111"), stored("!61")}, {0x1111}, -61},
      {"a first part without $", {stored("1111")}, {}, plclink::kErrBadReply},
      {"a status that is not digits", {stored("$IC01A0" "1111")}, {}, plclink::kErrBadReply},
      {"half a word at the end", {stored("$IC0100" "111122")}, {0x1111},
       plclink::kErrBadReply},
      {"a word cut after three digits", {more("$IC0100" "111"), stored("1" "2222")},
       {0x1111, 0x2222}, 0},
      {"one digit of a word, then too few", {more("$IC0100" "1"), stored("11")}, {},
       plclink::kErrBadReply},
      {"not a digit", {stored("$IC0100" "12G4")}, {}, plclink::kErrBadReply},
      {"a half word that is never completed", {more("$IC0100" "11"), stored("")}, {},
       plclink::kErrBadReply},
      {"another read's answer", {stored("$IC0F00" "1111")}, {}, plclink::kErrBadReply},
      {"another read's part after the first", {more("$IC0100" "1111"), stored("$IC0F00" "2222")},
       {0x1111}, plclink::kErrBadReply},
      {"the words the frame fixes", {stored("$IC0F00" "1111" "2222")}, {0x1111, 0x2222}, 0,
       "IC0F", 2},
      {"fewer words than the frame fixes", {stored("$IC0F00" "1111")}, {0x1111},
       plclink::kErrBadReply, "IC0F", 2},
      {"fewer words after a part boundary", {more("$IC0A00" "1111"), stored("22")}, {0x1111},
       plclink::kErrBadReply, "IC0A", 2},
      {"a file ends before the range", {stored("$IC0100" "1111")}, {0x1111}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new decoder per row, since the carried digits live in it between take calls.
    CardReadDecoder decoder(r.echo, r.exact);
    std::vector<std::uint16_t> words;
    int result = plclink::kOk;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
      // take appends each part's words to words, so a failing row still shows what was decoded
      // before the failure, e.g. 0x1111 before a "!61".
      result = decoder.take(r.parts[i], words);
      // Each part but the last must ask for more; if one ends the answer early the row stops
      // there.
      if (i + 1 < r.parts.size()) ASSERT_EQ(result, plclink::kMoreFrames);
    }
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(words, r.words);
  }
}

// card_write_parts splits words into a first part of up to first words and later parts of up to
// later: 51 words with 23 and 27 are 23 + 27 + 1, three parts. Zero words still take one part,
// carrying nothing.
TEST(CardFrames, WritePlansAndReplies) {
  struct Plan {
    std::int64_t words;
    int first, later, parts;
    std::vector<int> carried;
  };
  for (const Plan& p : std::vector<Plan>{{0, 19, 27, 1, {0}},
                                         {19, 19, 27, 1, {19}},
                                         {20, 19, 27, 2, {19, 1}},
                                         {501, 501, 510, 1, {501}},
                                         {502, 501, 510, 2, {501, 1}},
                                         {50, 23, 27, 2, {23, 27}},
                                         {51, 23, 27, 3, {23, 27, 1}},
                                         {18, 17, 27, 2, {17, 1}}}) {
    SCOPED_TRACE(p.words);
    ASSERT_EQ(card_write_parts(p.words, p.first, p.later), p.parts);
    for (int i = 0; i < p.parts; ++i) {
      EXPECT_EQ(card_part_words(p.words, p.first, p.later, i), p.carried[i]);
    }
  }

  struct Reply {
    std::string text;
    bool last, status_on_more;
    int result;
    const char* echo = "IC02";  // the write's command
  };
  // A status in a part with more is read only when status_on_more is set: "$IC0206" then gives
  // kCardStatusBase - 6, while "$IC1006" without it goes on. The last part's status is read either
  // way ("$IC0213" gives kCardNoSuchFile), "!" gives its number negated, and an empty or shortened
  // answer or another command's echo gives kErrBadReply.
  for (const Reply& r : std::vector<Reply>{
           {more(""), false, true, plclink::kMoreFrames},  // the plain acknowledgement
           {more("$IC0200"), false, true, plclink::kMoreFrames},
           {more("$IC0206"), false, true, plclink::kCardStatusBase - 6},
           {more("$IC1006"), false, false, plclink::kMoreFrames, "IC10"},
           {stored("!41"), false, false, -41},
           {stored("$IC0200"), true, true, 0},
           {stored("$IC0213"), true, false, kCardNoSuchFile},
           {stored("!42"), true, true, -42},
           {stored(""), true, true, plclink::kErrBadReply},
           {stored("$IC"), true, true, plclink::kErrBadReply},
           // Another command's answer, last part or not.
           {stored("$IC0D00"), true, true, plclink::kErrBadReply},
           {more("$IC0100"), false, true, plclink::kErrBadReply},
           {more("$IC0200"), false, false, plclink::kErrBadReply, "IC10"}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(card_write_reply(r.text, r.echo, r.last, r.status_on_more), r.result);
  }
}

TEST(CardFrames, NamesAndScratchNames) {
  // Names up to "ABCDEFGH.IJK" are accepted and encode as name_digits does; one more character
  // before the dot, or null, gives no value.
  EXPECT_EQ(card_name_digits(*card_name_bytes("PROG.DAT")), name_digits("PROG.DAT"));
  EXPECT_EQ(card_name_digits(*card_name_bytes("ABCDEFGH.IJK")), name_digits("ABCDEFGH.IJK"));
  EXPECT_FALSE(card_name_bytes("ABCDEFGHI.JKL"));
  EXPECT_FALSE(card_name_bytes(nullptr));
  // From these rows a scratch name is "DUMI." and one letter in either case ("DUMI.A", "dumi.p");
  // "DUMI.Q", two letters, no extension or a longer stem are not.
  for (const auto& [name, scratch] : std::vector<std::pair<const char*, bool>>{
           {"DUMI.A", true}, {"dumi.p", true}, {"DUMI.Q", false}, {"DUMI.AB", false},
           {"DUMI", false}, {"XDUMI.A", false}}) {
    EXPECT_EQ(is_card_scratch_name(*card_name_bytes(name)), scratch) << name;
  }
}

// ---------------------------------------------------------------------------
// Frame plans on the stand-in manager. Every frame is answered "$", the
// row's command and card status 0, so that each row shows the plan alone.

struct PlanRow {
  const char* name;
  std::function<int(OpenRecord*)> call;
  std::vector<std::string> frames;  // in full, or up to their first "*"
  bool window;                      // several parts: lock, window, single tries
};

class CardPlanTest : public PlccmdTest {
 protected:
  void run_rows(const std::vector<PlanRow>& rows) {
    // One rule a frame, in the order the rows send them: the rule of a
    // frame is the first unused one its text matches.
    std::vector<testsupport::ScriptRule> rules;
    for (const PlanRow& r : rows) {
      const std::string& first = r.frames.front();
      // Every frame of a row gets one answer built from its first frame: "$", the four characters
      // after "#", then status "00", so "%EE#IC02..." and its later parts are all answered
      // "$IC0200". The pattern is the frame up to its "*".
      const std::string answer = stored("$" + first.substr(first.find('#') + 1, 4) + "00");
      for (const std::string& frame : r.frames) {
        rules.push_back({"*", frame.substr(0, frame.find('*')), answer});
      }
    }
    start(rules);
    // The capability goes to the station QorCheckUnitNo gives for 5; the rows at station 5 then
    // show "<" frames and longer parts, QorIC02File excepted.
    set_capabilities(QorCheckUnitNo(&record_, 5), plclink::kCapExtendedCommands);
    std::vector<int> owners;
    ui_.on_pump = [&] { owners.push_back(lock_owner()); };
    for (const PlanRow& r : rows) {
      SCOPED_TRACE(r.name);
      // Taken before the call so the row compares only the frames and windows it adds.
      const std::size_t before = frames().size();
      const std::size_t windows = ui_.made.size();
      owners.clear();
      EXPECT_EQ(r.call(&record_), 0);
      auto sent = frames();
      sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
      ASSERT_EQ(sent.size(), r.frames.size());
      for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string& want = r.frames[i];
        const std::size_t star = want.find('*');
        if (star == std::string::npos) {
          EXPECT_EQ(sent[i].text, want) << "frame " << i;
        } else {
          // With "*", only the text before it is compared and the number after it is the frame's
          // full length: sized("%EE", 27, true) is "%EE*112", 3 + 108 + 1.
          EXPECT_EQ(sent[i].text.substr(0, star), want.substr(0, star)) << "frame " << i;
          // "*" and a size: the frame's length.
          EXPECT_EQ(sent[i].text.size(), std::stoul(want.substr(star + 1))) << "frame " << i;
        }
        EXPECT_EQ(sent[i].flags, r.window ? plclink::kRequestOneTry : 0u) << "frame " << i;
      }
      EXPECT_EQ(ui_.made.size() - windows, r.window ? 1u : 0u);
      if (r.window) {
        EXPECT_EQ(ui_.made.back()->shown.title, command_string(kStrCardTitle));
        // One pump per frame sent, each with this task holding the lock.
        EXPECT_EQ(owners, std::vector<int>(sent.size(), record_.task_number))
            << "the lock is held over every part";
      }
      EXPECT_EQ(lock_owner(), 0);
    }
  }
};

// The length of a frame of `words` words after `head` characters, "&"
// when more follow.
std::string sized(const std::string& head, std::size_t words, bool more_follow) {
  // Four characters a word plus one for "&": sized("%EE#IC0D00001000003F", 23, true) ends "*113",
  // 20 + 92 + 1.
  return head + "*" + std::to_string(head.size() + 4 * words + (more_follow ? 1 : 0));
}

TEST_F(CardPlanTest, WritesCutTheirWordsIntoParts) {
  const auto words = ramp(600);
  const std::uint16_t* w = words.data();
  const std::string prog = name_digits("PROG.DAT");
  // 93 bytes of a PC file: 46 words and one more byte, announced as 94.
  const auto pc_file = testsupport::make_temp_dir("card") / "prog.bin";
  std::vector<std::uint16_t> file_words = ramp(47);
  file_words[46] &= 0x00FF;
  {
    std::FILE* out = std::fopen(pc_file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Writes the first 93 bytes of the 47 words, leaving out the second byte of the last one.
    std::fwrite(file_words.data(), 1, 93, out);
    std::fclose(out);
  }
  const auto pc_words = [&](std::size_t from, std::size_t n) {
    return card_words({file_words.begin() + from, file_words.begin() + from + n});
  };
  // QorIC02 announces bytes in six hexadecimal digits, 38 as "000026" and 1002 as "0003EA", with
  // 19 words in a first short part and 501 in a first long one. QorIC0D gives its last address,
  // 0x10 + 2 × 23 - 1 = 0x3D; QorIC10 announces 17 words as 34 bytes, "000022"; QorIC09 and
  // QorIC09New announce words, 600 as "000258", sent 506 then 94.
  run_rows({
      {"QorIC02 of 19 words: one part",
       [&](OpenRecord* r) { return QorIC02(r, 0, "PROG.DAT", 38, w); },
       {"%EE#IC02" + prog + "000026" + card_words({words.begin(), words.begin() + 19})},
       false},
      {"QorIC02 of 20 words: 19 and 1",
       [&](OpenRecord* r) { return QorIC02(r, 1, "PROG.DAT", 40, w); },
       {"%01#IC02" + prog + "000028" + card_words({words.begin(), words.begin() + 19}) + "&",
        "%01" + card_words({words[19]})},
       true},
      {"QorIC02 in long frames: 501 words one part",
       [&](OpenRecord* r) { return QorIC02(r, 5, "PROG.DAT", 1002, w); },
       {sized("<05#IC02" + prog + "0003EA", 501, false)},
       false},
      {"QorIC02 in long frames: 502 words 501 and 1",
       [&](OpenRecord* r) { return QorIC02(r, 5, "PROG.DAT", 1004, w); },
       {sized("<05#IC02" + prog + "0003EC", 501, true), "<05" + card_words({words[501]})},
       true},
      {"QorIC02File after long frames: parts of 19 and 27 words",
       [&](OpenRecord* r) { return QorIC02File(r, 5, "PROG.DAT", pc_file.c_str()); },
       {"%05#IC02" + prog + "00005E" + pc_words(0, 19) + "&", "%05" + pc_words(19, 27) + "&",
        "%05" + pc_words(46, 1)},
       true},
      {"QorIC0D of 23 words: one part",
       [&](OpenRecord* r) { return QorIC0D(r, 0, 0x10, 23, w); },
       {"%EE#IC0D00001000003D" + card_words({words.begin(), words.begin() + 23})},
       false},
      {"QorIC0D of 24 words: 23 and 1",
       [&](OpenRecord* r) { return QorIC0D(r, 0, 0x10, 24, w); },
       {sized("%EE#IC0D00001000003F", 23, true), "%EE" + card_words({words[23]})},
       true},
      {"QorIC0D of 256 words at 0x100 ends at 0x2FF",
       [&](OpenRecord* r) { return QorIC0D(r, 0, 0x100, 256, w); },
       [] {
         // 256 words at 0x100 end at 0x100 + 512 - 1 = 0x2FF and go as 23 + 8 × 27 + 17 words.
         std::vector<std::string> plan{sized("%EE#IC0D0001000002FF", 23, true)};
         for (int i = 0; i < 8; ++i) plan.push_back(sized("%EE", 27, true));
         plan.push_back(sized("%EE", 17, false));
         return plan;
       }(),
       true},
      {"QorIC10 of 17 words: one part",
       [&](OpenRecord* r) { return QorIC10(r, 0, "PROG.DAT", 4, 17, w); },
       {sized("%EE#IC10" + prog + "000004000022", 17, false)},
       false},
      {"QorIC10 of 18 words: 17 and 1",
       [&](OpenRecord* r) { return QorIC10(r, 0, "PROG.DAT", 4, 18, w); },
       {sized("%EE#IC10" + prog + "000004000024", 17, true), sized("%EE", 1, false)},
       true},
      {"QorIC09New of 23 words: one part",
       [&](OpenRecord* r) { return QorIC09New(r, 0, 0x20, 23, w, 1); },
       {sized("%EE#IC09000020000017", 23, false)},
       false},
      {"QorIC09New of 24 words: 23 and 1",
       [&](OpenRecord* r) { return QorIC09New(r, 0, 0x20, 24, w, 1); },
       {sized("%EE#IC09000020000018", 23, true), sized("%EE", 1, false)},
       true},
      {"QorIC09New of 50 words: 23 and 27",
       [&](OpenRecord* r) { return QorIC09New(r, 0, 0x20, 50, w, 1); },
       {sized("%EE#IC09000020000032", 23, true), sized("%EE", 27, false)},
       true},
      {"QorIC09New of 51 words: three parts",
       [&](OpenRecord* r) { return QorIC09New(r, 0, 0x20, 51, w, 1); },
       {sized("%EE#IC09000020000033", 23, true), sized("%EE", 27, true), sized("%EE", 1, false)},
       true},
      {"QorIC09 to a station that takes long frames: 506 and 510",
       [&](OpenRecord* r) { return QorIC09(r, 5, 0, 600, w); },
       {sized("<05#IC09000000000258", 506, true), sized("<05", 94, false)},
       true},
  });
}

TEST_F(PlccmdTest, ExtendedReadEstimatesItsFramesForTheLockAndWindow) {
  const auto words = ramp(26);
  // "#IC0A000000000019" asks for 0x19 = 25 words, answered in one frame, so there is no window and
  // the frame goes without kRequestOneTry.
  start({{"10", "#IC0A000000000019", stored("$IC0A00" + card_words({words.begin(), words.begin() + 25}))},
         {"10", "#IC0A00000000001A", more("$IC0A00" + card_words({words.begin(), words.begin() + 25}) + "01")},
         {"10", "%EE&", stored("02")}});
  std::vector<std::uint16_t> got(26);
  EXPECT_EQ(QorIC0ANew(&record_, 0, 0, 25, got.data(), 1), 0);
  EXPECT_TRUE(ui_.made.empty());
  EXPECT_EQ(frames().back().flags, 0u);
  EXPECT_EQ(std::vector<std::uint16_t>(got.begin(), got.begin() + 25),
            std::vector<std::uint16_t>(words.begin(), words.begin() + 25));

  std::vector<int> owners;
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  // Twenty-six words ("...1A") come back as 25 words and "01"; the next part's "02" completes
  // 0x0102, so two frames, two pumps under this task's lock and one window.
  EXPECT_EQ(QorIC0ANew(&record_, 0, 0, 26, got.data(), 1), 0);
  EXPECT_EQ(got[25], 0x0102) << "the word split between the parts";
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.message, command_string(kStrCardReadMessage));
  EXPECT_EQ(owners, std::vector<int>(2, record_.task_number));
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#IC0A000000000019", "%EE#IC0A00000000001A", "%EE&"}));

  // Refused before anything is sent.
  EXPECT_EQ(QorIC0ANew(&record_, 0, 0, -1, got.data(), 1), plclink::kErrReversedRange);
  // A count of -1 is a reversed range, 0 is below one, and a start of 0xFFFFFF with two words is a
  // bad argument.
  EXPECT_EQ(QorIC0ANew(&record_, 0, 0, 0, got.data(), 1), plclink::kErrCountBelowOne);
  EXPECT_EQ(QorIC0ANew(&record_, 0, 0xFFFFFF, 2, got.data(), 1), plclink::kErrBadArgument);
  EXPECT_EQ(QorIC09New(&record_, 0, 0, -1, got.data(), 1), plclink::kErrReversedRange);
  // Still only the three frames of the two reads above.
  EXPECT_EQ(frames().size(), 3u);
}

TEST_F(PlccmdTest, ReadsReckonTheirFramesForTheLockAndWindow) {
  const std::string prog = name_digits("PROG.DAT");
  // The card's bytes come whole; the file is empty.
  start({{"10", "#IC0F000000000031", stored("$IC0F00" + card_words(ramp(25)))},
         {"10", "#IC0F000000000063", stored("$IC0F00" + card_words(ramp(50)))},
         {"10", "#IC01", stored("$IC0100")}});
  set_capabilities(QorCheckUnitNo(&record_, 5), plclink::kCapExtendedCommands);
  std::vector<int> owners;
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  struct Row {
    const char* name;
    std::function<int(std::int32_t*, std::uint16_t*)> call;
    std::string frame;
    bool window;
    std::vector<int> owners;  // the lock at each pump
    int count;                // words read
  };
  const int task = record_.task_number;
  // QorIC0F takes a byte range: 0 to 49 ("...0031") is 25 words in one frame, while 0 to 99
  // ("...0063") is 50 words, for which the call reckons two frames and so takes the lock and a
  // window although the answer comes whole. QorIC01 at station 5 covers 0 to 1018 in one long
  // frame, and the empty file leaves the count at 0.
  const std::vector<Row> rows = {
      {"QorIC0F of 50 bytes: one frame, no lock",
       [&](std::int32_t* n, std::uint16_t* w) { return QorIC0F(&record_, 0, 0, 49, n, w); },
       "%EE#IC0F000000000031", false, {}, 25},
      {"QorIC0F of 100 bytes: two frames reckoned",
       [&](std::int32_t* n, std::uint16_t* w) { return QorIC0F(&record_, 0, 0, 99, n, w); },
       "%EE#IC0F000000000063", true, {task}, 50},
      {"QorIC01 in long frames",
       [&](std::int32_t* n, std::uint16_t* w) { return QorIC01(&record_, 5, 0, 1018, "PROG.DAT", n, w); },
       "<05#IC01000000" "0003FA" + prog, false, {}, 0},
      {"QorIC01 to the end of the file: the bar ends full",
       [&](std::int32_t* n, std::uint16_t* w) { return QorIC01(&record_, 1, 0x10, 0xFFFFFF, "PROG.DAT", n, w); },
       "%01#IC01000010FFFFFF" + prog, true, {task, task}, 0},  // one more step for the full bar
  };
  std::vector<std::uint16_t> words(50);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t windows = ui_.made.size();
    owners.clear();
    std::int32_t count = -1;
    EXPECT_EQ(r.call(&count, words.data()), 0);
    EXPECT_EQ(count, r.count);
    EXPECT_EQ(frames().back().text, r.frame);
    EXPECT_EQ(frames().back().flags, r.window ? plclink::kRequestOneTry : 0u);
    ASSERT_EQ(ui_.made.size() - windows, r.window ? 1u : 0u);
    EXPECT_EQ(owners, r.owners);
  }
  const auto& last = *ui_.made.back();
  EXPECT_EQ(last.positions.back(), last.shown.high) << "the full bar after the last part";
  // The steps are 0xFFFFFF - 0x10 divided by 53, rounded up; after the empty file the last
  // position still reaches that high mark.
  EXPECT_EQ(last.shown.high, (0xFFFFFF - 0x10 + 52) / 53);
}

TEST_F(PlccmdTest, ReadsStoreNoMoreThanTheirRange) {
  // Three words for a range of two: the answer is ended, two kept.
  start({{"10", "#IC0F000000000003", more("$IC0F00" "111122223333")},
         {"10", "#RC", stored("$RC0")},
         {"10", "#IC0F000000000002", stored("$IC0F00" "11112222")}});
  std::vector<std::uint16_t> words(4, 0x5555);
  std::int32_t count = -1;
  EXPECT_EQ(QorIC0F(&record_, 0, 0, 3, &count, words.data()), plclink::kErrReplyTooLong);
  EXPECT_EQ(count, 2);
  // The third word is never stored, so words[2] keeps 0x5555, and instead of a next-part request
  // an "#RC" frame follows.
  EXPECT_EQ(words, (std::vector<std::uint16_t>{0x1111, 0x2222, 0x5555, 0x5555}));
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("#RC"), std::string::npos) << "the PLC's answer was ended";

  // An odd range of 3 bytes holds two words.
  EXPECT_EQ(QorIC0F(&record_, 0, 0, 2, &count, words.data()), 0);
  EXPECT_EQ(count, 2);
  // A start of 3 past the end of 2 is a reversed range; a start of -1 or an end of 0x1000000 is a
  // bad argument.
  EXPECT_EQ(QorIC0F(&record_, 0, 3, 2, &count, words.data()), plclink::kErrReversedRange);
  EXPECT_EQ(QorIC0F(&record_, 0, -1, 2, &count, words.data()), plclink::kErrBadArgument);
  EXPECT_EQ(QorIC0F(&record_, 0, 0, 0x1000000, &count, words.data()), plclink::kErrBadArgument);
}

TEST_F(PlccmdTest, OddByteCountSendsItsLastByteAlone) {
  start({{"10", "#IC02", stored("$IC0200")}});
  // Exactly five bytes: reading a whole last word would read past them.
  auto bytes = std::make_unique<std::uint8_t[]>(5);
  const std::uint8_t data[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
  std::memcpy(bytes.get(), data, 5);
  EXPECT_EQ(QorIC02(&record_, 0, "ODD.BIN", 5,
                    reinterpret_cast<const std::uint16_t*>(bytes.get())),
            0);
  // Bytes pair low byte first into 0x0201 and 0x0403, and the odd last byte becomes 0x0005; each
  // goes high byte first, and the count "000006" rounds 5 up to whole words.
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%EE#IC02" + name_digits("ODD.BIN") + "000006" "0201" "0403" "0005"}));
  // Zero bytes with a null buffer send the header alone, with count "000000".
  EXPECT_EQ(QorIC02(&record_, 0, "EMPTY", 0, nullptr), 0);
  EXPECT_EQ(frame_texts().back(), "%EE#IC02" + name_digits("EMPTY") + "000000");

  // Names a write may not take, and counts that do not fit.
  const std::uint16_t word = 1;
  // Scratch names and a name too long are refused by QorIC02 and QorIC10 alike; with the count and
  // station refusals below, only the two writes above reach the log.
  for (const char* name : {"DUMI.A", "dumi.p", "TOOLONGNAME.TXT"}) {
    EXPECT_EQ(QorIC02(&record_, 0, name, 2, &word), plclink::kErrBadArgument) << name;
    EXPECT_EQ(QorIC10(&record_, 0, name, 0, 1, &word), plclink::kErrBadArgument) << name;
  }
  EXPECT_EQ(QorIC02(&record_, 0, "A", -1, &word), plclink::kErrReversedRange);
  EXPECT_EQ(QorIC0D(&record_, 0, 0, -1, &word), plclink::kErrReversedRange);
  EXPECT_EQ(QorIC0D(&record_, 0, 0xFFFFFF, 1, &word), plclink::kErrBadArgument);
  EXPECT_EQ(QorIC02(&record_, 100, "A", 2, &word), plclink::kErrBadArgument);
  EXPECT_EQ(frame_texts().size(), 2u);
}

TEST_F(PlccmdTest, CancelledFileWriteRemovesTheFileAndTheScratchFiles) {
  // DUMI.C is not there at the first cancel; at the second its deletion is
  // refused (access denied), which ends the clean-up.
  const std::string dumi_c = "#IC04" + name_digits("DUMI.C");
  start({{"10", "#IC02", more("")},
         {"10", "#RC", stored("$RC0")},
         {"10", dumi_c, stored("$IC0413")},
         {"10", dumi_c, stored("$IC0406")},
         {"10", "#IC04", stored("$IC0413")}});
  struct Row {
    const char* name;
    int result;
    std::size_t deletions;
  };
  ui_.cancel_at_pump = 1;
  const auto words = ramp(60);
  // 120 bytes are 60 words, so the write has several parts and the first pump cancels after the
  // first. The clean-up sends one abort, deletes PROG.DAT, then DUMI.A onwards: status 13 lets it
  // go on through 16 scratch names, 17 deletions ending kErrCancelled, while status 06 for DUMI.C
  // stops it after four with kCardStatusBase - 6.
  for (const Row& r : std::vector<Row>{
           {"none of the files is there", plclink::kErrCancelled, 17},
           {"a deletion refused", plclink::kCardStatusBase - 6, 4}}) {
    SCOPED_TRACE(r.name);
    const std::size_t before = frame_texts().size();
    EXPECT_EQ(QorIC02(&record_, 0, "PROG.DAT", 120, words.data()), r.result);
    auto texts = frame_texts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(texts.size(), 2 + r.deletions);
    EXPECT_NE(texts[1].find("#RC"), std::string::npos) << "one QorAbort after the first part";
    EXPECT_EQ(texts[2], "%EE#IC04" + name_digits("PROG.DAT"));
    for (std::size_t i = 1; i < r.deletions; ++i) {
      // Scratch names run DUMI.A, DUMI.B, ... from texts[3] on.
      const char name[] = {'D', 'U', 'M', 'I', '.', static_cast<char>('A' + i - 1), 0};
      EXPECT_EQ(texts[2 + i], "%EE#IC04" + name_digits(name));
    }
    EXPECT_EQ(lock_owner(), 0);
    EXPECT_TRUE(plclink_test::task_mutex_free(record_.task_number));
  }
}

TEST_F(PlccmdTest, WriteStopsAtACardStatusOfAPart) {
  // An absolute write reads the status of a "$" part; an update does not.
  start({{"10", "#IC0D", more("$IC0D06")}, {"10", "#IC10", more("$IC1006")},
         {"10", "", stored("$IC1000")}});
  const auto words = ramp(30);
  // QorIC0D's first part gets "$IC0D06" with more, so status 6 is read and the write stops after
  // one frame. QorIC10's first part gets "$IC1006" with more, its status is passed over, and the
  // second frame, matched by the empty pattern, gets "$IC1000": 0 after two frames.
  EXPECT_EQ(QorIC0D(&record_, 0, 0, 30, words.data()), plclink::kCardStatusBase - 6);
  EXPECT_EQ(frame_texts().size(), 1u);
  EXPECT_EQ(QorIC10(&record_, 0, "A.B", 0, 30, words.data()), 0);
  EXPECT_EQ(frame_texts().size(), 3u);
}

}  // namespace
