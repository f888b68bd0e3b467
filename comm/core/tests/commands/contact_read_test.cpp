// The contact-block read QorRCCb and QorAbort: the words a read covers,
// its frame, the decoding of the answer, and the read end to end against
// the stand-in manager, including answers in parts and error replies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/contact_read.h"
#include "plclink/plclink.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using testsupport::ScriptRule;

// Four characters a word, low byte first, as the PLC sends words.
std::string word_text(const std::vector<std::uint16_t>& words) {
  std::string text;
  char four[8];
  for (const std::uint16_t word : words) {
    // %02X%02X prints the low byte and then the high byte, so 0x1234 becomes "3412".
    std::snprintf(four, sizeof four, "%02X%02X", word & 0xFF, word >> 8);
    text += four;
  }
  return text;
}

// The words must begin at the span's first word, so contact start+i lies at bit (start%16+i)%16 of
// word (start%16+i)/16. For start 15 and count 2, that is bit 15 of word 0 and bit 0 of word 1.
std::vector<std::int16_t> contacts_of(const std::vector<std::uint16_t>& words, int start,
                                      int count) {
  std::vector<std::int16_t> bits;
  for (int i = 0; i < count; ++i) {
    const int contact = start % 16 + i;
    bits.push_back(static_cast<std::int16_t>((words[contact / 16] >> (contact % 16)) & 1));
  }
  return bits;
}

// A span covers whole 16-contact words, from start/16 to (start+count-1)/16. For example, 8+456
// ends at contact 463, in word 28. At most 29 words are accepted, so 0+465 (word 29) is refused,
// as are a zero or negative count and a negative start.
TEST(ContactRead, SpanCoversWholeWordsUpToTheLimit) {
  struct Case {
    int start;
    int count;
    bool ok;
    int first;
    int last;
  };
  const Case cases[] = {
      {0, 20, true, 0, 1},     {15, 2, true, 0, 1},      {16, 16, true, 1, 1},
      {0, 1, true, 0, 0},      {0, 464, true, 0, 28},    {8, 456, true, 0, 28},
      {0, 465, false, 0, 0},   {8, 457, false, 0, 0},    {32767, 1, true, 2047, 2047},
      {0, 0, false, 0, 0},     {5, -1, false, 0, 0},     {-1, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
    ContactSpan span;
    ASSERT_EQ(contact_span(c.start, c.count, span), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(span.first_word, c.first);
    EXPECT_EQ(span.last_word, c.last);
  }
}

// A frame is the station text after "%", then "#RCC", one area letter and the first and last word
// as four decimal digits each. R and the special R area share the letter R, and kinds with no
// letter are refused.
TEST(ContactRead, FrameNamesStationAreaAndWords) {
  struct Case {
    int station;
    int kind;
    int first;
    int last;
    const char* frame;  // nullptr: refused
  };
  const Case cases[] = {
      {1, kDeviceX, 0, 1, "%01#RCCX00000001"},     {0, kDeviceR, 0, 1, "%EE#RCCR00000001"},
      {12, kDeviceY, 3, 30, "%12#RCCY00030030"},   {64, kDeviceL, 639, 639, "%64#RCCL06390639"},
      {2, kDeviceT, 0, 0, "%02#RCCT00000000"},     {3, kDeviceSpecialR, 900, 901, "%03#RCCR09000901"},
      {1, kDeviceIC, 0, 0, nullptr},               {1, 14, 0, 0, nullptr},
      {1, -1, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // The buffer is compared only when a frame was built.
    char frame[64] = "unchanged";
    const bool built = contact_read_frame(frame, c.station, c.kind, {c.first, c.last});
    ASSERT_EQ(built, c.frame != nullptr) << c.kind;
    if (built) {
      EXPECT_STREQ(frame, c.frame);
    }
  }
}

// Each word is four hex digits, low byte first, so "0180" gives 0x8001. filled counts words across
// calls and may not pass the two slots, and a text that breaks a word or holds a non-hex character
// is refused.
TEST(ContactRead, AnswerDataMustBeWholeWordsOfHexDigits) {
  std::uint16_t words[2] = {};
  int filled = 0;
  EXPECT_TRUE(take_contact_words("3412", words, filled));
  EXPECT_TRUE(take_contact_words("0180", words, filled));
  EXPECT_EQ(filled, 2);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0x8001);
  EXPECT_FALSE(take_contact_words("0000", words, filled)) << "more words than asked for";
  for (const char* bad : {"123", "12G4", "12 4", "12\r4"}) {
    int none = 0;
    EXPECT_FALSE(take_contact_words(bad, words, none)) << bad;
  }
}

class ContactReadTest : public ScriptedManagerTest {};

TEST_F(ContactReadTest, ReadsDecodesAndReportsErrors) {
  const std::vector<std::uint16_t> words = {0x1234, 0x8001};
  // Stations 1 and 0 get the two words closed by "5A" and by "**". Stations 2 and 3 get error
  // replies, 4 an answer too short for one word and 5 a reply without "$". Station 6 gets no reply
  // from the manager, and 7 gets three words for a read that asks for two.
  start({
      {"10", "%01#RCCX00000001", "$RC" + word_text(words) + "5A\r", 0},
      {"10", "%EE#RCCR00000001", "$RC" + word_text(words) + "**\r", 0},
      {"10", "%02#RCCY", "!41**\r", 0},
      {"10", "%03#RCCY", "!A3**\r", 0},
      {"10", "%04#RCCY", "$RC01**\r", 0},
      {"10", "%05#RCCY", "XY**\r", 0},
      {"10", "%06#RCCY", "", kErrNoReply},
      {"10", "%07#RCCY", "$RC" + word_text(words) + "0000**\r", 0},
  });
  struct Case {
    int station;
    int kind;
    int start;
    int count;
    int result;
  };
  const Case cases[] = {
      {1, kDeviceX, 0, 20, kOk},
      {0, kDeviceR, 15, 2, kOk},  // contacts 15 and 16: the last of word 0, the first of word 1
      {2, kDeviceY, 0, 16, -41},
      {3, kDeviceY, 0, 16, -163},
      {4, kDeviceY, 0, 16, kErrBadReply},  // fewer words than asked for
      {5, kDeviceY, 0, 16, kErrBadReply},
      {6, kDeviceY, 0, 16, kErrNoReply},
      {7, kDeviceY, 0, 32, kErrBadReply},  // more words than asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("station " + std::to_string(c.station));
    // One slot more than count, all set to 7, so any write past count, or any write on failure,
    // shows in the comparison below.
    std::vector<std::int16_t> bits(static_cast<std::size_t>(c.count) + 1, 7);
    EXPECT_EQ(QorRCCb(&record_, static_cast<std::int16_t>(c.station),
                      static_cast<std::int16_t>(c.kind), static_cast<std::int16_t>(c.start),
                      static_cast<std::int16_t>(c.count), bits.data()),
              c.result);
    std::vector<std::int16_t> expected(bits.size(), 7);
    if (c.result == kOk) {
      const auto contacts = contacts_of(words, c.start, c.count);
      std::copy(contacts.begin(), contacts.end(), expected.begin());
    }
    EXPECT_EQ(bits, expected) << "contacts only on success, nothing past count";
  }
  // Every case sends its frame, including the failing ones; both 0+20 and 15+2 cover words 0 to 1.
  const auto texts = frame_texts();
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "%01#RCCX00000001");
  EXPECT_EQ(texts[1], "%EE#RCCR00000001");
}

TEST_F(ContactReadTest, RefusesReadsItCannotHoldBeforeSendingAnything) {
  start({});
  // 480 slots hold every count tried here, so each refusal comes from the arguments, and each must
  // come before a frame is sent.
  std::int16_t bits[480] = {};
  struct Case {
    int kind;
    int start;
    int count;
    std::int16_t* out;
  };
  const Case cases[] = {
      {kDeviceX, 0, 465, bits},  // 30 words
      {kDeviceX, 8, 457, bits},
      {kDeviceX, 0, 0, bits},
      {kDeviceX, 0, -3, bits},
      {kDeviceX, -16, 3, bits},
      {kDeviceX, 0, 16, nullptr},
      {kDeviceIC, 0, 16, bits},  // no area letter
      {14, 0, 16, bits},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorRCCb(&record_, 1, static_cast<std::int16_t>(c.kind),
                      static_cast<std::int16_t>(c.start), static_cast<std::int16_t>(c.count),
                      c.out),
              kErrBadArgument)
        << c.kind << " " << c.start << "+" << c.count;
  }
  // A null record is refused with the same code.
  EXPECT_EQ(QorRCCb(nullptr, 1, kDeviceX, 0, 16, bits), kErrBadArgument);
  EXPECT_TRUE(frames().empty());
}

TEST_F(ContactReadTest, AnswerInPartsIsFetchedWhole) {
  std::vector<std::uint16_t> words;
  // 29 distinct words, the most one read covers; the first part carries 27 of them and the next
  // part 2.
  for (int i = 0; i < 29; ++i) words.push_back(static_cast<std::uint16_t>(0x0101 * i + 0x8000));
  const std::vector<std::uint16_t> first(words.begin(), words.begin() + 27);
  const std::vector<std::uint16_t> rest(words.begin() + 27, words.end());
  start({
      {"10", "%01#RCCR", "$RC" + word_text(first) + "3C&\r", 0},
      {"10", "%01&", word_text(rest) + "**\r", 0},
      // An answer that comes in parts although it would fit one frame.
      {"10", "%02#RCCX", "$RC" + word_text({0x00FF}) + "3C&\r", 0},
      {"10", "%02&", word_text({0xFF00}) + "**\r", 0},
      {"10", "%03#RCCX", "$RC" + word_text({1}) + "3C&\r", 0},
      {"10", "%03&", "!41**\r", 0},
  });
  std::vector<std::int16_t> bits(464, 7);
  // 464 contacts are words 0 to 28, so the frame ends "00000028", and both parts must be joined
  // before the contacts are written.
  EXPECT_EQ(QorRCCb(&record_, 1, kDeviceR, 0, 464, bits.data()), kOk);
  EXPECT_EQ(bits, contacts_of(words, 0, 464));
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));

  std::vector<std::int16_t> two_words(32, 7);
  EXPECT_EQ(QorRCCb(&record_, 2, kDeviceX, 0, 32, two_words.data()), kOk);
  EXPECT_EQ(two_words, contacts_of({0x00FF, 0xFF00}, 0, 32));

  std::vector<std::int16_t> untouched(32, 7);
  // An error on the second part returns -41 and leaves every slot at 7, so contacts are written
  // only once the whole answer has arrived.
  EXPECT_EQ(QorRCCb(&record_, 3, kDeviceX, 0, 32, untouched.data()), -41);
  EXPECT_EQ(untouched, std::vector<std::int16_t>(32, 7));
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));

  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#RCCR00000028", "%01&", "%02#RCCX00000001", "%02&",
                                      "%03#RCCX00000001", "%03&"}));
}

// A late answer to another frame reaching the read: only "$RC" and the
// words asked for, in a first part and the data parts after it, are taken.
TEST_F(ContactReadTest, TakesOnlyTheAnswerToItsOwnFrame) {
  const std::string two = word_text({0x1234, 0x8001});
  struct Row {
    const char* name;
    std::vector<std::string> parts;  // the first part, then the next parts
    int result;
  };
  // Each row is sent to its own station from "%01" upward, so its rules serve only that row; a
  // later part must be bare data, and one that starts with "$RC" is refused.
  const Row rows[] = {
      {"its own answer", {"$RC" + two + "**\r"}, kOk},
      {"a word read's answer", {"$RD" + two + "**\r"}, kErrBadReply},
      {"an answer of three words", {"$RC" + two + "0000**\r"}, kErrBadReply},
      {"the PLC's refusal", {"!41**\r"}, -41},
      {"its own answer in parts", {"$RC" + two.substr(0, 4) + "**&\r", two.substr(4) + "**\r"},
       kOk},
      {"a later part that is some answer's first",
       {"$RC" + two.substr(0, 4) + "**&\r", "$RC" + two.substr(4) + "**\r"}, kErrBadReply},
  };
  std::vector<ScriptRule> rules;
  int station = 1;
  for (const Row& r : rows) {
    char prefix[8];
    // "%%%02d" gives "%01" for station 1.
    std::snprintf(prefix, sizeof prefix, "%%%02d", station++);
    rules.push_back({"10", std::string(prefix) + "#RCC", r.parts[0], 0});
    for (std::size_t i = 1; i < r.parts.size(); ++i) {
      rules.push_back({"10", std::string(prefix) + "&", r.parts[i], 0});
    }
  }
  start(rules);
  station = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::int16_t> bits(32, 7);
    EXPECT_EQ(QorRCCb(&record_, static_cast<std::int16_t>(station++), kDeviceX, 0, 32,
                      bits.data()),
              r.result);
    EXPECT_EQ(bits, r.result == kOk ? contacts_of({0x1234, 0x8001}, 0, 32)
                                    : std::vector<std::int16_t>(32, 7));
  }
}

TEST_F(ContactReadTest, StoppedBeforeItBeganTheReadFetchesNoMoreParts) {
  start({{"10", "%01#RCCR", "$RC" + word_text({1}) + "3C&\r", 0}});
  // The first part announces more with "&", but with the cancel word at 2 before the read no next
  // part is asked for, the result is kMoreFrames and the slots stay 7.
  record_.cancel = 2;
  std::vector<std::int16_t> bits(32, 7);
  EXPECT_EQ(QorRCCb(&record_, 1, kDeviceR, 0, 32, bits.data()), kMoreFrames);
  EXPECT_EQ(bits, std::vector<std::int16_t>(32, 7));
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%01#RCCR00000001"});
}

TEST_F(ContactReadTest, AbortReadsTwoRelaysAndIgnoresTheResult) {
  // Station 5's frame gets no reply and station 0's gets an error reply, yet QorAbort returns kOk
  // for both. For a closed task it returns kOk without sending, and only a null record gives
  // kErrBadArgument.
  start({{"10", "%05#RCC", "", kErrNoReply}, {"10", "%EE#RCC", "!41**\r", 0}});
  EXPECT_EQ(QorAbort(&record_, 5), kOk);
  EXPECT_EQ(QorAbort(&record_, 0), kOk);
  OpenRecord closed = record_;
  closed.task_number = 0;
  EXPECT_EQ(QorAbort(&closed, 5), kOk);
  EXPECT_EQ(QorAbort(nullptr, 5), kErrBadArgument);
  // Each abort that reached the manager sent one read of R word 0 to its station.
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%05#RCCR00000000", "%EE#RCCR00000000"}));
}

}  // namespace
