// Ladder block write and insert while running: the frames a block takes
// (a table on the stand-in manager's request log), the lock and window of
// a block over several frames, the PLC's program check in the final
// answer, and the refusals before anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_texts.h"
#include "ladder/ladder_writes.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

// Consecutive words 0x4100, 0x4101, ... differ from each other, so a frame that carries the wrong
// slice of the block no longer matches its expected text.
std::vector<std::uint16_t> ramp(int count) {
  std::vector<std::uint16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(0x4100 + i));
  return words;
}

// The n words starting at index from, as frame text; from + n must not pass w.size(). For 34
// words, words_of(w, 17, 17) is the second frame's data.
std::string words_of(const std::vector<std::uint16_t>& w, std::size_t from, std::size_t n) {
  return word_text({w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(from + n)});
}

// A frame acknowledged with more to come, as the reply area holds it.
std::string acknowledged() { return "**&\r"; }

// The text is the start character, a two-character station, "#", the command, then fixed-width
// numbers, so the first row is "%" "01" "#" "31" "00100" "00120" "0003". A true first field gives
// "32" and drops the second five-digit number, block 2 adds "EX0031" "02", station 0 shows as
// "EE", block -3 adds nothing just as 0 does, and a number too wide for its field empties the
// text.
TEST(LadderFrames, CommandTextsAndFinalAnswers) {
  struct Row {
    LadderRequest request;
    char start;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{false, 1, 0, 100, 120, 3}, '%', "%01#3100100001200003"},
      {{false, 5, 2, 100, 120, 3}, '%', "%05#EX00310200100001200003"},
      {{true, 1, 0, 100, 0, 3}, '%', "%01#32001000003"},
      {{true, 0, -3, 7, 0, 500}, '<', "<EE#32000070500"},
      {{false, 100, 0, 1, 2, 3}, '%', ""},      // no station of two characters
      {{false, 1, 100, 1, 2, 3}, '%', ""},      // no block number of two digits
      {{false, 1, 0, 100000, 2, 3}, '%', ""},   // first number over five digits
      {{false, 1, 0, 1, -1, 3}, '%', ""},
      {{true, 1, 0, 1, 0, 10000}, '%', ""},     // count over four digits
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ladder_command(r.request, r.start), r.text) << r.text;
  }

  struct Answer {
    std::string reply;
    int block;
    std::optional<int> code;
    int position;
  };
  // After the echo, "1" marks a check failure, "4A" is its code 0x4A = 74 and "00123" its
  // position; the echo alone or "0" reports none, and so does a code that is not hexadecimal or a
  // position short of five digits.
  const std::vector<Answer> answers = {
      {stored("$31" "1" "4A" "00123"), 0, 74, 123},
      {stored("$EX003102" "1" "4A" "00123"), 2, 74, 123},
      {stored("$31"), 0, std::nullopt, 0},
      {stored("$31" "0"), 0, std::nullopt, 0},
      {stored("$31" "1" "4G" "00123"), 0, std::nullopt, 0},  // no hexadecimal code
      {stored("$31" "1" "4A" "001"), 0, std::nullopt, 0},     // position cut short
      {stored("$EX003102" "1" "4A" "00123"), 0, std::nullopt, 0},  // echo read as data
  };
  for (const Answer& a : answers) {
    // The expected echo follows the block, so with block 0 in the last row "EX003102" is read
    // where the failure digits belong and no failure comes out.
    const auto failure = parse_ladder_answer(a.reply, ladder_echo_chars(a.block));
    ASSERT_EQ(failure.has_value(), a.code.has_value()) << a.reply;
    if (failure) {
      EXPECT_EQ(failure->code, *a.code);
      EXPECT_EQ(failure->position, a.position);
    }
  }
}

// Each reply is judged for one frame, knowing whether it was the block's last: the block's own "$"
// answer is good only on the last frame and the plain acknowledgement only before it, while a "!"
// refusal gives its number negated on any frame.
TEST(LadderFrames, AnswersToTheFramesOfABlock) {
  struct Row {
    const char* name;
    LadderRequest request;
    std::string reply;
    bool last;
    int result;
    int position;
  };
  const LadderRequest write{false, 1, 0, 100, 120, 3};
  const LadderRequest insert{true, 1, 0, 100, 0, 3};
  const LadderRequest numbered{false, 1, 2, 100, 120, 3};
  const std::vector<Row> rows = {
      {"the write's answer", write, stored("$31"), true, 0, -1},
      {"the insert's answer", insert, stored("$32"), true, 0, -1},
      {"the numbered block's answer", numbered, stored("$EX003102"), true, 0, -1},
      {"a check failure", numbered, stored("$EX003102" "1" "4A" "00123"), true, 74, 123},
      {"an insert's answer to a write", write, stored("$32"), true, plclink::kErrBadReply, -1},
      {"another block's answer", numbered, stored("$EX003103"), true, plclink::kErrBadReply, -1},
      {"another block's check failure", numbered, stored("$EX003103" "1" "4A" "00123"), true,
       plclink::kErrBadReply, -1},
      {"the plain acknowledgement", write, acknowledged(), false, plclink::kMoreFrames, -1},
      {"the answer before the last frame", write, stored("$31"), false, plclink::kErrBadReply, -1},
      {"the acknowledgement to the last frame", write, acknowledged(), true,
       plclink::kErrBadReply, -1},
      {"the PLC's refusal", write, stored("!41"), false, -41, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts at -1 so the rows show that position is written only for a check failure.
    std::int32_t position = -1;
    EXPECT_EQ(ladder_reply_result(r.reply, ladder_echo(r.request), r.last, &position), r.result);
    EXPECT_EQ(position, r.position);
  }
}

struct SplitCase {
  const char* name;
  int count;
  std::vector<int> per_frame;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class LadderSplitTest : public PlccmdTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LadderSplitTest, WordsGoSeventeenToAFrameUnderOneLock) {
  const SplitCase& c = GetParam();
  const auto w = ramp(c.count);
  std::vector<std::string> expected;
  std::size_t at = 0;
  for (std::size_t i = 0; i < c.per_frame.size(); ++i) {
    const auto n = static_cast<std::size_t>(c.per_frame[i]);
    // Only the first frame carries the header; its four-digit count is std::to_string(10000 +
    // count).substr(1), e.g. 18 gives "10018" and then "0018". Later frames begin with the station
    // alone, and each frame but the last ends in "&".
    std::string frame =
        i == 0 ? "%01#310010000120" + std::to_string(10000 + c.count).substr(1) : "%01";
    frame += words_of(w, at, n);
    at += n;
    if (i + 1 < c.per_frame.size()) frame += "&";
    expected.push_back(frame);
  }
  std::vector<testsupport::ScriptRule> rules;
  // Every frame before the last is acknowledged with more to come; only the last is answered
  // "$31".
  for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
    rules.push_back({"10", expected[i], acknowledged()});
  }
  rules.push_back({"10", expected.back(), stored("$31")});
  start(rules);
  std::vector<int> owners;
  // Records the lock holder at each window pump; with several frames every entry must be this
  // task.
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  std::int32_t position = -1;
  EXPECT_EQ(Qor31(&record_, 1, 0, 0, 100, 120, c.count, w.data(), &position), 0);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(frame_texts(), expected);
  for (const auto& request : frames()) EXPECT_EQ(request.flags, plclink::kRequestOneTry);
  if (expected.size() == 1) {
    EXPECT_TRUE(ui_.made.empty()) << "one frame: no window, no lock";
  } else {
    ASSERT_EQ(ui_.made.size(), 1u);
    EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrLadderWriteTitle));
    // The bar has one step per frame, e.g. three for w35, and the window is closed again by the
    // time the call returns.
    EXPECT_EQ(ui_.made[0]->shown.high, static_cast<int>(expected.size()));
    EXPECT_FALSE(ui_.made[0]->shown.cancel_shown);
    EXPECT_FALSE(ui_.made[0]->open);
    ASSERT_FALSE(owners.empty());
    for (const int owner : owners) EXPECT_EQ(owner, record_.task_number);
  }
  EXPECT_EQ(lock_owner(), 0);
  EXPECT_TRUE(plclink_test::task_mutex_free(record_.task_number));
}

// Counts on both sides of the seventeen-word boundary: 17 and 34 fill whole frames, 18 and 35
// leave one word for an extra frame, and 3 fits in one.
INSTANTIATE_TEST_SUITE_P(Counts, LadderSplitTest,
                         ::testing::Values(SplitCase{"w17", 17, {17}},
                                           SplitCase{"w18", 18, {17, 1}},
                                           SplitCase{"w34", 34, {17, 17}},
                                           SplitCase{"w35", 35, {17, 17, 1}},
                                           SplitCase{"w3", 3, {3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlccmdTest, LadderCheckFailureAndNumberedBlock) {
  const auto w = ramp(3);
  start({{"10", "#EX003102", stored("$EX003102" "1" "4A" "00123")},
         {"10", "#32", stored("$32")}});
  set_capabilities(5, 0);
  std::int32_t position = -1;
  // Block 2 at station 5 goes out as a numbered frame, and its failing check returns code 74 with
  // position 123.
  EXPECT_EQ(Qor31(&record_, 5, 0, 2, 100, 120, 3, w.data(), &position), 74);
  EXPECT_EQ(position, 123);
  EXPECT_EQ(frame_texts().back(), "%05#EX00310200100001200003" + word_text(w));
  position = -1;
  EXPECT_EQ(Qor32(&record_, 1, 0, 0, 100, 3, w.data(), &position), 0);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(frame_texts().back(), "%01#32001000003" + word_text(w));
}

TEST_F(PlccmdTest, LadderRefusalsAndBadAnswers) {
  const auto w = ramp(40);
  start({{"10", "%01#31", acknowledged()},
         {"10", "%01" + words_of(w, 17, 17), stored("!41")},
         {"10", "%02#31", stored("?")},
         {"10", "%03#31", acknowledged()},
         {"10", "%03" + words_of(w, 17, 1), stored("$31")},
         {"10", "#RC", stored("$RC00")}});
  std::int32_t position = -1;
  const std::size_t none = frames().size();
  // Count 0 gives kErrCountBelowOne; station 100, block 100, a null word array and a null record
  // each give kErrBadArgument.
  EXPECT_EQ(Qor31(&record_, 1, 0, 0, 0, 0, 0, w.data(), &position), plclink::kErrCountBelowOne);
  EXPECT_EQ(Qor32(&record_, 100, 0, 0, 0, 3, w.data(), &position), plclink::kErrBadArgument);
  EXPECT_EQ(Qor31(&record_, 1, 0, 100, 0, 0, 3, w.data(), &position), plclink::kErrBadArgument);
  EXPECT_EQ(Qor31(&record_, 1, 0, 0, 0, 0, 3, nullptr, &position), plclink::kErrBadArgument);
  EXPECT_EQ(Qor31(nullptr, 1, 0, 0, 0, 0, 3, w.data(), &position), plclink::kErrBadArgument);
  EXPECT_EQ(frames().size(), none) << "nothing may be sent";

  // Forty words make frames of 17, 17 and 6; the second is refused with "!41", so -41 returns
  // after two frames and the third is never sent.
  EXPECT_EQ(Qor31(&record_, 1, 0, 0, 0, 0, 40, w.data(), &position), -41);
  EXPECT_EQ(frames().size(), none + 2) << "a refusal stops the block";
  EXPECT_EQ(Qor31(&record_, 2, 0, 0, 0, 0, 3, w.data(), &position), plclink::kErrBadReply);
  // A "$" while words remain: the block did not go in whole.
  EXPECT_EQ(Qor31(&record_, 3, 0, 0, 0, 0, 40, w.data(), &position), plclink::kErrBadReply);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, LadderCancelEndsTheBlockAtTheStation) {
  const auto w = ramp(40);
  start({{"10", "%01#31", acknowledged()}, {"10", "#RC", stored("$RC00")}});
  // The first pump comes after the first of the three frames forty words need, so the cancel lands
  // with two frames still to send.
  ui_.cancel_at_pump = 1;
  std::int32_t position = -1;
  EXPECT_EQ(Qor31(&record_, 1, 0, 0, 0, 0, 40, w.data(), &position), plclink::kErrCancelled);
  const auto texts = frame_texts();
  // The block's first frame, then "#RC" for the station instead of the next part.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("#RC"), std::string::npos) << "the station's side is ended";
  EXPECT_EQ(lock_owner(), 0);
}

}  // namespace
