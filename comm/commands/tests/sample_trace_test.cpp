// The sample-trace read: a pure decoder fed the answer cut at the places
// that matter (a header whose "@" ends a frame, values and samples across
// breaks, a sample count reached while the PLC has more, headers too
// long), and the read on the stand-in manager: frames with a single try,
// the window's range, the answer ended where it was not read to its end,
// and the refusals before anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "trace/sample_trace.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

constexpr std::uint16_t kValues[3] = {0x1234, 0x5678, 0x9ABC};

// Every word of every sample gets its own value, 0x0100 per sample plus 0x11 per word, so a word
// stored in the wrong slot shows at once; sample 1, word 3 is 0x0100 + 0x33 = 0x0133.
std::uint16_t sample_word(int sample, int word) {
  return static_cast<std::uint16_t>(0x0100 * sample + 0x11 * word);
}

// Header, values and `samples` samples as the PLC sends them.
std::string trace_data(const std::string& header, int samples) {
  // The answer is the header (its "@" included), then the three values, then four words for each
  // sample, all through word_text.
  std::string data = header + word_text({kValues[0], kValues[1], kValues[2]});
  for (int s = 0; s < samples; ++s) {
    for (int w = 0; w < 4; ++w) data += word_text({sample_word(s, w)});
  }
  return data;
}

// A part that is not the last one ends in "**&\r", the ending these cases use for a part with more
// to follow.
std::string more(const std::string& text) { return text + "**&\r"; }

// The answer cut after the given numbers of data characters; the rest is
// the last part. The first part carries "$2D".
std::vector<std::string> cut(const std::string& data, const std::vector<std::size_t>& sizes) {
  // The answer is first cut into plain texts, then given its "$2D" and endings; with data of 30
  // characters and sizes {10, 3}, the texts are 0–9, 10–12 and 13–29.
  std::vector<std::string> texts;
  std::size_t at = 0;
  for (const std::size_t n : sizes) {
    texts.push_back(data.substr(at, n));
    at += n;
  }
  // A last text is added when data is left after the cuts or when no sizes were given, so an empty
  // size list sends the whole answer as one stored part; cuts that use up the data exactly make
  // their own last cut the stored part.
  if (at < data.size() || texts.empty()) texts.push_back(data.substr(at));
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string text = (i == 0 ? "$2D" : "") + texts[i];
    // Every part but the last announces more, and only the last goes through stored.
    parts.push_back(i + 1 < texts.size() ? more(text) : stored(text));
  }
  return parts;
}

// The result starts as kMoreFrames, so a decoder fed no parts, or one that never finishes, reports
// that it still wants more.
struct Fed {
  int result = plclink::kMoreFrames;
  std::size_t parts = 0;
};

Fed feed(SampleTraceDecoder& decoder, const std::vector<std::string>& parts) {
  Fed fed;
  for (const std::string& part : parts) {
    ++fed.parts;
    fed.result = decoder.take(part);
    // Feeding stops at the first result other than kMoreFrames, so parts tells where the decoder
    // finished or failed and later parts are never given to it.
    if (fed.result != plclink::kMoreFrames) break;
  }
  return fed;
}

TEST(SampleTraceDecoder, PartsBreakAnywhere) {
  struct Row {
    const char* name;
    std::string header;
    int samples_sent;
    std::vector<std::size_t> cuts;
    int wanted;
    int result;
    std::size_t parts;
    std::size_t stored;
    bool announced;
  };
  // One hundred and fifty characters with "@" last; the "x" in front of it in the last row moves
  // the "@" to the 151st character.
  const std::string long_header = std::string(149, 'x') + "@";
  // A row reads as follows: "TRACE-HEADER@" with cuts {10, 3, 28} gives a first part of "$2D" and
  // ten header characters, a second ending at "@", a third with the 12 value characters and sample
  // 0, and a stored fourth with sample 1, so decoding ends after 4 parts with 2 samples. In the
  // third row the second part holds the values, two samples and 5 more characters and still
  // announces more, yet the decoder ends there with announced set.
  const std::vector<Row> rows = {
      {"\"@\" last of the second frame", "TRACE-HEADER@", 2, {10, 3, 12 + 16}, 2, 0, 4, 2, false},
      {"40 sample characters carry 8", "H@", 4, {1, 1 + 12 + 40, 8 + 16}, 4, 0, 3, 4, false},
      {"count reached while more follow", "H@", 5, {1, 1 + 12 + 16 + 16 + 5}, 2, 0, 2, 2, true},
      {"values across a break", "AB@", 1, {2, 1 + 6, 6 + 16}, 1, 0, 3, 1, false},
      {"a sample across three parts", "AB@", 1, {3, 12 + 5, 5, 6}, 1, 0, 4, 1, false},
      {"all in one frame", "TRACE@", 2, {}, 2, 0, 1, 2, false},
      {"fewer samples than wanted", "TRACE@", 1, {7}, 3, 0, 2, 1, false},
      {"header of 150", long_header, 1, {100}, 1, 0, 2, 1, false},
      {"no \"@\" within 150", "x" + long_header, 1, {100}, 1, plclink::kErrBadReply, 2, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Room for the wanted samples, four words each, all -1 so any slot the decoder leaves alone
    // can be told from a stored word.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(r.wanted) * 4, -1);
    SampleTraceDecoder decoder(samples);
    const Fed fed = feed(decoder, cut(trace_data(r.header, r.samples_sent), r.cuts));
    EXPECT_EQ(fed.result, r.result);
    EXPECT_EQ(fed.parts, r.parts);
    EXPECT_EQ(decoder.samples_stored(), r.stored);
    EXPECT_EQ(decoder.announced(), r.announced);
    // After a failure, only the result, the part count, the stored count and the flag are checked.
    if (r.result != plclink::kOk) continue;
    EXPECT_EQ(decoder.header(), r.header);
    EXPECT_EQ(decoder.values()[0], kValues[0]);
    EXPECT_EQ(decoder.values()[2], kValues[2]);
    for (std::size_t s = 0; s < r.stored; ++s) {
      for (std::size_t w = 0; w < 4; ++w) {
        // The slots are signed, so they are compared as 16-bit patterns.
        ASSERT_EQ(static_cast<std::uint16_t>(samples[s * 4 + w]),
                  sample_word(static_cast<int>(s), static_cast<int>(w)))
            << s << " " << w;
      }
    }
    // The last slot stays -1 exactly when fewer samples were stored than there is room for; "fewer
    // samples than wanted" stores 1 in room for 3.
    EXPECT_EQ(samples.back() == -1, r.stored * 4 < samples.size()) << "nothing past the samples";
  }
}

TEST(SampleTraceDecoder, RefusalsAndBrokenAnswers) {
  struct Row {
    const char* name;
    std::vector<std::string> parts;
    int result;
  };
  // A "!" refusal comes back as the negated code (-41 for "!41"), but only in the first part; "!"
  // at the start of a later part is taken as data. "$2C" is not the trace's answer and is refused.
  const std::vector<Row> rows = {
      {"refused", {stored("!41")}, -41},
      {"not an answer", {stored("?2DAB@")}, plclink::kErrBadReply},
      {"ends before its values", {more("$2DAB"), stored("@3412")}, plclink::kErrBadReply},
      {"ends in the header", {more("$2DAB"), stored("CD")}, plclink::kErrBadReply},
      {"garbled value", {stored("$2DAB@3412567G9ABC")}, plclink::kErrBadReply},
      {"garbled sample", {more("$2DAB@" + word_text({1, 2, 3})), stored("0000111122223Z33")},
       plclink::kErrBadReply},
      {"a later part beginning with \"!\" is data",
       {more("$2DA"), more("!B@"), stored(word_text({1, 2, 3}))}, plclink::kOk},
      {"another command's answer", {stored("$2CAB@" + word_text({1, 2, 3}))},
       plclink::kErrBadReply},
      {"a sample cut short by the last part",
       {more("$2DAB@" + word_text({1, 2, 3})), stored(word_text({4, 5}))}, plclink::kErrBadReply},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Room for one sample, so each answer that is not refused carries exactly one sample of words
    // 1, 2, 3 and its values.
    std::vector<std::int16_t> samples(4);
    SampleTraceDecoder decoder(samples);
    EXPECT_EQ(feed(decoder, r.parts).result, r.result);
  }
}

class TraceTest : public PlccmdTest {
 protected:
  int read(int station, int count, bool dialog, char* header = nullptr) {
    // At least one sample's room even for a count of 0 or below, so the refusal cases still pass a
    // buffer.
    samples_.assign(static_cast<std::size_t>(std::max(count, 1)) * 4, -1);
    // A read with a dialog passes 0 and one without passes 1 in this position.
    return Qor2D(0, &record_, static_cast<std::int16_t>(station), dialog ? 0 : 1, header,
                 static_cast<std::int16_t>(count), &values_[0], &values_[1], &values_[2],
                 samples_.data());
  }
  // The values start at -1, so a read that never reaches them leaves them visibly untouched.
  std::int16_t values_[3] = {-1, -1, -1};
  std::vector<std::int16_t> samples_;
};

TEST_F(TraceTest, ReadsOverFramesAndEndsTheAnswerItStopsIn) {
  // The answer of 89 characters (13 header, 12 values, 4 samples of 16) is cut into five parts;
  // with 2 samples wanted, sample 1 arrives in the fourth part while it still announces more, so
  // the fifth part is never asked for.
  const auto parts = cut(trace_data("TRACE-HEADER@", 4), {10, 3, 12 + 16, 16});
  start({{"10", "#2D", parts[0]},
         {"10", "%01&", parts[1]},
         {"10", "%01&", parts[2]},
         {"10", "%01&", parts[3]},
         {"10", "#RC", stored("$RC00")}});
  char header[150];
  std::fill(std::begin(header), std::end(header), '.');
  ASSERT_EQ(read(1, 2, true, header), 0);
  // The 13 header characters, "@" included, are copied and the 14th keeps its '.', so no
  // terminator is written after the header.
  EXPECT_EQ(std::string(header, 14), "TRACE-HEADER@.") << "not terminated";
  EXPECT_EQ(static_cast<std::uint16_t>(values_[1]), kValues[1]);
  // Slot 7 is word 3 of sample 1.
  EXPECT_EQ(static_cast<std::uint16_t>(samples_[7]), sample_word(1, 3));
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "%01#2D");
  EXPECT_EQ(texts[3], "%01&");
  // After four frames the answer is ended with "#RC", because the last frame read still announced
  // more.
  EXPECT_NE(texts[4].find("#RC"), std::string::npos) << "the PLC had announced more";
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(frames()[i].flags, plclink::kRequestOneTry);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrTraceTitle));
  EXPECT_TRUE(ui_.made[0]->shown.cancel_shown);
  // The progress position is 3 after the fourth frame, counted from 1 before the frame that ended
  // the read.
  EXPECT_EQ(ui_.made[0]->positions.back(), 3) << "frames, counted from 1, before the last";
  EXPECT_FALSE(ui_.made[0]->open);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(TraceTest, WindowRangeFollowsTheSampleCount) {
  // Every read is refused at once, so only the window's set-up is observed.
  start({{"10", "#2D", stored("!41")}});
  struct Row {
    int count;
    int range;
  };
  // The window's high end grows with the count: 100 samples give 16, 1000 give 160, and 5 or 7
  // samples give 1.
  for (const Row& r : std::vector<Row>{{1000, 160}, {5, 1}, {7, 1}, {100, 16}}) {
    EXPECT_EQ(read(0, r.count, true), -41);
    ASSERT_FALSE(ui_.made.empty());
    EXPECT_EQ(ui_.made.back()->shown.high, r.range) << r.count;
  }
  // Station 0 is sent as "EE".
  EXPECT_EQ(frame_texts().back(), "%EE#2D");
  const std::size_t windows = ui_.made.size();
  EXPECT_EQ(read(0, 5, false), -41);
  // Without a dialog no window is made at all.
  EXPECT_EQ(ui_.made.size(), windows) << "no dialog asked for";
}

TEST_F(TraceTest, RefusalsBeforeAnythingIsSentAndEndsOfTheAnswer) {
  start({{"10", "%01#2D", more("$2D" + std::string(100, 'x'))},
         {"10", "%01&", more(std::string(60, 'x'))},
         {"10", "%02#2D", more("$2DHEAD")},
         {"10", "%02&", more("ER")},
         {"10", "#RC", stored("$RC00")}});
  // A count of 0 or below and station 100 are refused, and so are a missing value pointer and a
  // missing record.
  EXPECT_EQ(read(1, 0, true), plclink::kErrBadArgument);
  EXPECT_EQ(read(1, -3, true), plclink::kErrBadArgument);
  EXPECT_EQ(read(100, 1, true), plclink::kErrBadArgument);
  EXPECT_EQ(Qor2D(0, &record_, 1, 1, nullptr, 1, &values_[0], nullptr, &values_[2],
                  samples_.data()),
            plclink::kErrBadArgument);
  EXPECT_EQ(Qor2D(0, nullptr, 1, 1, nullptr, 1, &values_[0], &values_[1], &values_[2],
                  samples_.data()),
            plclink::kErrBadArgument);
  // None of the refusals locks the line, sends a frame or makes a window.
  EXPECT_TRUE(frame_texts().empty());
  EXPECT_TRUE(ui_.made.empty());

  // No "@" within 150 characters: a bad reply, and the answer is ended.
  EXPECT_EQ(read(1, 1, false), plclink::kErrBadReply);
  auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("#RC"), std::string::npos);
  EXPECT_EQ(values_[0], -1) << "no values without a header";

  // A cancel ends the answer once.
  ui_.cancel_at_pump = 1;
  // The cancel comes at the first pump, after "%02#2D" was answered with more to follow, so the
  // "%02&" rule is never used and a single "#RC" follows.
  EXPECT_EQ(read(2, 1, true), plclink::kErrCancelled);
  texts = frame_texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[3], "%02#2D");
  EXPECT_NE(texts[4].find("#RC"), std::string::npos);
  EXPECT_EQ(lock_owner(), 0);
}

}  // namespace
