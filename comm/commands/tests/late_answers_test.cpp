// Answers that are not the frame's own: a late answer to an earlier frame
// (another command, or the same command for another range or length) must
// not pass for the command's data. Each family is a table on the stand-in
// manager: every row has a station of its own, so that its frames (its
// next-part requests included) meet only its own rules; a row gives the
// frame's right answer, another command's, one of another length (longer,
// shorter, cut at a part boundary) or the PLC's refusal.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;
using plclink::kErrBadReply;
using plclink::kErrReplyTooLong;
using plclink::OpenRecord;

// Refusal rows answer "!41", which the commands return negated.
constexpr int kRefused = -41;  // "!41"

// Marks a reply part as having more to come, so the command asks for the next part with a "%NN&"
// frame, which those rows match with their second rule.
std::string more(const std::string& text) { return text + "**&\r"; }

std::vector<std::uint16_t> ramp(std::size_t count) {
  std::vector<std::uint16_t> words;
  // Words 0x0101, 0x0202, ... differ from one another at the small counts used here, so a shifted
  // or repeated word changes the text.
  for (std::size_t i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(0x0101 * (i + 1)));
  return words;
}

// `count` words, four characters each, low byte first.
std::string words(std::size_t count) { return word_text(ramp(count)); }

// `count` bytes as hexadecimal pairs.
std::string pairs(std::size_t count) { return std::string(2 * count, 'A'); }

// `count` words as the memory card sends them: high byte first.
std::string card_words(std::size_t count) {
  // "%04X" writes the high byte's digits first, 0x0102 as "0102"; eight characters hold the four
  // digits and the terminator.
  std::string text;
  char digits[8];
  for (const std::uint16_t w : ramp(count)) {
    std::snprintf(digits, sizeof digits, "%04X", w);
    text += digits;
  }
  return text;
}

// call runs the command on the fixture's record and its return value is compared with result.
struct Row {
  const char* name;
  std::vector<testsupport::ScriptRule> rules;  // patterns name the row's station
  std::function<int(OpenRecord&)> call;
  int result;
};

class LateAnswerTest : public PlccmdTest {
 protected:
  // start runs once for the whole table, so every row's rules are gathered first; as each row uses
  // its own station, no rule can answer another row's frame. After every row, passing or failing,
  // the lock must be free again.
  void run_rows(const std::vector<Row>& rows) {
    std::vector<testsupport::ScriptRule> rules;
    for (const Row& r : rows) rules.insert(rules.end(), r.rules.begin(), r.rules.end());
    start(rules);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(r.call(record_), r.result);
      EXPECT_EQ(lock_owner(), 0);
    }
  }
};

TEST_F(LateAnswerTest, WordsAndContactWords) {
  // Reads count DT words from 0 into a buffer of exactly count words.
  const auto read = [](int station, int count) {
    return [station, count](OpenRecord& open) {
      std::vector<std::int16_t> buffer(static_cast<std::size_t>(count));
      return QorWrdRead(&open, station, plclink::kDeviceDT, 0, -1, count, buffer.data());
    };
  };
  std::int16_t word = 7;
  // Twenty-five words go in two frames, "RDD0000000023" for words 0 to 23 and "RDD0002400024" for
  // word 24; answering the second with 24 more words, as the first frame's answer would be, must
  // fail. More or fewer words than asked both give kErrBadReply here, not kErrReplyTooLong.
  run_rows({
      {"the frame's answer", {{"10", "%11#RDD", stored("$RD" + words(2))}}, read(11, 2), 0},
      {"another command's answer", {{"10", "%12#RDD", stored("$RC" + words(2))}}, read(12, 2),
       kErrBadReply},
      {"more words than asked", {{"10", "%13#RDD", stored("$RD" + words(3))}}, read(13, 2),
       kErrBadReply},
      {"fewer words than asked", {{"10", "%14#RDD", stored("$RD" + words(1))}}, read(14, 2),
       kErrBadReply},
      {"the first frame's answer to the second",
       {{"10", "%15#RDD0000000023", stored("$RD" + words(24))},
        {"10", "%15#RDD0002400024", stored("$RD" + words(24))}},
       read(15, 25), kErrBadReply},
      {"the PLC's refusal", {{"10", "%16#RDD", stored("!41")}}, read(16, 2), kRefused},
      {"contact words answered as data words",
       {{"10", "%17#RCC", stored("$RD" + words(2))}},
       [](OpenRecord& open) {
         // Two WR contact words; the "$RD" answer carries exactly two words, so only its echo
         // marks it wrong.
         std::int16_t buffer[2];
         return QorRCCw(&open, 17, plclink::kDeviceWR, 0, 2, buffer);
       },
       kErrBadReply},
      {"a word write answered as a read", {{"10", "%18#WDD", stored("$RD")}},
       [&](OpenRecord& open) {
         // A one-word write answered with a read's echo and no data.
         return QorWrdWrite(&open, 18, plclink::kDeviceDT, 0, -1, 1, &word);
       },
       kErrBadReply},
      {"a contact word write answered as a word write", {{"10", "%19#WCC", stored("$WD")}},
       [&](OpenRecord& open) { return QorWCC(&open, 19, plclink::kDeviceWR, 0, 1, &word); },
       kErrBadReply},
      {"a word write's own answer", {{"10", "%20#WDD", stored("$WD")}},
       [&](OpenRecord& open) {
         // The same write with its own "$WD" echo succeeds, so the write rows above fail on the
         // echo alone.
         return QorWrdWrite(&open, 20, plclink::kDeviceDT, 0, -1, 1, &word);
       },
       0},
  });
}

TEST_F(LateAnswerTest, SingleContacts) {
  // Three R contacts at one digit each: "$RC101" fits, while four digits or two do not.
  const auto read = [](int station) {
    return [station](OpenRecord& open) {
      std::int16_t values[3];
      return QorRCP(&open, station, plclink::kDeviceR, 0, 3, values, 0);
    };
  };
  run_rows({
      {"the frame's answer", {{"10", "%21#RCP", stored("$RC101")}}, read(21), 0},
      {"another command's answer", {{"10", "%22#RCP", stored("$RD101")}}, read(22), kErrBadReply},
      {"more values than contacts", {{"10", "%23#RCP", stored("$RC1011")}}, read(23),
       kErrBadReply},
      {"fewer values than contacts", {{"10", "%24#RCP", stored("$RC10")}}, read(24),
       kErrBadReply},
      {"the PLC's refusal", {{"10", "%25#RCP", stored("!41")}}, read(25), kRefused},
      {"a write answered as a read", {{"10", "%26#WCP", stored("$RC")}},
       [](OpenRecord& open) {
         std::int16_t values[3] = {1, 0, 1};
         // Writes three contacts; "$RC" is the read's echo.
         return QorWCP(&open, 26, plclink::kDeviceR, 0, 3, values, 0);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, GeneralMemory) {
  // 60 bytes: the PLC's answer comes in two parts.
  const auto read = [](int station) {
    // Sixty bytes are 120 hexadecimal digits, so 30 pairs in each of the two parts fill them.
    return [station](OpenRecord& open) {
      std::vector<std::uint8_t> buffer(60);
      std::int32_t received = 0;
      return Qor3A(&open, station, 0, 59, &received, buffer.data());
    };
  };
  // Thirty plus 24 pairs falls short (kErrBadReply); 30 plus 31 overruns in the last part and 61
  // pairs overrun in the first part alone, both kErrReplyTooLong; a "!41" in the second part still
  // returns -41.
  run_rows({
      {"the frame's answer",
       {{"10", "%31#3A", more("$3A" + pairs(30))}, {"10", "%31&", stored(pairs(30))}}, read(31),
       0},
      {"a write's answer", {{"10", "%32#3A", stored("$3B")}}, read(32), kErrBadReply},
      {"fewer bytes than asked",
       {{"10", "%33#3A", more("$3A" + pairs(30))}, {"10", "%33&", stored(pairs(24))}}, read(33),
       kErrBadReply},
      {"more bytes than asked in the last part",
       {{"10", "%34#3A", more("$3A" + pairs(30))}, {"10", "%34&", stored(pairs(31))}}, read(34),
       kErrReplyTooLong},
      {"more bytes than asked in the first part", {{"10", "%35#3A", more("$3A" + pairs(61))}},
       read(35), kErrReplyTooLong},
      {"the PLC's refusal in a later part",
       {{"10", "%36#3A", more("$3A" + pairs(30))}, {"10", "%36&", stored("!41")}}, read(36),
       kRefused},
      {"a write answered as a read", {{"10", "%37#3B", stored("$3A")}},
       [](OpenRecord& open) {
         const std::uint8_t data[4] = {1, 2, 3, 4};
         // Writes four bytes; "$3A" is the read's echo.
         return Qor3B(&open, 37, 0, 4, data);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, CommentArea) {
  const std::string records(24, 'c');
  const auto read = [](int station) {
    return [station](OpenRecord& open) {
      std::array<char, 48> area{};
      std::uint16_t length = 0;
      return Qor23C(&open, station, &length, area.data() + area.size() - 1);
    };
  };
  // The word after "$23" is the total, low byte first: "1800" is 0x0018 = 24, matching the 24
  // characters. Twelve characters fall short, 27 leave a record cut short (both kErrBadReply), and
  // "0C00" (12) against 24 characters is kErrReplyTooLong.
  run_rows({
      {"the frame's answer", {{"10", "%41#23C", stored("$23" "1800" + records)}}, read(41), 0},
      {"another command's answer", {{"10", "%42#23C", stored("$3A" "1800" + records)}}, read(42),
       kErrBadReply},
      {"fewer records than the total", {{"10", "%43#23C", stored("$23" "1800" + records.substr(12))}},
       read(43), kErrBadReply},
      {"a record cut short", {{"10", "%44#23C", stored("$23" "1800" + records + "abc")}},
       read(44), kErrBadReply},
      {"more records than the total", {{"10", "%45#23C", stored("$23" "0C00" + records)}},
       read(45), kErrReplyTooLong},
      {"the PLC's refusal", {{"10", "%46#23C", stored("!41")}}, read(46), kRefused},
      {"a write answered as a read", {{"10", "%47#27C", stored("$23")}},
       [records](OpenRecord& open) {
         return Qor27C(&open, 47, 12, records.data() + 11);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, MemoryCard) {
  // Bytes 0 to 49 by address: 25 words.
  const auto absolute = [](int station) {
    return [station](OpenRecord& open) {
      std::vector<std::uint16_t> buffer(30);
      std::int32_t count = 0;
      // Bytes 0 to 49 fix 25 words; the buffer has room for 30.
      return QorIC0F(&open, station, 0, 49, &count, buffer.data());
    };
  };
  const auto file = [](int station) {
    return [station](OpenRecord& open) {
      std::vector<std::uint16_t> buffer(5);
      std::int32_t count = 0;
      // Bytes 0 to 9 of the file, five words into a buffer of exactly five.
      return QorIC01(&open, station, 0, 9, "PROG.DAT", &count, buffer.data());
    };
  };
  // The answer is "IC0F", status "00" and the words high byte first: 24 words fall short, 13 plus
  // 11 across a part boundary also total 24, and 26 overrun. A file read ("IC01") may return 2 of
  // its 5 words and still succeed, while the by-address echo fails it.
  run_rows({
      {"the frame's answer", {{"10", "%51#IC0F", stored("$IC0F00" + card_words(25))}},
       absolute(51), 0},
      {"a file read's answer", {{"10", "%52#IC0F", stored("$IC0100" + card_words(25))}},
       absolute(52), kErrBadReply},
      {"fewer words than the range", {{"10", "%53#IC0F", stored("$IC0F00" + card_words(24))}},
       absolute(53), kErrBadReply},
      {"fewer words after a part boundary",
       {{"10", "%54#IC0F", more("$IC0F00" + card_words(13))},
        {"10", "%54&", stored(card_words(11))}},
       absolute(54), kErrBadReply},
      {"more words than the range", {{"10", "%55#IC0F", stored("$IC0F00" + card_words(26))}},
       absolute(55), kErrReplyTooLong},
      {"the PLC's refusal", {{"10", "%56#IC0F", stored("!41")}}, absolute(56), kRefused},
      {"fewer extended-memory words than asked",
       {{"10", "%57#IC0A", stored("$IC0A00" + card_words(2))}},
       [](OpenRecord& open) {
         std::uint16_t buffer[3];
         // Three extended-memory words asked for, two answered.
         return QorIC0A(&open, 57, 0, 3, buffer);
       },
       kErrBadReply},
      {"a file that ends within the range", {{"10", "%58#IC01", stored("$IC0100" + card_words(2))}},
       file(58), 0},
      {"a file read answered by address", {{"10", "%59#IC01", stored("$IC0F00" + card_words(5))}},
       file(59), kErrBadReply},
      {"a file write answered as an absolute write", {{"10", "%60#IC02", stored("$IC0D00")}},
       [](OpenRecord& open) {
         const std::uint16_t data[2] = {1, 2};
         // Writes four bytes, two words, to a file; "$IC0D00" is the absolute write's echo.
         return QorIC02(&open, 60, "PROG.DAT", 4, data);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, ProgramTransfers) {
  // Program 0 sends "#01", program 3 a numbered "#EX0001" frame. The answer is the echo, a count
  // word, then that many words.
  const auto upload = [](int station, int program) {
    return [station, program](OpenRecord& open) {
      std::vector<std::int16_t> buffer(16);
      std::int32_t value1 = 0, value2 = 0, read = 0;
      return Qor01(&open, station, 0, program, 0, &value1, &value2, &read, buffer.data());
    };
  };
  const std::int16_t program[2] = {1, 2};
  // A count of 3 with two words falls short (kErrBadReply) and 2 with three overruns
  // (kErrReplyTooLong); a numbered program rejects both the plain "$01" answer and another
  // program's numbered one.
  run_rows({
      {"the frame's answer", {{"10", "%61#01", stored("$01" + word_text({2}) + words(2))}},
       upload(61, 0), 0},
      {"a download's answer", {{"10", "%62#01", stored("$02" + word_text({2}) + words(2))}},
       upload(62, 0), kErrBadReply},
      {"the program area's answer to a numbered program",
       {{"10", "%63#EX0001", stored("$01" + word_text({2}) + words(2))}}, upload(63, 3),
       kErrBadReply},
      {"another numbered program's answer",
       {{"10", "%64#EX0001", stored("$EX000104" + word_text({2, 0, 0}) + words(2))}},
       upload(64, 3), kErrBadReply},
      {"fewer words than the header announces",
       {{"10", "%65#01", stored("$01" + word_text({3}) + words(2))}}, upload(65, 0), kErrBadReply},
      {"more words than the header announces",
       {{"10", "%66#01", stored("$01" + word_text({2}) + words(3))}}, upload(66, 0),
       kErrReplyTooLong},
      {"the PLC's refusal", {{"10", "%67#01", stored("!41")}}, upload(67, 0), kRefused},
      {"a download answered as an upload", {{"10", "%68#02", stored("$01")}},
       [&](OpenRecord& open) { return Qor02(&open, 68, 0, 0, 2, program); }, kErrBadReply},
      {"a ladder write answered as an insert", {{"10", "%69#31", stored("$32")}},
       [](OpenRecord& open) {
         const std::uint16_t block[3] = {1, 2, 3};
         std::int32_t position = -1;
         // A three-word ladder write answered with the insert's "$32".
         return Qor31(&open, 69, 0, 0, 100, 120, 3, block, &position);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, RunningPlcAreas) {
  const auto config = [](int station) {
    return [station](OpenRecord& open) {
      std::vector<std::int16_t> buffer(40);
      std::int16_t count = 0;
      return QorCG100(&open, station, 40, buffer.data(), &count);
    };
  };
  const auto trace = [](int station, int samples) {
    return [station, samples](OpenRecord& open) {
      char header[160] = {};
      std::int16_t v1 = 0, v2 = 0, v3 = 0;
      // Four words of buffer per sample.
      std::vector<std::int16_t> buffer(static_cast<std::size_t>(samples) * 4);
      return Qor2D(0, &open, station, 1, header, static_cast<std::int16_t>(samples), &v1, &v2, &v3,
                   buffer.data());
    };
  };
  // One sample as the trace's answer holds it; asking for two samples and getting one plus two
  // words leaves the second sample cut short.
  const std::string one_sample = "HEAD@" + words(3) + words(4);
  // The area's answer is "$CG10", a total word, then the words; more or fewer words than the total
  // both give kErrBadReply, and words without that head fail too.
  run_rows({
      {"the area's answer", {{"10", "%71#CG100", stored("$CG10" + word_text({2}) + words(2))}},
       config(71), 0},
      {"data without the area's head", {{"10", "%72#CG100", stored(words(2))}}, config(72),
       kErrBadReply},
      {"more words than the total",
       {{"10", "%73#CG100", stored("$CG10" + word_text({2}) + words(3))}}, config(73),
       kErrBadReply},
      {"fewer words than the total",
       {{"10", "%74#CG100", stored("$CG10" + word_text({3}) + words(2))}}, config(74),
       kErrBadReply},
      {"the PLC's refusal", {{"10", "%75#CG100", stored("!41")}}, config(75), kRefused},
      {"an area write answered as a read", {{"10", "%76#CG110", stored("$CG10")}},
       [](OpenRecord& open) {
         const std::int16_t area[2] = {1, 2};
         // Writes two area words; "$CG10" is the read's echo.
         return QorCG110(&open, 76, 2, area);
       },
       kErrBadReply},
      {"the trace's answer", {{"10", "%77#2D", stored("$2D" + one_sample)}}, trace(77, 1), 0},
      {"another command's answer", {{"10", "%78#2D", stored("$2C" + one_sample)}}, trace(78, 1),
       kErrBadReply},
      {"a sample cut short", {{"10", "%79#2D", stored("$2D" + one_sample + words(2))}},
       trace(79, 2), kErrBadReply},
  });
}

TEST_F(LateAnswerTest, SharedMemoryBanks) {
  // Bank 0, two words from element 0; a bad answer is tried four times.
  std::array<char, 256> map{};
  std::array<std::uint16_t, 256> first{};
  std::array<std::uint16_t, 256> count{};
  map[0] = 1;
  count[0] = 2;
  // map, first and count are captured by reference; they are locals of the test and outlive every
  // call run_rows makes.
  const auto read = [&](int station) {
    return [&, station](OpenRecord& open) {
      std::uint16_t data[2];
      return Qor37_02(&open, station, 0, 0, map.data(), first.data(), count.data(), data, 0);
    };
  };
  // Three words for two fail, and so do one plus two across a part boundary: the count holds over
  // all parts together.
  run_rows({
      {"the bank's answer", {{"10", "%81#37", stored("$37" + words(2))}}, read(81), 0},
      {"a write's answer", {{"10", "%82#37", stored("$38" + words(2))}}, read(82), kErrBadReply},
      {"more elements than the bank asked for", {{"10", "%83#37", stored("$37" + words(3))}},
       read(83), kErrBadReply},
      {"more elements after a part boundary",
       {{"10", "%84#37", more("$37" + words(1))}, {"10", "%84&", stored(words(2))}}, read(84),
       kErrBadReply},
      {"a write answered as a read", {{"10", "%85#38", stored("$37")}},
       [&](OpenRecord& open) {
         const std::uint16_t data[2] = {1, 2};
         // The matching write, answered with the read's "$37".
         return Qor38_02(&open, 85, 0, 0, map.data(), first.data(), count.data(), data, 0);
       },
       kErrBadReply},
  });
}

TEST_F(LateAnswerTest, UnitData) {
  const std::uint8_t header[8] = {};
  // header is captured by reference; it is a local of the test and outlives every call run_rows
  // makes.
  const auto link = [&header](int station) {
    return [station, &header](OpenRecord& open) {
      std::vector<char> answer(2100);
      return QorL0(&open, station, header, "READ", answer.data(), 0);
    };
  };
  // The unit frames go out with "<", the link frames with "%"; a read answered "$ETWD", or a write
  // answered "$ETRD", fails on the echo alone, while "$L0" followed by any data is accepted and
  // bare data or "$RD" is not.
  run_rows({
      {"the unit's answer", {{"10", "<86#ETRD", stored("$ETRDFFFFFF" "0102")}},
       [](OpenRecord& open) {
         char buffer[4];
         return QorETRDFull(&open, 86, 0, 4, buffer);
       },
       0},
      {"a write's answer to a read", {{"10", "<87#ETRD", stored("$ETWDFFFFFF" "0102")}},
       [](OpenRecord& open) {
         char buffer[4];
         return QorETRDFull(&open, 87, 0, 4, buffer);
       },
       kErrBadReply},
      {"a read's answer to a write", {{"10", "<88#ETWD", stored("$ETRDFFFFFF")}},
       [](OpenRecord& open) {
         const std::uint8_t data[2] = {1, 2};
         return QorETWDFull(&open, 88, 0, 2, data);
       },
       kErrBadReply},
      {"the link unit's answer", {{"10", "%89#L0", stored("$L0" "abc")}}, link(89), 0},
      {"data without the answer's head", {{"10", "%90#L0", stored("abc")}}, link(90),
       kErrBadReply},
      {"another command's answer", {{"10", "%91#L0", stored("$RD" "abc")}}, link(91),
       kErrBadReply},
  });
}

}  // namespace
