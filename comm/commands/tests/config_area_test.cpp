// The configuration area in one batch: station fields, the write's frames
// (a pure table, and 26/27/100 words and station 0 on the stand-in
// manager's request log), the read's answer parts, its capacity and its
// window, and continuation frames that name the station as the first
// frame does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_texts.h"
#include "config_area/config_area.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

// Consecutive words from 0x3C00, so that a word out of place shows in any comparison.
std::vector<std::int16_t> ramp(int count, int from = 0x3C00) {
  std::vector<std::int16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::int16_t>(from + i));
  return words;
}

// The hex text of n words of w, starting at index from.
std::string text_of(const std::vector<std::int16_t>& w, std::size_t from, std::size_t n) {
  std::vector<std::uint16_t> part;
  for (std::size_t i = from; i < from + n; ++i) part.push_back(static_cast<std::uint16_t>(w[i]));
  return word_text(part);
}

// An answer with no data that asks for the next part.
std::string acknowledged() { return "**&\r"; }
std::string more(const std::string& text) { return text + "**&\r"; }

TEST(ConfigFrames, StationsAndWordsPerFrame) {
  struct Station {
    int station;
    const char* text;
  };
  // Stations 1 to 99 give their two decimal digits; 0, -1 and 100 give "EE", while 170 and 255
  // give "AA" and "FF".
  for (const Station& s : std::vector<Station>{
           {0, "EE"}, {1, "01"}, {99, "99"}, {100, "EE"}, {170, "AA"}, {255, "FF"}, {-1, "EE"}}) {
    EXPECT_EQ(config_station(s.station), s.text) << s.station;
  }
  struct Row {
    const char* name;
    std::string command;
    int words;
    std::size_t limit;
    std::vector<std::size_t> per_frame;
  };
  // With limit 118, the first frame holds 26 words: 9 command characters, 104 digits and "&" make
  // 114, plus 3 is 117, whereas 27 words would reach 121. Continuation frames with the 3-character
  // head hold 27 (3 + 108 + 1 + 3 = 115). In long frames, 508 and 510 words fit 2048 the same way,
  // and no words still give one frame.
  const std::vector<Row> rows = {
      {"26 words: one frame", "%01#CG110", 26, 118, {26}},
      {"27 words: 26 and 1", "%01#CG110", 27, 118, {26, 1}},
      {"100 words to EE", "%EE#CG110", 100, 118, {26, 27, 27, 20}},
      {"1100 in long frames", "<01#CG110", 1100, 2048, {508, 510, 82}},
      {"no words", "%01#CG110", 0, 118, {0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto words = ramp(r.words);
    // Continuation frames repeat only the first three characters, the station's head.
    const std::string head = r.command.substr(0, 3);
    const auto frames = config_write_frames(r.command, head, words, r.limit);
    ASSERT_EQ(frames.size(), r.per_frame.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const bool more_follow = i + 1 < frames.size();
      std::string expected = (i == 0 ? r.command : head) + text_of(words, at, r.per_frame[i]);
      if (more_follow) expected += "&";
      EXPECT_EQ(frames[i], expected) << i;
      // The 3 counted on top of each frame text must also fit within the limit.
      EXPECT_LE(frames[i].size() + 3, r.limit);
      at += r.per_frame[i];
    }
  }
}

TEST(ConfigFrames, AnswerPartsGiveTheTotalAndTheWords) {
  const auto w = ramp(6);
  std::vector<std::int16_t> out(4, -1);
  // The decoder stores into out, never more than its size of 4.
  ConfigAreaDecoder decoder(out);
  // The first part carries the head "$CG10", the announced total of 6 and two words.
  EXPECT_EQ(decoder.take(more("$CG10" + word_text({6}) + text_of(w, 0, 2))), 0);
  EXPECT_TRUE(decoder.announced());
  EXPECT_EQ(decoder.total(), 6);
  EXPECT_EQ(decoder.take(stored(text_of(w, 2, 4))), 0);
  // announced() holds while the answer is open and clears once its last part is taken.
  EXPECT_FALSE(decoder.announced());
  EXPECT_EQ(decoder.stored(), 4u) << "no more than the capacity";
  EXPECT_EQ(out, (std::vector<std::int16_t>{w[0], w[1], w[2], w[3]}));

  // Each is refused: a total cut short, odd digits, a head missing or foreign, non-hex text, or a
  // total of 1 or 3 against two words.
  for (const std::string& bad : {more("$CG10" "06"), stored("$CG10" "0600" "123"),
                                stored("0102XY04"),
                                // Another command's answer, and data without the head.
                                stored("$CG11" "0200" + text_of(w, 0, 2)),
                                stored(text_of(w, 0, 2)),
                                // More or fewer words than the total.
                                stored("$CG10" + word_text({1}) + text_of(w, 0, 2)),
                                stored("$CG10" + word_text({3}) + text_of(w, 0, 2))}) {
    std::vector<std::int16_t> room(4);
    ConfigAreaDecoder d(room);
    EXPECT_EQ(d.take(bad), plclink::kErrBadReply) << bad;
  }
  // The total counts over the parts: a later part past it, or a last one
  // short of it, is refused.
  for (const auto& [second, result] : std::vector<std::pair<std::string, int>>{
           {stored(text_of(w, 2, 4)), plclink::kOk},
           {stored(text_of(w, 2, 3)), plclink::kErrBadReply},
           {more(text_of(w, 2, 3)), plclink::kOk},
           {stored(text_of(w, 0, 5)), plclink::kErrBadReply}}) {
    std::vector<std::int16_t> room(8);
    ConfigAreaDecoder d(room);
    ASSERT_EQ(d.take(more("$CG10" + word_text({6}) + text_of(w, 0, 2))), plclink::kOk);
    EXPECT_EQ(d.take(second), result) << second;
  }
}

TEST_F(PlccmdTest, ConfigWritesSplitAsTheFramesAllow) {
  const auto w = ramp(100);
  const std::string first26 = "%01#CG110" + text_of(w, 0, 26);
  const std::string ee = "%EE#CG110" + text_of(w, 0, 26) + "&";
  start({{"10", "%01#CG110", acknowledged()},
         {"10", "%01" + text_of(w, 26, 1), stored("$CG11")},
         {"10", "%EE#CG110", acknowledged()},
         {"10", "%EE" + text_of(w, 26, 1), acknowledged()},
         {"10", "%EE" + text_of(w, 53, 1), acknowledged()},
         {"10", "%EE" + text_of(w, 80, 1), stored("$CG11")},
         {"10", "%02#CG110", stored("$CG11")}});
  // 26 words: one frame, no window.
  EXPECT_EQ(QorCG110(&record_, 2, 26, w.data()), 0);
  // One frame of 26 words to station 2, with no "&".
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%02#CG110" + text_of(w, 0, 26)}));
  EXPECT_TRUE(ui_.made.empty());

  // 27 words: 26 with "&", then 1.
  std::size_t before = frames().size();
  EXPECT_EQ(QorCG110(&record_, 1, 27, w.data()), 0);
  auto sent = frames();
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(sent[before].text, first26 + "&");
  EXPECT_EQ(sent[before + 1].text, "%01" + text_of(w, 26, 1));
  // Continuation frames carry exactly kRequestOneTry and nothing else.
  EXPECT_EQ(sent[before + 1].flags, plclink::kRequestOneTry);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrConfigWriteTitle));
  // For this write, the window's high mark is the word count, 27, not the frame count.
  EXPECT_EQ(ui_.made[0]->shown.high, 27);

  // 100 words to station 0: 26, then 27 a frame.
  before = frames().size();
  // Station 0 is addressed as "EE"; 100 words go as 26, 27, 27 and 20, the same split as in the
  // frame table.
  EXPECT_EQ(QorCG110(&record_, 0, 100, w.data()), 0);
  sent = frames();
  ASSERT_EQ(sent.size(), before + 4);
  EXPECT_EQ(sent[before].text, ee);
  EXPECT_EQ(sent[before + 1].text, "%EE" + text_of(w, 26, 27) + "&");
  EXPECT_EQ(sent[before + 2].text, "%EE" + text_of(w, 53, 27) + "&");
  EXPECT_EQ(sent[before + 3].text, "%EE" + text_of(w, 80, 20));
  ASSERT_EQ(ui_.made.size(), 2u);
  EXPECT_EQ(ui_.made[1]->positions.back(), 80) << "the words sent before the last answer";
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, ConfigReadStopsAtTheCapacityAndEndsTheAnswer) {
  const auto w = ramp(300);
  start({{"10", "#CG100", more("$CG10" + word_text({300}) + text_of(w, 0, 24))},
         {"10", "%01&", more(text_of(w, 24, 27))},
         {"10", "#RC", stored("$RC00")}});
  std::vector<std::int16_t> out(100, 0);
  std::int16_t count = -1;
  // The read stops once 100 words, the capacity, are stored, though 300 were announced, and it
  // returns kMoreFrames.
  EXPECT_EQ(QorCG100(&record_, 1, 100, out.data(), &count), plclink::kMoreFrames);
  EXPECT_EQ(count, 100);
  // out[99] lies 21 words into the third continuation part: 24 + 27 + 27 = 78, and 99 - 78 = 21.
  EXPECT_EQ(out[99], w[24 + 21]) << "the stand-in repeats its part";
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrConfigReadTitle));
  // The window's high mark is the announced total, 300.
  EXPECT_EQ(ui_.made[0]->shown.high, 300);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 5u) << "24 + 3 x 27 words reach 100, then the end";
  EXPECT_EQ(texts[0], "%01#CG100");
  EXPECT_EQ(texts[3], "%01&");
  EXPECT_NE(texts[4].find("#RC"), std::string::npos);
  // The continuation request, like those of the writes, carries exactly kRequestOneTry.
  EXPECT_EQ(frames()[1].flags, plclink::kRequestOneTry);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, ConfigReadOfTheUnitContinuesWithItsName) {
  const auto w = ramp(30);
  start({{"10", "%AA#CG100", more("$CG10" + word_text({30}) + text_of(w, 0, 24))},
         {"10", "%AA&", stored(text_of(w, 24, 6))},
         {"10", "%EE#CG100", stored("$CG10" + word_text({2}) + text_of(w, 0, 2))},
         {"10", "%FF", stored("$CG11")},
         {"10", "%03#CG100", stored("$CG10" + word_text({30}) + text_of(w, 0, 24))}});
  std::vector<std::int16_t> out(40, 0);
  std::int16_t count = -1;
  // Station 170 is "AA", and its continuation frame names it as well ("%AA&"), so 24 and 6 words
  // make the announced 30.
  EXPECT_EQ(QorCG100(&record_, 170, 40, out.data(), &count), 0);
  EXPECT_EQ(count, 30);
  EXPECT_EQ(out[29], w[29]);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%AA#CG100", "%AA&"}));
  // Station 0 and stations no two digits name go as "EE".
  EXPECT_EQ(QorCG100(&record_, 120, 40, out.data(), nullptr), 0);
  // A null count is accepted; station 120 is sent as "EE".
  EXPECT_EQ(frame_texts().back(), "%EE#CG100");
  EXPECT_EQ(QorCG110(&record_, 255, 20, w.data()), 0);
  EXPECT_EQ(frame_texts().back(), "%FF#CG110" + text_of(w, 0, 20));
  // An answer that ends before the words it announced is no area.
  EXPECT_EQ(QorCG100(&record_, 3, 40, out.data(), &count), plclink::kErrBadReply);
  // The count holds the 24 words stored before the answer ended short of its 30.
  EXPECT_EQ(count, 24);
}

}  // namespace
