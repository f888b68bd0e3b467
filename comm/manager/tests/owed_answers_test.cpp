// What a line still owes, and the frame that settles it: which frames a
// station answers, what their answers look like, which owed frame an
// answer heard ends (with every earlier one), and which settle frame goes
// out for what is owed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ledger/owed_answers.h"
#include "ledger/settle_frames.h"

namespace commmanager {

// Readable in a failure's message.
void PrintTo(const OwedFrame& frame, std::ostream* out) {
  *out << "{kind " << static_cast<int>(frame.kind) << " " << frame.shape.echo << "/"
       << frame.shape.data_chars;
  if (frame.kind == AnswerKind::same_as) *out << " as " << frame.repeat_of.origin;
  if (frame.kind == AnswerKind::text) *out << " \"" << frame.text << "\"";
  *out << "}";
}

}  // namespace commmanager

namespace {

using commmanager::AnswerKind;
using commmanager::AnswerShape;
using commmanager::OwedAnswers;
using commmanager::OwedFrame;

OwedAnswers written(const std::vector<std::string>& frames) {
  OwedAnswers owed;
  for (const std::string& frame : frames) owed.written(frame);
  return owed;
}

// The settle frames a station that never answers is sent, one request
// after the other, following `first` (written first, unanswered).
std::vector<std::string> settle_frames_sent(OwedAnswers& owed, const std::string& first,
                                            int requests) {
  owed.written(first);
  std::vector<std::string> sent;
  for (int i = 0; i < requests; ++i) {
    const auto plan = owed.settle_plan("01");
    if (!plan) break;
    sent.push_back(plan->frame.text);
    owed.written(plan->frame.text);
  }
  return sent;
}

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
      {"%01#RDD0010000123", {"RD", 96}},      // 24 words
      {"%01#RDD001000012354\r", {"RD", 96}},  // as written, check code and CR
      {"<01#RDL0000000000**\r", {"RD", 4}},
      {"%01#RDD0012300100", {"RD", -1}},  // a range that ends before it starts
      {"%01#RDD00100", {"RD", -1}},       // not a word read of the usual form
      // The index registers: by letter, and banked with hexadecimal numbers
      // (IX 09 to 10 of bank 01: eight words, not two).
      {"%01#RDIX000000000", {"RD", -1}},
      {"%01#RDI0010900110", {"RD", -1}},
      {"%01#RT", {"RT", -1}},
      {"%01#3A0000000000000003B", {"3A", -1}},
      {"%01#WDD0010000100&", {}},  // continued: acknowledged without an echo
      {"%01#WDD00100001002C&\r", {}},
      {"%01&", {}},  // the next part of an answer
      {"%0112345678", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::answer_shape(c.frame), c.shape) << c.frame;
  }
}

TEST(OwedAnswers, TheSettleFrameIsOneNoOwedAnswerCanPassForOrTheLatestOwedOne) {
  // The status read and the reads of 1 to 24 words of DT0: a caller's
  // frames may well have left all these owed.
  std::vector<std::string> status_and_short_reads = {"%01#RT"};
  for (int words = 1; words <= 24; ++words) {
    char frame[32];
    std::snprintf(frame, sizeof frame, "%%01#RDD%05d%05d", 0, words - 1);
    status_and_short_reads.push_back(frame);
  }
  std::vector<std::string> every_settle_frame;
  for (const commmanager::SettleFrame& frame : commmanager::settle_frames("01")) {
    every_settle_frame.push_back(frame.text);
  }
  const std::uint64_t settle_frame_count = every_settle_frame.size();
  const std::string last_settle_frame = every_settle_frame.back();
  std::vector<std::string> then_a_write = every_settle_frame;
  then_a_write.push_back("%01#WDD0010000100AAAA");
  struct Case {
    const char* what;
    const char* station;
    std::vector<std::string> owed;
    std::optional<std::string> frame;
    std::uint64_t ends_at;  // 0: the settle frame's own answer
  };
  const Case cases[] = {
      {"a word read", "01", {"%01#RDD0010000101"}, "%01#RT", 0},
      {"other commands", "07", {"%07#WDD0010000100AAAA", "%07#3A0000000000000003"}, "%07#RT", 0},
      {"the PLC on the line", "EE", {"%EE#RDD0010000101"}, "%EE#RT", 0},
      {"a status read", "01", {"%01#RT"}, "%01#RDD0000000000", 0},
      {"a status read and a one-word read", "01", {"%01#RT", "%01#RDD0000000000"},
       "%01#RDD0000000001", 0},
      {"the next part of an answer: no success answer", "01", {"%01&"}, "%01#RT", 0},
      // When every settle frame is owed, the one whose owed copy comes
      // latest goes again: an answer of its shape ends every frame up to
      // that copy.
      {"a read of unknown length", "01", {"%01#RT", "%01#RDD0012300100"}, "%01#RCCR00000000", 0},
      {"the status and reads of 1 to 24 words", "01", status_and_short_reads,
       "%01#RDD0000000024", 0},
      {"every settle frame", "01", every_settle_frame, last_settle_frame, settle_frame_count},
      {"every settle frame, then a write", "01", then_a_write, last_settle_frame,
       settle_frame_count},
      {"the answer repeated on request, of nothing written before", "01", {"%01#RQ"}, "%01#RT",
       1},
      // It repeats the answer of a status read: another read is free.
      {"the answer repeated on request", "01", {"%01#RT", "%01#RQ"}, "%01#RDD0000000000", 0},
      {"a link unit", "AA", {"%AA#MH000600"}, "%AA#LA", 0},
      // Its address read is owed: its network table read is free, and with
      // that owed too, its status read.
      {"a link unit's address read", "AA", {"%AA#MH000600", "%AA#LA"}, "%AA#34", 0},
      {"a link unit's address and network table reads", "AA", {"%AA#LA", "%AA#34"},
       "%AA#EX00RT10", 0},
      {"every settle frame of a link unit", "AA", {"%AA#LA", "%AA#EX00RT10", "%AA#34"}, "%AA#34",
       3},
      {"no station", "FF", {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OwedAnswers owed = written(c.owed);
    const auto plan = owed.settle_plan(c.station);
    ASSERT_EQ(plan.has_value(), c.frame.has_value());
    if (!plan) continue;
    EXPECT_EQ(plan->frame.text, *c.frame);
    EXPECT_EQ(plan->frame.shape, commmanager::answer_shape(plan->frame.text));
    EXPECT_EQ(plan->ends_at, c.ends_at);
  }
}

TEST(OwedAnswers, WhichRepliesAFrameMayHave) {
  const OwedFrame status{AnswerKind::command, {"RT", -1}};
  const OwedFrame word{AnswerKind::command, {"RD", 4}};
  const OwedFrame part{AnswerKind::no_success, {}};
  const OwedFrame anything{AnswerKind::any, {}};
  OwedFrame other{AnswerKind::other};
  other.text = "RDWD";  // kept for reads and writes
  OwedFrame other_of_any{AnswerKind::other};
  other_of_any.text = OwedFrame::kAnyEcho;
  struct Case {
    const char* what;
    OwedFrame owed;
    std::string reply;
    bool intact;
    bool may;
  };
  const Case cases[] = {
      {"the status", status, "%01$RT40110100000000000**\r", true, true},
      {"a status of another length", status, "%01$RT4011**\r", true, true},
      {"another command", status, "%01$RD0000**\r", true, false},
      {"the PLC's refusal", status, "%01!61**\r", true, true},
      {"a spoilt answer", status, "%01$RD0000XX\r", false, true},
      {"a cut answer", word, "%01$RD12", false, true},
      {"the word", word, "%01$RD1234**\r", true, true},
      {"two words", word, "%01$RD12345678**\r", true, false},
      {"no word", word, "%01$RD**\r", true, false},
      {"the first part of a long answer", word, "%01$RD1234**&\r", true, true},
      // A command's answer begins with "$" or "!"; its later parts come for
      // the frames that ask for them.
      {"a part of an answer", word, "%0112345678**&\r", true, false},
      {"an acknowledgement", word, "%01**&\r", true, false},
      {"a part for the next part", part, "%0112345678**&\r", true, true},
      {"an acknowledgement", part, "%01**&\r", true, true},
      {"a success answer for the next part", part, "%01$RD1234**\r", true, false},
      {"a refusal for the next part", part, "%01!41**\r", true, true},
      {"a success answer for a repeat", anything, "%01$RD1234**\r", true, true},
      // A repeat request asks for the answer of the frame before it: while
      // that is not known, whatever that frame may have; once known, that
      // very answer, whatever its check code.
      {"the word repeated", OwedFrame::repeat(1, AnswerKind::command, {"RD", 4}),
       "%01$RD1234**\r", true, true},
      {"two words for a word repeated", OwedFrame::repeat(1, AnswerKind::command, {"RD", 4}),
       "%01$RD12345678**\r", true, false},
      {"a part repeated", OwedFrame::repeat(1, AnswerKind::no_success, {}), "%0112345678**&\r",
       true, true},
      {"a known answer repeated", OwedFrame::repeat_text("%01$RD1234\r"), "%01$RD123415\r", true,
       true},
      {"another answer of its shape", OwedFrame::repeat_text("%01$RD1234\r"), "%01$RD4321**\r",
       true, false},
      {"a known part repeated", OwedFrame::repeat_text("%0112345678&\r"), "%0112345678**&\r",
       true, true},
      {"a refusal for a known answer", OwedFrame::repeat_text("%01$RD1234\r"), "%01!61**\r",
       true, true},
      // Of a long list's many kinds of frame, what no settle frame gets.
      {"another command", other, "%01$WD**\r", true, true},
      {"a read longer than a settle read", other, "%01$RD" + std::string(112, '0') + "**\r", true,
       true},
      {"a settle read's answer", other, "%01$RD1234**\r", true, false},
      {"the status", other, "%01$RT4011**\r", true, false},
      {"the first part of a long answer", other, "%01$RD1234**&\r", true, true},
      {"a part", other, "%0112345678**&\r", true, false},
      // An answer to a command none of its frames was sent with is none of
      // theirs, unless they were of too many commands to keep.
      {"a command none of its frames had", other, "%01$XQ**\r", true, false},
      {"a command of too many kept", other_of_any, "%01$XQ**\r", true, true},
      {"a refusal", other, "%01!61**\r", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commmanager::may_answer(c.owed, c.reply, c.intact), c.may) << c.what;
  }
}

TEST(OwedAnswers, WhatAFrameIsOwedFollowsTheExchangeItBelongsTo) {
  OwedAnswers owed;
  for (const char* frame : {"%01#RDD001000012354\r", "%01#RDD001000012354\r", "%01#RQ04\r",
                            "%01#WDD0010000200AAAA**&\r", "%01BBBB**&\r", "%01CCCC**\r",
                            "%01**&\r", "%01DDDD**\r"}) {
    owed.written(frame);
  }
  const std::vector<std::vector<OwedFrame>> expected = {
      {{AnswerKind::command, {"RD", 96}}},
      {{AnswerKind::command, {"RD", 96}}},
      {OwedFrame::repeat(2, AnswerKind::command, {"RD", 96})},  // the last answer again
      {{AnswerKind::no_success, {}}},  // a continued command: acknowledged
      {{AnswerKind::no_success, {}}},
      {{AnswerKind::command, {"WD", -1}}},  // its last frame: answered as the command
      {{AnswerKind::no_success, {}}},       // the next part of an answer
      {{AnswerKind::any, {}}},              // the end of a command not seen
  };
  EXPECT_EQ(owed.owed("01"), expected);
  EXPECT_EQ(owed.owed_count("01"), expected.size());
}

TEST(OwedAnswers, AnAnswerEndsTheEarliestFrameThatMayHaveItAndEveryEarlierOne) {
  const std::string read_a = "%01#RDD001000010154\r";  // two words
  const std::string status = "%01#RT01\r";
  const std::string write = "%01#WDD0010000100AAAA**\r";
  struct Case {
    const char* what;
    std::vector<std::string> frames;
    const char* reply;
    bool intact;
    std::uint64_t answered;  // the frame's number, 0: none
    std::size_t still_owed;
  };
  const Case cases[] = {
      {"answered in time", {read_a}, "%01$RD11112222**\r", true, 1, 0},
      {"written twice, one answer: one still to come", {read_a, read_a}, "%01$RD11112222**\r",
       true, 1, 1},
      {"a later frame's answer ends the earlier ones", {read_a, write, status}, "%01$RT**\r",
       true, 3, 0},
      {"an answer only a frame in the middle may have", {read_a, write, status},
       "%01$WD**\r", true, 2, 1},
      {"of two that may have it, the earliest", {read_a, status, read_a}, "%01$RD11112222**\r",
       true, 1, 2},
      {"an answer no frame may have ends nothing", {read_a, status}, "%01$RD0000**\r", true, 0,
       2},
      {"another station's answer", {read_a}, "%02$RD11112222**\r", true, 0, 1},
      {"a refusal: the earliest", {read_a, status}, "%01!61**\r", true, 1, 1},
      // Placed on the earliest, but it ends nothing: whoever it was meant
      // for, a real answer may still come.
      {"a spoilt answer", {read_a, status}, "%01$RT**\r", false, 1, 2},
      {"a part: only a frame that asks for one", {read_a, "%01&"}, "%0112345678**&\r", true, 2,
       0},
      {"frames to every station are not owed", {"%FF#WCSR0000122\r", read_a},
       "%01$RD11112222**\r", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwedAnswers owed = written(c.frames);
    EXPECT_EQ(owed.answered(c.reply, c.intact), c.answered);
    owed.heard(c.reply, c.intact);
    EXPECT_EQ(owed.owed("01").size(), c.still_owed);
    EXPECT_EQ(owed.owes("01"), c.still_owed > 0);
    EXPECT_FALSE(owed.owes("FF"));
  }
}

// A station that leaves every settle frame unanswered and then answers
// all it held, in order: nothing it owed is given up on the way, and only
// the last answer ends the last frame.
TEST(OwedAnswers, NothingOwedIsGivenUpHoweverManySettleFramesGoUnanswered) {
  // Every settle frame but the two-word read of DT0, whose answer has the
  // owed read's length.
  const std::size_t free_frames = commmanager::settle_frames("01").size() - 1;
  for (const std::size_t requests : {std::size_t{24}, free_frames, free_frames + 1,
                                     free_frames + 12}) {
    SCOPED_TRACE(requests);
    OwedAnswers owed;
    const std::vector<std::string> sent =
        settle_frames_sent(owed, "%01#RDD0010000101", static_cast<int>(requests));
    ASSERT_EQ(sent.size(), requests);
    // The free ones in order, then the one whose owed copy comes latest
    // again each time.
    EXPECT_EQ(sent[0], "%01#RT");
    EXPECT_EQ(sent[1], "%01#RDD0000000000");
    EXPECT_EQ(sent[2], "%01#RDD0000000002");
    for (std::size_t i = 0; i < std::min(requests, free_frames); ++i) {
      EXPECT_EQ(std::count(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(i), sent[i]),
                0)
          << sent[i];
    }
    for (std::size_t i = free_frames; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], sent[free_frames - 1]);
    }
    EXPECT_EQ(owed.owed("01").size(), sent.size() + 1);

    // The answers come, in order: each ends its own frame, and the
    // station owes until the last has come.
    std::vector<std::string> answers = {"%01$RD11112222**\r"};
    for (const std::string& frame : sent) {
      const auto shape = commmanager::answer_shape(frame);
      answers.push_back("%01$" + shape.echo +
                        std::string(static_cast<std::size_t>(std::max(shape.data_chars, 2)), '0') +
                        "**\r");
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_TRUE(owed.owes("01")) << "before answer " << i;
      owed.heard(answers[i], true);
    }
    EXPECT_FALSE(owed.owes("01"));
  }
}

// A link unit is settled like any station, its own address reads
// included: they all look alike, and a refusal may be any frame's. Its
// address read settles it while it owes none of those; else its network
// table read, or its status read, whose answers none can pass for.
TEST(OwedAnswers, ALinkUnitIsSettledLikeAnyStation) {
  struct Case {
    const char* what;
    std::vector<std::string> frames;
    bool must_settle;
    std::string settle_frame;
  };
  const Case cases[] = {
      {"nothing owed", {}, false, ""},
      {"its address reads", {"%AA#LA", "%AA#LA"}, true, "%AA#34"},
      {"another command", {"%AA#MH000600"}, true, "%AA#LA"},
      {"another command before an address read", {"%AA#MH000600", "%AA#LA"}, true, "%AA#34"},
      // It left its network table read unanswered: its status read is free.
      {"an address read, then a network table read", {"%AA#LA", "%AA#34"}, true,
       "%AA#EX00RT10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OwedAnswers owed = written(c.frames);
    EXPECT_EQ(owed.must_settle("AA"), c.must_settle);
    if (!c.must_settle) continue;
    const std::optional<commmanager::SettlePlan> plan = owed.settle_plan("AA");
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->frame.text, c.settle_frame);
    EXPECT_EQ(plan->ends_at, 0u) << "no owed frame can pass for its answer";
  }
  // A numbered station's settle frames are other reads of the same shape.
  EXPECT_TRUE(written({"%01#RT"}).must_settle("01"));
}

// What a repeat request gets from a station that never heard the frame it
// asks about is the answer the station gave before that frame (any copy
// of it). That answer is known as such, whatever placed it, until an
// answer to a copy of the frame shows that the station heard it (whole,
// or before the repeat request a reply that may begin it, spoilt or cut,
// while nothing before was owed); when no answer of the station was heard
// before, any answer may be that one.
TEST(OwedAnswers, ARepeatRequestKnowsTheAnswerGivenBeforeTheFrameItAsksAbout) {
  const std::string write = "%01#WDD0060000601AAAA**\r";
  const std::string read = "%01#RDD0070000701**\r";
  const std::string wrote = "%01$WD**\r";
  const std::string values = "%01$RD0B000C00**\r";
  struct Case {
    const char* what;
    std::vector<std::string> before;  // frames written, each answered as `answers` says
    std::vector<std::string> answers;
    std::string asked;        // the frame asked about, never answered
    int copies_answered;      // its copies written after it, the first answered
    std::vector<std::string> heard_after;  // heard after the first repeat request
    bool second_repeat;       // a copy of the repeat request follows
    std::string reply;
    bool given_before;
    // Before the repeat request: a reply of the station that is not whole,
    // heard after the frame asked about (and its copies).
    std::string part = "";
    // The answer to the first copy comes after the repeat request went.
    bool copy_answered_late = false;
    // A reply of the station that is not whole, heard before the frame
    // asked about was written.
    std::string part_before = "";
  };
  const Case cases[] = {
      {"nothing heard before: any answer may be the earlier one", {}, {}, read, 0, {}, false,
       values, true},
      {"the answer heard before", {write}, {wrote}, read, 0, {}, false, wrote, true},
      {"another answer than the one heard before", {write}, {wrote}, read, 0, {}, false, values,
       false},
      {"an answer to a copy of the frame came: the station heard it", {write}, {wrote}, read, 1,
       {}, false, values, false},
      {"a copy of a repeat request whose answer was the earlier one", {write}, {wrote}, read, 0,
       {wrote}, true, wrote, true},
      {"copies of a repeat request, the earlier answer placed on the frame asked about", {write},
       {wrote}, "%01#WDD0070000701BBBB**\r", 0, {wrote}, true, wrote, true},
      // A reply of the station's that came for a copy, spoilt or cut, while
      // nothing before was owed: the station heard the frame.
      {"a reply to the frame came spoilt", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0, {},
       false, wrote, false, "%01$WDZZ\r"},
      {"a reply to the frame came cut", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0, {},
       false, wrote, false, "%01$W"},
      {"a refusal came spoilt", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0, {}, false,
       wrote, false, "%01!4ZZ\r"},
      // What may be no answer to it at all tells nothing.
      {"noise with the station's number", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0, {},
       false, wrote, true, "%01"},
      {"a spoilt answer to another command", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0,
       {}, false, wrote, true, "%01$RDZZ\r"},
      {"another station's spoilt answer", {write}, {wrote}, "%01#WDD0070000701BBBB**\r", 0, {},
       false, wrote, true, "%02$WDZZ\r"},
      // It may answer a frame before it.
      {"a spoilt reply while a frame before was owed", {write, write}, {wrote, ""},
       "%01#WDD0070000701BBBB**\r", 0, {}, false, wrote, true, "%01$WDZZ\r"},
      // The station heard a copy, whose answer came once the repeat request
      // had gone.
      {"an answer to the first copy after the repeat request",
       {write},
       {wrote},
       read,
       1,
       {},
       false,
       values,
       false,
       "",
       true},
      // What a spoilt reply told of the frame before tells nothing of the
      // frame asked about.
      {"a reply to the frame before came spoilt",
       {write, "%01#WDD0065000651CCCC**\r"},
       {wrote, ""},
       read,
       0,
       {},
       false,
       wrote,
       true,
       "",
       false,
       "%01$WDZZ\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwedAnswers owed;
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      owed.written(c.before[i]);
      if (!c.answers[i].empty()) owed.heard(c.answers[i], true);
    }
    if (!c.part_before.empty()) owed.heard(c.part_before, false);
    owed.written(c.asked);
    for (int i = 0; i < c.copies_answered; ++i) owed.written(c.asked, true);
    if (c.copies_answered > 0 && !c.copy_answered_late) owed.heard(values, true);
    if (!c.part.empty()) owed.heard(c.part, false);
    std::uint64_t repeat = owed.written("%01#RQ04\r");
    if (c.copy_answered_late) owed.heard(values, true);
    for (const std::string& reply : c.heard_after) owed.heard(reply, true);
    if (c.second_repeat) repeat = owed.written("%01#RQ04\r", true);
    EXPECT_EQ(owed.repeats_answer_before(c.reply, repeat), c.given_before);
  }
}

// A settle frame the station left unanswered goes after the others, until
// an answer of its shape comes from the station: then it is worth sending
// first again.
TEST(OwedAnswers, ASettleFrameLeftUnansweredGoesFirstAgainOnceItsShapeIsAnswered) {
  OwedAnswers owed = written({"%01#WDD0010000101AAAA**\r"});
  const commmanager::AnswerShape status{"RT", -1};
  ASSERT_EQ(owed.settle_plan("01")->frame.shape, status);
  owed.settle_unanswered("01", status);
  owed.written("%01#RDD0020000201**\r");
  EXPECT_NE(owed.settle_plan("01")->frame.shape, status) << "left unanswered";
  owed.heard("%01$RT4011010000000000**\r", true);
  EXPECT_EQ(owed.settle_plan("01")->frame.shape, status) << "its shape answered";
}

// Past the most runs kept, two runs in a row are kept as one, which keeps
// for each answer its frames may have where the first and the last such
// frame stand: every frame is still owed, an answer is placed no earlier
// than the first frame that may have it, and a settle frame of a shape
// none of them has is still free, so that its answer ends them all at once.
TEST(OwedAnswers, ALongListKeepsEveryFrameOwedWithTheAnswersItsFramesMayHave) {
  const OwedFrame two_words{AnswerKind::command, {"RD", 8}};
  const OwedFrame status{AnswerKind::command, {"RT", -1}};
  OwedAnswers owed;
  const std::size_t frames = OwedAnswers::kRunsMost + 10;
  for (std::size_t i = 0; i < frames; ++i) {
    owed.written(i % 2 == 0 ? "%01#RDD0010000101" : "%01#RT");
  }
  const std::vector<std::vector<OwedFrame>> list = owed.owed("01");
  ASSERT_EQ(list.size(), frames);
  EXPECT_EQ(owed.owed_count("01"), frames);
  EXPECT_EQ(list.front(), (std::vector<OwedFrame>{two_words}));
  EXPECT_EQ(list[1], (std::vector<OwedFrame>{status}));
  EXPECT_EQ(list.back(), (std::vector<OwedFrame>{status}));
  // The earliest frame that may have a status is the second: an answer
  // ends two.
  owed.heard("%01$RT**\r", true);
  EXPECT_EQ(owed.owed_count("01"), frames - 2);
  const auto plan = owed.settle_plan("01");
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->frame.text, "%01#RDD0000000000");
  EXPECT_EQ(plan->ends_at, 0u);
  owed.written(plan->frame.text);
  owed.heard("%01$RD0000**\r", true);
  EXPECT_FALSE(owed.owes("01")) << "the settle frame's answer ends them all";

  // Runs kept from frames of many kinds keep the settle frames' shapes they
  // hold and "other" for the rest (reads of 28 to 40 words): the status
  // read is still free. The oldest frames are kept so.
  OwedAnswers many;
  const std::size_t reads = 64 * OwedAnswers::kRunsMost;
  for (std::size_t i = 0; i < reads; ++i) {
    char frame[32];
    std::snprintf(frame, sizeof frame, "%%01#RDD00100%05zu", 100 + i % 40);
    many.written(frame);
  }
  EXPECT_EQ(many.owed_count("01"), reads);
  std::vector<OwedFrame> kept;
  for (int words = 1; words <= commmanager::kSettleReadsMost; ++words) {
    kept.push_back({AnswerKind::command, {"RD", 4 * words}});
  }
  OwedFrame longer_reads{AnswerKind::other};
  longer_reads.text = "RD";
  kept.push_back(longer_reads);
  std::sort(kept.begin(), kept.end());
  std::vector<OwedFrame> held;
  const std::vector<std::vector<OwedFrame>> many_list = many.owed("01");
  for (std::size_t i = 0; i < 1000; ++i) {
    held.insert(held.end(), many_list[i].begin(), many_list[i].end());
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  EXPECT_EQ(held, kept);
  EXPECT_LT(many.held_bytes(), std::size_t{4} << 20);
  const auto free_plan = many.settle_plan("01");
  ASSERT_TRUE(free_plan.has_value());
  EXPECT_EQ(free_plan->frame.text, "%01#RT");
  EXPECT_EQ(free_plan->ends_at, 0u);
}

// A station that missed frames of every settle frame's shape, over and
// over, has a settle frame sent again whose answer ends every frame before
// the first of its shape: each ends a stretch, not a frame.
TEST(OwedAnswers, ASettleFrameSentAgainEndsEverythingBeforeTheFirstFrameOfItsShape) {
  OwedAnswers owed;
  const std::vector<commmanager::SettleFrame> settle = commmanager::settle_frames("01");
  const std::size_t frames = 250 * settle.size();
  for (std::size_t i = 0; i < frames; ++i) owed.written(settle[i % settle.size()].text);
  int answers = 0;
  while (owed.owes("01") && answers < 1000) {
    const auto plan = owed.settle_plan("01");
    ASSERT_TRUE(plan.has_value());
    owed.written(plan->frame.text);
    const AnswerShape& shape = plan->frame.shape;
    owed.heard("%01$" + shape.echo + std::string(std::max(shape.data_chars, 4), '0') + "**\r",
               true);
    ++answers;
  }
  EXPECT_FALSE(owed.owes("01"));
  EXPECT_LE(answers, 251) << "answers to end " << frames << " frames";
}

// An answer ends its frame and every frame before it, in the middle of a
// run of like frames too; what is left is still answered in order.
TEST(OwedAnswers, AnAnswerEndsItsFrameAndEveryEarlierOneWithinARun) {
  struct Case {
    const char* what;
    std::vector<std::string> frames;
    std::vector<std::string> replies;
    std::size_t still_owed;
  };
  const std::string read = "%01#RDD0010000101";
  const std::string answer = "%01$RD11112222**\r";
  const Case cases[] = {
      {"the first of a run", {read, read, read, read, read}, {answer, answer}, 3},
      {"all but the last", {read, read, read, read, read}, {answer, answer, answer, answer}, 1},
      {"none", {read, read, read, read, read}, {}, 5},
      {"a later frame's answer ends the run", {read, read, read, "%01#RT", read},
       {"%01$RT**\r"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwedAnswers owed;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(owed.written(c.frames[i]), i + 1);
    }
    for (const std::string& reply : c.replies) owed.heard(reply, true);
    EXPECT_EQ(owed.owed_count("01"), c.still_owed);
    if (c.still_owed > 0) {
      EXPECT_EQ(owed.answered(answer, true), c.frames.size() - c.still_owed + 1);
    }
  }
  EXPECT_EQ(OwedAnswers{}.written("%FF#WCSR0000122\r"), 0u) << "nobody answers it";
}

// A frame sent without a reply has not had its reply waited for until a
// read (or a listen) on its station follows.
TEST(OwedAnswers, FramesNobodyWaitedFor) {
  OwedAnswers owed;
  owed.written("%01#RDD0010000101");
  EXPECT_TRUE(owed.owes_unwaited("01"));
  owed.waited("01");
  EXPECT_FALSE(owed.owes_unwaited("01"));
  owed.written("%01#RT");
  EXPECT_TRUE(owed.owes_unwaited("01"));
  EXPECT_FALSE(owed.owes_unwaited("02"));
}

// The repeat request ("#RQ") of a program upload after a part that did not
// come whole: its answer is the part again. A spoilt reply is nobody's
// answer, so the part asked for may still come; whichever came, the next
// part's answer is told from the repeated one by its text, and it ends
// everything owed. Only a next part of the very same text cannot be told
// apart: it is placed on the repeat request.
TEST(OwedAnswers, ARepeatRequestOwesTheAnswerItAsksForAgain) {
  const std::string part = "%0112345678**&\r";
  const std::string next = "%0187654321**&\r";
  struct Case {
    const char* what;
    std::vector<std::string> heard_before_repeat;  // after the part request
    std::vector<std::string> heard_after_repeat;   // before the next part request
    std::string next_part;
    std::uint64_t next_placed;  // the frame its answer is placed on
    std::size_t still_owed;     // after it
  };
  const Case cases[] = {
      // The part request's answer was the spoilt one: the repeat's answer
      // comes alone.
      {"the part came spoilt", {"%0112345678ZZ&\r"}, {part}, next, 3, 0},
      // The part's own answer came late, then the repeat's.
      {"the part came late", {}, {part, part}, next, 3, 0},
      {"the part came late, before the repeat went", {part}, {part}, next, 3, 0},
      {"a next part of the same text", {"%0112345678ZZ&\r"}, {part}, part, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwedAnswers owed;
    EXPECT_EQ(owed.written("%01&"), 1u);
    for (const std::string& reply : c.heard_before_repeat) {
      owed.heard(reply, reply == part);
    }
    EXPECT_EQ(owed.written("%01#RQ04\r"), 2u);
    for (const std::string& reply : c.heard_after_repeat) owed.heard(reply, true);
    EXPECT_EQ(owed.written("%01&"), 3u);
    EXPECT_EQ(owed.answered(c.next_part, true), c.next_placed);
    owed.heard(c.next_part, true);
    EXPECT_EQ(owed.owed_count("01"), c.still_owed);
  }

  // Repeat requests in a row ask for the same answer; once one of them
  // has it, the others owe exactly that text, and a settle frame of
  // another shape ends them. Nothing was written before them: that answer
  // was given before anything of the caller's.
  OwedAnswers repeats;
  for (int i = 0; i < 300; ++i) repeats.written("%01#RQ");
  EXPECT_EQ(repeats.owed("01").front(),
            std::vector<OwedFrame>{OwedFrame::repeat(1, AnswerKind::any, {})});
  repeats.heard("%01$RT4011**\r", true);
  EXPECT_EQ(repeats.owed_count("01"), 299u);
  EXPECT_EQ(repeats.owed("01").back(),
            std::vector<OwedFrame>{OwedFrame::repeat_text("%01$RT4011\r", true)});
  const auto plan = repeats.settle_plan("01");
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->frame.text, "%01#RDD0000000000");
  EXPECT_EQ(plan->ends_at, 0u);
}

// A repeat request whose frame before was kept in one run with frames of
// other kinds (a long list) owes what that frame may have, not anything: a
// reply no owed frame may have is still nobody's.
TEST(OwedAnswers, ARepeatRequestAfterALongListOwesWhatTheFrameBeforeItMayHave) {
  OwedAnswers owed;
  // Runs of two like frames each, as many as the list keeps.
  for (std::size_t run = 0; run < OwedAnswers::kRunsMost; ++run) {
    for (int i = 0; i < 2; ++i) owed.written(run % 2 == 0 ? "%01#RDD0010000101" : "%01#RT");
  }
  // One frame more: the last run and it hold the fewest frames together and
  // are kept as one.
  const std::uint64_t before = owed.written("%01#RDD0010000103");
  ASSERT_EQ(owed.run_count("01"), OwedAnswers::kRunsMost);
  const std::uint64_t repeat = owed.written("%01#RQ");
  EXPECT_EQ(owed.owed("01").back(),
            std::vector<OwedFrame>{OwedFrame::repeat(before, AnswerKind::command, {"RD", 16})});
  EXPECT_EQ(owed.answered("%01$RD1111222233334444**\r", true), before);
  EXPECT_EQ(owed.answered("%01$WD**\r", true), 0u) << "frame " << repeat << " may not have it";
}

// A station that never heard the frame before a repeat request answers the
// request with the last answer it gave, which may be of another shape and
// may even come after the request went: that answer ends the request and
// the frame it never heard.
TEST(OwedAnswers, ARepeatRequestOfAFrameTheStationNeverHeardHasTheAnswerItGaveBefore) {
  const std::string read = "%01#RDD001000010154\r";
  const std::string write = "%01#WDD0010000100AAAA**\r";
  const std::string read_answer = "%01$RD11112222**\r";
  struct Case {
    const char* what;
    bool read_answered_before_repeat;
  };
  const Case cases[] = {
      {"its last answer known when the request went", true},
      {"its last answer still coming when the request went", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwedAnswers owed;
    EXPECT_EQ(owed.written(read), 1u);
    if (c.read_answered_before_repeat) owed.heard(read_answer, true);
    EXPECT_EQ(owed.written(write), 2u);  // lost on the line
    EXPECT_EQ(owed.written("%01#RQ04\r"), 3u);
    if (!c.read_answered_before_repeat) {
      EXPECT_EQ(owed.answered(read_answer, true), 1u);
      owed.heard(read_answer, true);
    }
    // The repeat's answer: the read's again.
    EXPECT_EQ(owed.answered(read_answer, true), 3u);
    owed.heard(read_answer, true);
    EXPECT_EQ(owed.owed_count("01"), 0u);
  }
}

// A station may never answer some settle frames. Of those it left
// unanswered, the one left so last goes only when no other can: settling
// never waits twice in a row on the same silence.
TEST(SettleChoiceTest, TheFrameLeftUnansweredLastNeverGoesAgainInARow) {
  const auto every_one_free = [](const AnswerShape&) -> std::uint64_t { return 0; };
  for (const std::string station : {"01", "AA"}) {
    SCOPED_TRACE(station);
    const std::vector<commmanager::SettleFrame> frames = commmanager::settle_frames(station);
    ASSERT_GE(frames.size(), 3u);
    commmanager::SettleChoice choice;
    for (std::size_t i = 1; i < frames.size(); ++i) choice.unanswered(frames[i].shape);
    choice.unanswered(frames.front().shape);
    std::optional<commmanager::SettlePlan> plan = choice.plan(station, every_one_free);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->frame.text, frames[1].text);
    // Once another one went and was left unanswered too, the first may go.
    choice.sent(frames[1].shape);
    choice.unanswered(frames[1].shape);
    plan = choice.plan(station, every_one_free);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->frame.text, frames.front().text);
  }
}

}  // namespace
