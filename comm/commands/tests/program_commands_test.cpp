// Program upload and download: the frames they send (as tables), the
// answers they decode (a pure decoder, one part at a time), and the runs
// against the stand-in manager: parts asked for with a single try, the
// repeat request, the limit that ends the PLC's answer, the cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_frame.h"
#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"
#include "plclink/status_reads.h"
#include "program/program_download.h"
#include "program/program_upload.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

// Consecutive distinct values, e.g. ramp(3) is 0x100, 0x101, 0x102, so a lost, repeated or shifted
// word shows up in the comparison.
std::vector<std::uint16_t> ramp(int count, int from = 0x100) {
  std::vector<std::uint16_t> words;
  for (int i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(from + i));
  return words;
}

// Copies n words from index from; the caller keeps from + n within the vector.
std::vector<std::uint16_t> slice(const std::vector<std::uint16_t>& words, std::size_t from,
                                 std::size_t n) {
  return {words.begin() + static_cast<long>(from), words.begin() + static_cast<long>(from + n)};
}

// A part with more to come, as the reply area holds it.
std::string more(const std::string& text) { return text + "**&\r"; }

// The rows give expected command texts, and an empty text means the arguments are refused. Program
// 0 and -5 both give the short form "%01#010", while program 3 gives the "#EX0001" form with the
// two-digit program and then the block character.
TEST(ProgramFrames, CommandTextsAndBlockCharacters) {
  struct Row {
    bool upload;
    char start;
    int station;
    int program;
    char block;
    std::string text;
  };
  const std::vector<Row> rows = {
      {true, '%', 1, 0, '0', "%01#010"},
      {true, '%', 1, -5, '0', "%01#010"},
      {true, '%', 1, 3, '0', "%01#EX0001030"},
      {true, '<', 0, 99, '2', "<EE#EX0001992"},
      {false, '%', 12, 0, 'R', "%12#02R"},
      {false, '%', 12, 7, '3', "%12#EX0002073"},
      {true, '%', 100, 0, '0', ""},   // no station of two characters
      {true, '%', -1, 0, '0', ""},
      {false, '%', 1, 100, '0', ""},  // no program number of two digits
      {true, '%', 1, 0, 0, ""},       // no block character
  };
  for (const Row& r : rows) {
    EXPECT_EQ(program_command(r.upload, r.start, r.station, r.program, r.block), r.text)
        << r.station << " " << r.program;
  }
  struct Block {
    int digit;
    int tool;
    char otherwise;
    char expected;
  };
  // Per the rows, a nonzero digit wins; with digit 0, tools 105 and 101 give '3', while tool 1 and
  // tool 201 keep the fallback character; digit 10 yields 0.
  for (const Block& b : std::vector<Block>{{0, 1, '0', '0'},
                                           {0, 105, '0', '3'},
                                           {2, 105, '0', '2'},
                                           {0, 1, 'R', 'R'},
                                           {0, 101, 'R', '3'},
                                           {0, 201, 'R', 'R'},
                                           {10, 1, '0', 0}}) {
    EXPECT_EQ(block_character(b.digit, b.tool, b.otherwise), b.expected)
        << b.digit << " " << b.tool;
  }
}

TEST(ProgramFrames, DownloadFramePlans) {
  // c17 is 17 words of four characters, 68 in all, which exactly fills a 68-character frame; c18
  // is one word more.
  const std::string c17(17 * 4, 'a');
  const std::string c18 = c17 + "bbbb";
  struct Row {
    std::string name;
    std::string data;
    int per_frame;
    std::vector<std::string> frames;
  };
  // When the data exceed per_frame, the first frame carries the header plus per_frame characters
  // and an '&', and the rest follows in frames that begin with "%01" alone. For example, 2004
  // characters split into 2000 in the first frame and 4 in the second.
  const std::vector<Row> rows = {
      {"17 words: one frame without &", c17, 68, {"%01#020" + c17}},
      {"18 words: the first ends with &", c18, 68, {"%01#020" + c17 + "&", "%01bbbb"}},
      {"68 characters of text", std::string(68, 'x'), 68, {"%01#020" + std::string(68, 'x')}},
      {"69 characters of text", std::string(69, 'x'), 68,
       {"%01#020" + std::string(68, 'x') + "&", "%01x"}},
      {"500 words in a long frame", std::string(2000, 'c'), 2000,
       {"%01#020" + std::string(2000, 'c')}},
      {"501 words", std::string(2004, 'c'), 2000,
       {"%01#020" + std::string(2000, 'c') + "&", "%01cccc"}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(download_frames("%01#020", r.data, r.per_frame), r.frames) << r.name;
  }
  std::string words;
  const std::int16_t word = 0x1234;
  // Word values go out low byte first, as word_text writes them.
  append_words(words, std::span<const std::int16_t>(&word, 1));
  EXPECT_EQ(words, "3412");
}

TEST(ProgramFrames, ModeRAnswers) {
  // A header with no fields after it decodes to zeros.
  const DownloadResult none = parse_download_result(stored("$020"));
  EXPECT_EQ(none.state, 0);
  EXPECT_EQ(none.number, 0);
  // The mode R fields are read as state 3, number 45 and detail 678 from "3", "45" and "00678".
  const DownloadResult full = parse_download_result(stored("$02" "3" "45" "00678"));
  EXPECT_EQ(full.state, 3);
  EXPECT_EQ(full.number, 45);
  EXPECT_EQ(full.detail, 678);
  // Here the two-character result is read as hexadecimal ("2A" is 42); numbered=true expects the
  // "$EX0002" header with its program digits before the same fields.
  const auto text = parse_text_download_result(stored("$02" "1" "2A" "00123"), false);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->result, 42);
  EXPECT_EQ(text->number, 123);
  const auto numbered = parse_text_download_result(stored("$EX000205" "1" "0F" "00009"), true);
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->result, 15);
  // A reply too short for the fields, or one with non-hexadecimal result digits, yields no value.
  EXPECT_FALSE(parse_text_download_result(stored("$02" "0"), false));
  EXPECT_FALSE(parse_text_download_result(stored("$02" "1" "ZZ" "00001"), false));
}

// One upload answer, part by part, through the decoder alone.
struct DecodeCase {
  std::string name;
  std::vector<std::string> parts;
  // 0 stores everything announced, as the cases with limit 0 show.
  int limit;
  int result;                          // of the last part taken
  std::vector<std::uint16_t> words;    // stored
  // 0 means the program area ("$01"); a nonzero value expects the "$EX0001" header with that
  // program.
  int program = 0;                     // the one the frame asked for
};

TEST(ProgramUploadDecoding, PartsInWords) {
  const auto w = ramp(6);
  const std::string all = word_text(w);
  // Each part after the first is bare data. In "a word split over two parts", the first part ends
  // after 10 characters, which is two words and half of the third, and the decoder has to join the
  // halves.
  const std::vector<DecodeCase> cases = {
      {"one part", {stored("$01" + word_text({6}) + all)}, 0, 0, w},
      {"two parts", {more("$01" + word_text({6}) + all.substr(0, 8)), stored(all.substr(8))}, 0,
       0, w},
      {"a word split over two parts",
       {more("$01" + word_text({6}) + all.substr(0, 10)), stored(all.substr(10))}, 0, 0, w},
      {"extended header", {stored("$EX000103" + word_text({2, 3, 1}) + all)}, 0, 0, w, 3},
      {"limit reached in the first part", {stored("$01" + word_text({6}) + all)}, 4, 0,
       slice(w, 0, 4)},
      {"more words than announced", {stored("$01" + word_text({5}) + all)}, 0, -10011,
       slice(w, 0, 5)},
      {"the PLC refuses", {stored("!41")}, 0, -41, {}},
      {"no header", {stored(all)}, 0, -10099, {}},
      {"header cut short", {stored("$01" "34")}, 0, -10099, {}},
      {"data that are no hexadecimal", {stored("$01" + word_text({1}) + "12G4")}, 0, -10099, {}},
      {"half a word at the end", {stored("$01" + word_text({2}) + all.substr(0, 6))}, 0,
       -10099, slice(w, 0, 1)},
      {"a refusal in a later part",
       {more("$01" + word_text({6}) + all.substr(0, 8)), stored("!42")}, 0, -42,
       slice(w, 0, 2)},
      {"a download's answer", {stored("$02" + word_text({6}) + all)}, 0, -10099, {}},
      {"a numbered program's answer to the program area",
       {stored("$EX000103" + word_text({2, 3, 1}) + all)}, 0, -10099, {}},
      {"the program area's answer to a numbered program", {stored("$01" + word_text({6}) + all)},
       0, -10099, {}, 3},
      {"another numbered program's answer", {stored("$EX000104" + word_text({2, 3, 1}) + all)},
       0, -10099, {}, 3},
      {"fewer words than announced", {stored("$01" + word_text({7}) + all)}, 0, -10099, w},
      {"fewer words after a part boundary",
       {more("$01" + word_text({7}) + all.substr(0, 8)), stored(all.substr(8))}, 0, -10099, w},
      {"more words after a part boundary",
       {more("$01" + word_text({5}) + all.substr(0, 8)), stored(all.substr(8))}, 0, -10011,
       slice(w, 0, 5)},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 16 slots filled with -1 sit past every case's words, so the check after the loop catches any
    // write beyond what was counted.
    std::vector<std::int16_t> out(16, -1);
    auto decoder = ProgramUploadDecoder::for_words(out.data(), c.limit, c.program);
    int result = 0;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      result = decoder.take(c.parts[i]);
      // Every part but the last, which the more() helper ends with "&", must ask for more.
      if (i + 1 < c.parts.size()) ASSERT_EQ(result, plclink::kMoreFrames);
    }
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(decoder.count(), static_cast<int>(c.words.size()));
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(static_cast<std::uint16_t>(out[i]), c.words[i]) << i;
    }
    EXPECT_EQ(out[c.words.size()], -1) << "nothing past what was stored";
  }
}

TEST(ProgramUploadDecoding, CharactersStopAtTheBufferAndTheLimit) {
  // With value words 1, 2 and 5, value1 and value2 come back as 1 and 2, and program_characters as
  // 10.
  const std::string reply = stored("$EX000101" + word_text({1, 2, 5}) + "ABCDEFGH");
  char buffer[16] = {};
  auto full = ProgramUploadDecoder::for_characters(buffer, 5, 0, 1);
  // A buffer of 5 cannot hold the eight characters, so only "ABCDE" is kept and -60 is returned.
  EXPECT_EQ(full.take(reply), -60);
  EXPECT_EQ(std::string(buffer, 5), "ABCDE");
  EXPECT_EQ(full.value1(), 1);
  EXPECT_EQ(full.value2(), 2);
  EXPECT_EQ(full.program_characters(), 10);

  // A limit of 3 stops at three characters and still reports success.
  auto limited = ProgramUploadDecoder::for_characters(buffer, 16, 3, 1);
  EXPECT_EQ(limited.take(reply), 0);
  EXPECT_TRUE(limited.limit_reached());
  EXPECT_EQ(limited.count(), 3);

  auto other = ProgramUploadDecoder::for_characters(buffer, 16, 0, 0);
  EXPECT_EQ(other.take(reply), plclink::kErrBadReply) << "a numbered program's answer";
  EXPECT_EQ(other.count(), 0);

  // Four characters in the first part and ten in the second are counted as 14, while the announced
  // four words give program_characters 8.
  auto plain = ProgramUploadDecoder::for_characters(buffer, 16, 0, 0);
  EXPECT_EQ(plain.take(more("$01" + word_text({4}) + "0102")), plclink::kMoreFrames);
  EXPECT_EQ(plain.take(stored("0304050607")), 0);
  EXPECT_EQ(plain.count(), 14);
  EXPECT_EQ(plain.program_characters(), 8);
  EXPECT_EQ(plain.value1(), 0);
}

class ProgramTest : public PlccmdTest {
 protected:
  // Matches the flags exactly, so a request with the one-try flag plus another flag is not
  // counted.
  std::vector<std::string> texts_with_flags(unsigned flags) const {
    std::vector<std::string> texts;
    for (const auto& request : frames()) {
      if (request.flags == flags) texts.push_back(request.text);
    }
    return texts;
  }
};

TEST_F(ProgramTest, WholeUploadAsksForEachPartWithASingleTry) {
  const auto w = ramp(200);
  const std::string all = word_text(w);
  // The first part holds 26 words, the others 27 and 27 and a half.
  start({{"10", "#010", more("$01" + word_text({200}) + all.substr(0, 104))},
         {"10", "&", more(all.substr(104, 108))},
         {"10", "&", more(all.substr(212, 110))},
         {"10", "&", stored(all.substr(322))},
         {"10", "#RC", stored("$RC00")}});
  std::vector<std::int16_t> out(200);
  // Pre-set to -1 so the test can tell written outputs from untouched ones.
  std::int32_t v1 = -1, v2 = -1, read = -1;
  EXPECT_EQ(Qor01(&record_, 1, 77, 0, 0, &v1, &v2, &read, out.data()), 0);
  EXPECT_EQ(read, 200);
  EXPECT_EQ(v1, 0);
  EXPECT_EQ(v2, 0);
  for (std::size_t i = 0; i < w.size(); ++i) ASSERT_EQ(static_cast<std::uint16_t>(out[i]), w[i]);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#010", "%01&", "%01&", "%01&"}))
      << "the whole program leaves no answer to end";
  EXPECT_EQ(texts_with_flags(plclink::kRequestOneTry).size(), 4u);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrUploadTitle));
  EXPECT_EQ(ui_.made[0]->shown.high, 7) << "400 / 55";
  EXPECT_EQ(ui_.made[0]->positions.back(), 4);
  EXPECT_FALSE(ui_.made[0]->open);
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(ProgramTest, LimitReadsThatManyWordsAndEndsTheAnswer) {
  const auto w = ramp(40);
  // 92 characters hold 23 words, more than the limit of 10, so the command stops after ten and
  // must send "#RC" to end the rest of the PLC's answer.
  start({{"10", "#EX0001", more("$EX000103" + word_text({40, 0, 0}) + word_text(w).substr(0, 92))},
         {"10", "#RC", stored("$RC00")}});
  std::vector<std::int16_t> out(10);
  std::int32_t v1 = -1, v2 = -1, read = -1;
  // With block digit 0, tool 105 selects block character '3', as in the block_character rows.
  record_.tool_code = 105;
  EXPECT_EQ(Qor01OEM(&record_, 1, 0, 3, 10, 0, &v1, &v2, &read, out.data()), 0);
  EXPECT_EQ(read, 10);
  EXPECT_EQ(v1, 40);
  EXPECT_EQ(static_cast<std::uint16_t>(out[9]), w[9]);
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "%01#EX0001033") << "tool variant 1: block character 3";
  EXPECT_NE(texts[1].find("#RC"), std::string::npos) << "the PLC's answer is ended";
  EXPECT_TRUE(ui_.made.empty()) << "a limited upload opens no window";
}

TEST_F(ProgramTest, FailedPartIsAskedForAgainOnlyWhereThePlcTakesTheRepeatRequest) {
  const auto w = ramp(8);
  const std::string all = word_text(w);
  // The "&" rule fails every time it is asked. In the first run that failure is final; in the
  // second, the "#RQ" rule supplies the remaining 32 characters.
  const std::vector<testsupport::ScriptRule> rules = {
      {"10", "#010", more("$01" + word_text({8}) + all.substr(0, 16))},
      {"10", "&", "", plclink::kErrCheckCode},
      {"10", "#RQ", stored(all.substr(16))},
      {"10", "#RC", stored("$RC00")}};
  start(rules);
  std::vector<std::int16_t> out(8);
  std::int32_t v1, v2, read = -1;
  EXPECT_EQ(Qor01(&record_, 1, 0, 0, 0, &v1, &v2, &read, out.data()), plclink::kErrCheckCode)
      << "without the table's EXTRETRY the failure stands";
  // A failed upload leaves read untouched.
  EXPECT_EQ(read, -1);
  auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("#RC"), std::string::npos);

  // Once the unit's flags hold kCapRepeatRequest, the failed part is asked for again with "#RQ",
  // and with a single try.
  set_capabilities(1, plclink::kCapRepeatRequest);
  const std::size_t before = frames().size();
  EXPECT_EQ(Qor01(&record_, 1, 0, 0, 0, &v1, &v2, &read, out.data()), 0);
  EXPECT_EQ(read, 8);
  EXPECT_EQ(static_cast<std::uint16_t>(out[7]), w[7]);
  const auto all_frames = frames();
  // The second run sends three frames: the start, the failing "&" and the "#RQ".
  ASSERT_EQ(all_frames.size(), before + 3);
  EXPECT_EQ(all_frames[before + 2].text, "%01#RQ");
  EXPECT_EQ(all_frames[before + 2].flags, plclink::kRequestOneTry);
}

TEST_F(ProgramTest, CancelEndsTheAnswerAndKeepsNoCount) {
  const auto w = ramp(60);
  const std::string all = word_text(w);
  start({{"10", "#010", more("$01" + word_text({60}) + all.substr(0, 100))},
         {"10", "&", more(all.substr(100, 100))},
         {"10", "#RC", stored("$RC00")}});
  // The first pump, after the first part, asks to stop, so only end requests may follow the
  // opening frame.
  ui_.cancel_at_pump = 1;
  std::vector<std::int16_t> out(60);
  std::int32_t v1, v2, read = -1;
  EXPECT_EQ(Qor01(&record_, 1, 0, 0, 0, &v1, &v2, &read, out.data()), plclink::kErrCancelled);
  EXPECT_EQ(read, -1);
  const auto texts = frame_texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "%01#010");
  for (std::size_t i = 1; i < texts.size(); ++i) {
    EXPECT_NE(texts[i].find("#RC"), std::string::npos) << "only the ends of the answer follow";
  }
}

TEST_F(ProgramTest, DownloadSendsPartsAndReadsTheModeRAnswer) {
  const auto w = ramp(18);
  std::vector<std::int16_t> words(w.begin(), w.end());
  // An empty reply lets the download continue: 18 words go out as 17 with "&" and then the last
  // one alone.
  start({{"10", "#02", stored("")},  // neither "$" nor "!": the download goes on
         {"10", "%01" + word_text({w[17]}), stored("$02" "1" "23" "00456")}});
  // Pre-filled with -1 so each decoded field is seen to be written.
  DownloadResultRecord result{{-1, -1, -1}};
  record_.tool_code = 1;
  EXPECT_EQ(Qor02_02(&record_, 1, 0, 'R', 0, 18, 0, words.data(), &result), 0);
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#02R" + word_text(slice(w, 0, 17)) + "&",
                                      "%01" + word_text({w[17]})}));
  EXPECT_EQ(texts_with_flags(plclink::kRequestOneTry).size(), 2u);
  EXPECT_EQ(result.values[0], 1);
  EXPECT_EQ(result.values[1], 23);
  EXPECT_EQ(result.values[2], 456);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_FALSE(ui_.made[0]->shown.cancel_shown);
  // The window shows no cancel for this download, unlike the text download below.
  EXPECT_EQ(ui_.made[0]->shown.high, 2);
}

TEST_F(ProgramTest, TextDownloadReturnsThePlcsResultNumber) {
  // The PLC's hexadecimal result "2A" becomes the return value 42, and "00123" is returned through
  // number.
  start({{"10", "#EX0002", stored("$EX000205" "1" "2A" "00123")}});
  std::int32_t number = -1;
  const std::string text = "0A0B0C";
  EXPECT_EQ(Qor02Pro_03(&record_, 1, 0, 'R', 5, static_cast<std::int32_t>(text.size()),
                        text.c_str(), &number),
            42);
  EXPECT_EQ(number, 123);
  // Program 5 and block 'R' follow "#EX0002", with the text sent as it is.
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%01#EX000205R0A0B0C"}));
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_TRUE(ui_.made[0]->shown.cancel_shown);
}

TEST_F(ProgramTest, RefusalsInTheMiddleAndAtTheEnd) {
  const std::vector<std::int16_t> words(40, 7);
  // The first frame is refused with "!41", which comes back as -41; every later frame is answered
  // with "?".
  start({{"10", "#020", stored("!41")}, {"10", "%01", stored("?")}});
  EXPECT_EQ(Qor02(&record_, 1, 0, 0, 40, words.data()), -41);
  EXPECT_EQ(frame_texts().size(), 1u) << "a refusal stops the download";
  // Every later frame gets "?" (the last rule that matches answers again).
  EXPECT_EQ(Qor02Pro(&record_, 1, 0, 0, 3, "ABC"), -10099) << "a last answer that is no success";
  EXPECT_EQ(Qor02OEM(&record_, 1, 0, 0, 1, 4, words.data()), -10099);
  // The OEM call with block digit 4 and one word sends "#024" followed by that word.
  EXPECT_EQ(frame_texts().back(), "%01#024" + word_text({7}));
}

TEST_F(ProgramTest, ArgumentsAFrameCannotCarryAreRefusedBeforeAnything) {
  // Whatever might be sent would get an answer, so an empty frame list proves that every call was
  // refused before sending.
  start({{"10", "", stored("$01")}});
  std::vector<std::int16_t> words(4);
  std::int32_t v1, v2, read;
  char buffer[8];
  struct Row {
    std::string name;
    std::function<int()> call;
    int result;
  };
  const std::vector<Row> rows = {
      {"station 100", [&] { return Qor01(&record_, 100, 0, 0, 4, &v1, &v2, &read, words.data()); },
       -10028},
      {"block digit 10",
       [&] { return Qor01OEM(&record_, 1, 0, 0, 4, 10, &v1, &v2, &read, words.data()); }, -10028},
      {"program 100", [&] { return Qor01(&record_, 1, 0, 100, 4, &v1, &v2, &read, words.data()); },
       -10028},
      {"no words", [&] { return Qor01(&record_, 1, 0, 0, 4, &v1, &v2, &read, nullptr); }, -10028},
      {"no buffer", [&] { return Qor01Pro(&record_, 1, 0, 0, 4, &v1, &v2, &read, &read, 0, buffer); },
       -10028},
      {"download count 0", [&] { return Qor02(&record_, 1, 0, 0, 0, words.data()); }, -10052},
      {"text count 0", [&] { return Qor02Pro(&record_, 1, 0, 0, 0, "AB"); }, -10052},
      {"a CR in the text", [&] { return Qor02Pro(&record_, 1, 0, 0, 3, "A\rB"); }, -10028},
      {"an & in the text", [&] { return Qor02Pro(&record_, 1, 0, 0, 3, "A&B"); }, -10028},
  };
  // No refused call may leave a window, the manager's lock or the task mutex behind.
  for (const Row& r : rows) EXPECT_EQ(r.call(), r.result) << r.name;
  EXPECT_TRUE(frame_texts().empty());
  EXPECT_TRUE(ui_.made.empty());
  EXPECT_EQ(lock_owner(), 0);
  EXPECT_TRUE(plclink_test::task_mutex_free(record_.task_number));

  // A closed record gives -10007 even with station 100 or count 0, which would otherwise give
  // -10028 or -10052, so the record is checked before the arguments.
  OpenRecord closed{};
  EXPECT_EQ(Qor01(&closed, 100, 0, 0, 4, &v1, &v2, &read, words.data()), -10007);
  EXPECT_EQ(Qor02(&closed, 1, 0, 0, 0, words.data()), -10007);
}

}  // namespace
