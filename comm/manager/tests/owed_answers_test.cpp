// What a line still owes, and the frame that settles it: which frames a
// station answers, what their answers look like, which settle frame none
// of them can pass for, and which reply is the settle frame's own.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "owed_answers.h"

namespace {

using commmanager::AnswerShape;
using commmanager::OwedAnswers;

TEST(OwedAnswers, FramesAndRepliesAreCountedForTheStationTheyName) {
  struct Case {
    const char* text;
    const char* station;
  };
  const Case cases[] = {
      {"%01#RDD0000000000**\r", "01"}, {"<64#RT", "64"},  {"%EE#RT", "EE"},
      {"%AA#LA", "AA"},                {"%01$RD0000**\r", "01"},
      {"%FF#WCSR00001", ""},  // every station: nobody answers
      {"ATZ\r", ""},          {"%0", ""},       {"%1A#RT", ""}, {"~\x01\x02", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::answering_station(c.text), c.station) << c.text;
  }
}

TEST(OwedAnswers, TheShapeOfAnAnswerFollowsItsFrame) {
  struct Case {
    const char* frame;
    AnswerShape shape;
  };
  const Case cases[] = {
      {"%01#RDD0010000123", {"RD", 96}},       // 24 words
      {"%01#RDD001000012354\r", {"RD", 96}},   // as written, check code and CR
      {"<01#RDL0000000000**\r", {"RD", 4}},
      {"%01#RDD0012300100", {"RD", -1}},       // a range that ends before it starts
      {"%01#RDD00100", {"RD", -1}},            // not a word read of the usual form
      {"%01#RT", {"RT", -1}},
      {"%01#3A0000000000000003B", {"3A", -1}},
      {"%01#WDD0010000100&", {}},              // continued: acknowledged without an echo
      {"%01#WDD00100001002C&\r", {}},
      {"%01&", {}},                            // the next part of an answer
      {"%0112345678", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::answer_shape(c.frame), c.shape) << c.frame;
  }
}

TEST(OwedAnswers, TheSettleFrameIsOneNoOwedAnswerCanPassFor) {
  using Shapes = std::set<AnswerShape>;
  struct Case {
    const char* what;
    const char* station;
    Shapes owed;
    std::optional<std::string> frame;
  };
  Shapes every_word_read;
  for (int words = 1; words <= commmanager::kSettleReadsMost; ++words) {
    every_word_read.insert({"RD", 4 * words});
  }
  Shapes status_and_every_word_read = every_word_read;
  status_and_every_word_read.insert({"RT", -1});
  const Case cases[] = {
      {"a word read", "01", {{"RD", 8}}, "%01#RT"},
      {"other commands", "07", {{"WD", -1}, {"3A", -1}}, "%07#RT"},
      {"the PLC on the line", "EE", {{"RD", 8}}, "%EE#RT"},
      {"a status read", "01", {{"RT", -1}}, "%01#RDD0000000000"},
      {"a status read and a one-word read", "01", {{"RT", -1}, {"RD", 4}}, "%01#RDD0000000001"},
      {"a read of unknown length", "01", {{"RT", -1}, {"RD", -1}}, std::nullopt},
      {"every settle frame", "01", status_and_every_word_read, std::nullopt},
      {"a link unit", "AA", {{"MH", -1}}, "%AA#LA"},
      {"a link unit's address read", "AA", {{"LA", -1}}, std::nullopt},
      {"no station", "FF", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto settle = commmanager::settle_frame(c.station, c.owed);
    ASSERT_EQ(settle.has_value(), c.frame.has_value());
    if (!settle) continue;
    EXPECT_EQ(settle->text, *c.frame);
    EXPECT_EQ(settle->shape, commmanager::answer_shape(settle->text));
  }
}

TEST(OwedAnswers, OnlyTheSettleFramesOwnAnswerSettlesTheLine) {
  const commmanager::SettleFrame status{"%01#RT", {"RT", -1}};
  const commmanager::SettleFrame word{"%01#RDD0000000000", {"RD", 4}};
  struct Case {
    const char* what;
    const commmanager::SettleFrame& frame;
    const char* reply;
    bool settles;
  };
  const Case cases[] = {
      {"the status", status, "%01$RT40110100000000000**\r", true},
      {"a status of another length", status, "%01$RT4011**\r", true},
      {"another station's status", status, "%02$RT40110100000000000**\r", false},
      {"another command", status, "%01$RD0000**\r", false},
      {"the PLC's refusal", status, "%01!61**\r", false},
      {"a part of a long answer", status, "%01$RT40110100**&\r", false},
      {"without CR", status, "%01$RT40**", false},
      {"the word", word, "%01$RD1234**\r", true},
      {"two words", word, "%01$RD12345678**\r", false},
      {"no word", word, "%01$RD**\r", false},
      {"a part of the answer", word, "%01$RD1234**&\r", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::answers_settle(c.reply, "01", c.frame), c.settles) << c.what;
  }
}

TEST(OwedAnswers, AStationOwesUntilEveryFrameWrittenHasBeenAnswered) {
  OwedAnswers owed;
  EXPECT_FALSE(owed.owes("01"));

  // Answered in time.
  owed.written("%01#RDD001000010154\r");
  EXPECT_TRUE(owed.owes("01"));
  owed.heard("%01$RD11112222**\r");
  EXPECT_FALSE(owed.owes("01"));

  // Written twice, one answer heard: one still on its way. Another
  // station's answer, and frames no station answers, change nothing.
  owed.written("%01#RDD001000010154\r");
  owed.written("%01#RDD001000010154\r");
  owed.written("%FF#WCSR0000122\r");
  owed.heard("%01$RD11112222**\r");
  owed.heard("%02$RD11112222**\r");
  EXPECT_TRUE(owed.owes("01"));
  EXPECT_FALSE(owed.owes("02"));
  EXPECT_FALSE(owed.owes("FF"));
  EXPECT_EQ(owed.owed_shapes("01"), (std::set<AnswerShape>{{"RD", 8}}));

  // A spoilt answer is an answer all the same.
  owed.heard("%01$RD1111XXXX**\r");
  EXPECT_FALSE(owed.owes("01"));
  EXPECT_TRUE(owed.owed_shapes("01").empty());

  // Settled: the answers that did not come never will.
  owed.written("%01#RT01\r");
  owed.written("%01#RDD000000000055\r");
  EXPECT_EQ(owed.owed_shapes("01"), (std::set<AnswerShape>{{"RT", -1}, {"RD", 4}}));
  owed.settled("01");
  EXPECT_FALSE(owed.owes("01"));
  owed.heard("%01$RT**\r");  // an answer nobody owes any more
  EXPECT_FALSE(owed.owes("01"));
}

}  // namespace
