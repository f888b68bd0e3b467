// Shared-memory banks in one call: the frames of a bank's write (a pure
// table, and 40 elements on the stand-in manager's request log), the
// banks read into one array, a failing bank sent again, a cancel and a
// silent station that end the call, and the refusals before anything is
// locked or sent.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "banks/shared_banks.h"
#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;
using plccmd_test::word_text;

// Consecutive values, so each element is different and any change in order shows.
std::vector<std::uint16_t> ramp(int count, int from = 0x2200) {
  std::vector<std::uint16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(from + i));
  return values;
}

// The word text of n elements of w, starting at index from.
std::string words_of(const std::vector<std::uint16_t>& w, std::size_t from, std::size_t n) {
  return word_text({w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(from + n)});
}

// The reply to a write frame that ends in "&": only the ending, with no data.
std::string acknowledged() { return "**&\r"; }
std::string more(const std::string& text) { return text + "**&\r"; }

// The caller's arrays: map, first elements and counts by bank.
struct Banks {
  std::array<char, kBankCount> map{};
  std::array<std::uint16_t, kBankCount> first{};
  std::array<std::uint16_t, kBankCount> count{};
  void select(int bank, std::uint16_t from, std::uint16_t n) {
    map[static_cast<std::size_t>(bank)] = 1;
    first[static_cast<std::size_t>(bank)] = from;
    count[static_cast<std::size_t>(bank)] = n;
  }
};

TEST(BankFrames, ElementsFillEachFrameToItsLimit) {
  struct Row {
    const char* name;
    int elements;
    int chars;
    std::size_t limit;
    std::vector<std::size_t> lengths;  // of each frame, "&" included
  };
  // Every expected length follows from this 19-character request: 40 words give 19 + 23 × 4 + "&"
  // = 112, because 24 words would make 116 and 116 + 3 passes the limit of 118; the 17 words left
  // give "%01" + 68 = 71. With the long limit of 2048, 506 words fill the first frame to 2044, and
  // the 494 left give 1979.
  const std::string request = "%01#380000000000027";  // 19 characters
  const std::vector<Row> rows = {
      {"20 words: one frame of 99", 20, 4, 118, {99}},
      {"40 words: 23 and 17", 40, 4, 118, {112, 71}},
      {"25 words: 23 and 2", 25, 4, 118, {112, 11}},
      {"48 bytes: one frame", 48, 2, 118, {115}},
      {"49 bytes: 47 and 2", 49, 2, 118, {114, 7}},
      {"1000 words in long frames", 1000, 4, 2048, {2044, 1979}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto values = ramp(r.elements);
    const auto frames = bank_write_frames(request, "%01", values, r.chars, r.limit);
    ASSERT_EQ(frames.size(), r.lengths.size());
    std::string data;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].size(), r.lengths[i]) << i;
      const bool more_follow = i + 1 < frames.size();
      EXPECT_EQ(frames[i].back() == '&', more_follow);
      // Each frame keeps three characters of room below the limit.
      EXPECT_LE(frames[i].size() + 3, r.limit);
      // The data is rebuilt by stripping the request from the first frame, the three-character
      // head from later ones, and the "&" from all but the last.
      const std::size_t head = i == 0 ? request.size() : 3;
      data += frames[i].substr(head, frames[i].size() - head - (more_follow ? 1 : 0));
    }
    std::string expected;
    for (const std::uint16_t v : values) {
      // A byte element is written as the first two characters of its word text.
      expected += r.chars == 4 ? word_text({v}) : word_text({v}).substr(0, 2);
    }
    EXPECT_EQ(data, expected) << "every element once, in order";
  }
  // The last address is first + count - 1 (0x10 and 2 give "0011"), station 0 is written as "EE",
  // a write uses "38" and a read "37", and station 100 gives an empty request.
  EXPECT_EQ(bank_request(false, '%', 1, 0, 0x12, 3, 0x10, 2), "%01#37" "0" "12" "03" "0010" "0011");
  EXPECT_EQ(bank_request(true, '<', 0, 15, 0, 255, 0xFFFF, 1), "<EE#38F00FFFFFFFFFF");
  EXPECT_EQ(bank_request(false, '%', 100, 0, 0, 0, 0, 1), "");
}

TEST(BankParts, APartIsTheBanksOwnBeforeItsValuesAreTaken) {
  struct Row {
    const char* name;
    std::string reply;
    bool first;
    int chars;
    std::size_t room;
    int result;
  };
  // "$37" may head only the first part, a part may hold fewer elements than the room but not more,
  // a part must hold whole elements, and a "!" refusal is not rejected by this check.
  const std::vector<Row> rows = {
      {"the first part", stored("$37" + word_text({1, 2})), true, 4, 2, 0},
      {"bytes", stored("$37" "0102"), true, 2, 2, 0},
      {"a later part", stored(word_text({1, 2})), false, 4, 2, 0},
      {"fewer than the room", more("$37" + word_text({1})), true, 4, 2, 0},
      {"a write's answer", stored("$38" + word_text({1, 2})), true, 4, 2, plclink::kErrBadReply},
      {"data without the head", stored(word_text({1, 2})), true, 4, 2, plclink::kErrBadReply},
      {"a head in a later part", stored("$37" + word_text({1})), false, 4, 2,
       plclink::kErrBadReply},
      {"more than the room", stored("$37" + word_text({1, 2, 3})), true, 4, 2,
       plclink::kErrBadReply},
      {"more than the room left", stored(word_text({1, 2})), false, 4, 1, plclink::kErrBadReply},
      {"half an element", stored("$37" "01020"), true, 2, 3, plclink::kErrBadReply},
      {"the PLC's refusal, for the parser", stored("!41"), true, 4, 2, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(check_bank_part(r.reply, r.first, r.chars, r.room), r.result) << r.name;
  }
}

TEST_F(PlccmdTest, FortyElementsGoTwentyThreeAndSeventeen) {
  const auto values = ramp(40);
  Banks banks;
  banks.select(0, 0, 40);
  const std::string first = "%01#380000000000027" + words_of(values, 0, 23) + "&";
  const std::string second = "%01" + words_of(values, 23, 17);
  // The frame ending in "&" is only acknowledged; the second frame gets the write's answer "$38".
  start({{"10", "%01#38", acknowledged()}, {"10", second, stored("$38")}});
  EXPECT_EQ(Qor38_02(&record_, 1, 0, 0, banks.map.data(), banks.first.data(),
                     banks.count.data(), values.data(), 0),
            0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(first.size(), 112u) << "111 characters before the \"&\"";
  for (const auto& request : frames()) EXPECT_EQ(request.flags, plclink::kRequestOneTry);
  // The last argument is 0, and no window is made.
  EXPECT_TRUE(ui_.made.empty()) << "no progress asked for";
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, SelectedBanksAreReadOneAfterTheOther) {
  Banks banks;
  banks.select(3, 0x10, 2);
  banks.select(10, 0x20, 5);
  const auto bank3 = ramp(2, 0x3300);
  const auto bank10 = ramp(5, 0xA000);
  // Bank 3 is answered in one part, and bank 10 in two: three words, then "%01&" for the last two.
  start({{"10", "%01#37000030010" "0011", stored("$37" + word_text(bank3))},
         {"10", "%01#370000A0020" "0024", more("$37" + words_of(bank10, 0, 3))},
         {"10", "%01&", stored(words_of(bank10, 3, 2))}});
  // Seven elements are read into eight slots, so the last keeps 0xEEEE.
  std::vector<std::uint16_t> data(8, 0xEEEE);
  std::vector<std::string> messages;
  // The window's message is recorded at every pump, to see which bank it names.
  ui_.on_pump = [&] { messages.push_back(ui_.made.back()->shown.message); };
  ASSERT_EQ(Qor37_02(&record_, 1, 0, 0, banks.map.data(), banks.first.data(), banks.count.data(),
                     data.data(), 1),
            0);
  // The banks' words are packed one after the other in bank order, with no gap between banks.
  EXPECT_EQ(data, (std::vector<std::uint16_t>{bank3[0], bank3[1], bank10[0], bank10[1],
                                              bank10[2], bank10[3], bank10[4], 0xEEEE}));
  EXPECT_EQ(frame_texts().size(), 3u);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrWordReadTitle));
  // The high end is the number of selected banks, 2 here.
  EXPECT_EQ(ui_.made[0]->shown.high, 2);
  EXPECT_EQ(ui_.made[0]->positions.back(), 2);
  ASSERT_FALSE(messages.empty());
  // The message names the bank in two hex digits: bank 3 as "[03]" and bank 10 as "[0A]".
  EXPECT_EQ(messages.front(), command_string(kStrWordReadMessage) + " [03]");
  EXPECT_EQ(messages.back(), command_string(kStrWordReadMessage) + " [0A]");
  EXPECT_FALSE(ui_.made[0]->open);
}

// How often the bank's request and the answer's end went out.
struct Attempts {
  // Frames that contain the bank's request text.
  std::size_t requests = 0;
  // Frames that contain "#RC", which ends an answer.
  std::size_t aborts = 0;
};

class BankRetryTest : public PlccmdTest {
 protected:
  Attempts count(const std::string& request) const {
    Attempts a;
    for (const auto& text : frame_texts()) {
      if (text.find(request) != std::string::npos) ++a.requests;
      if (text.find("#RC") != std::string::npos) ++a.aborts;
    }
    return a;
  }
};

TEST_F(BankRetryTest, AFailingBankIsSentAgainUpToFourTimes) {
  Banks banks;
  banks.select(1, 0, 1);
  banks.select(2, 0, 1);
  // Bank 1 is refused three times and answered the fourth; bank 2's refusal has no later success,
  // so the call ends with its -41.
  const std::vector<testsupport::ScriptRule> rules = {
      {"10", "#37000010000", stored("!41")},
      {"10", "#37000010000", stored("!41")},
      {"10", "#37000010000", stored("!41")},
      {"10", "#37000010000", stored("$37" + word_text({0x1111}))},
      {"10", "#37000020000", stored("!41")},
      {"10", "#RC", stored("$RC00")}};
  start(rules);
  std::vector<std::uint16_t> data(2);
  EXPECT_EQ(Qor37_02(&record_, 1, 0, 0, banks.map.data(), banks.first.data(), banks.count.data(),
                     data.data(), 0),
            -41);
  // Bank 1's word stays stored although the call as a whole fails.
  EXPECT_EQ(data[0], 0x1111) << "the fourth attempt of bank 1 went well";
  const Attempts bank1 = count("#37000010000");
  const Attempts bank2 = count("#37000020000");
  EXPECT_EQ(bank1.requests, 4u);
  EXPECT_EQ(bank2.requests, 4u);
  // Six in all: bank 2's last attempt is not followed by an "#RC".
  EXPECT_EQ(bank1.aborts, 6u) << "three between each bank's four attempts";
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(BankRetryTest, CancelAndSilenceEndTheCallAtOnce) {
  Banks banks;
  // Bank 1's 40 words need a first frame ending in "&", which is acknowledged before the cancel
  // comes at the first pump.
  banks.select(1, 0, 40);
  banks.select(2, 0, 1);
  const auto values = ramp(41);
  start({{"10", "#3800001", acknowledged()},
         {"10", "#RC", stored("$RC00")},
         {"10", "#3800004", stored("$38")},
         {"10", "#3800005", "", plclink::kErrNoReply}});
  ui_.cancel_at_pump = 1;
  EXPECT_EQ(Qor38_02(&record_, 1, 0, 0, banks.map.data(), banks.first.data(),
                     banks.count.data(), values.data(), 1),
            plclink::kErrCancelled);
  Attempts a = count("#3800001");
  EXPECT_EQ(a.requests, 1u) << "a cancel is not a failure to try again";
  EXPECT_EQ(a.aborts, 1u);
  EXPECT_EQ(lock_owner(), 0);

  // Bank 4 done, bank 5 unanswered: the call ends there, nothing sent again.
  Banks one;
  one.select(4, 0, 1);
  one.select(5, 0, 1);
  one.select(6, 0, 1);
  const std::size_t before = frames().size();
  ui_.cancel_at_pump = 0;
  EXPECT_EQ(Qor38_02(&record_, 1, 0, 0, one.map.data(), one.first.data(), one.count.data(),
                     values.data(), 0),
            plclink::kErrNoReply);
  const auto texts = frame_texts();
  // Only the frames for bank 4 and bank 5 go out: no "#RC" follows the silent station, and bank 6
  // is never sent.
  ASSERT_EQ(texts.size(), before + 2);
  EXPECT_NE(texts.back().find("#3800005"), std::string::npos) << "no later bank is sent";
}

TEST_F(PlccmdTest, BankRefusalsBeforeAnythingIsSent) {
  // The single rule answers any frame with "$37", so any frame that got out would show in the log.
  start({{"10", "", stored("$37")}});
  std::vector<std::uint16_t> data(4);
  Banks none;
  Banks zero;
  zero.select(4, 0, 0);
  Banks past;
  // Two elements from 0xFFFF would run past the last address.
  past.select(4, 0xFFFF, 2);
  Banks good;
  good.select(4, 0, 1);
  struct Row {
    const char* name;
    OpenRecord* open;
    int type;
    const Banks* banks;
    std::uint16_t* data;
    int station;
    int result;
  };
  const std::vector<Row> rows = {
      {"no record", nullptr, 0, &good, data.data(), 1, plclink::kErrBadArgument},
      {"type 2", &record_, 2, &good, data.data(), 1, plclink::kErrBadArgument},
      {"no bank", &record_, 0, &none, data.data(), 1, plclink::kErrBadArgument},
      {"count 0", &record_, 1, &zero, data.data(), 1, plclink::kErrBadArgument},
      {"past 0xFFFF", &record_, 14, &past, data.data(), 1, plclink::kErrBadArgument},
      {"no data", &record_, 15, &good, nullptr, 1, plclink::kErrBadArgument},
      {"station 100", &record_, 0, &good, data.data(), 100, plclink::kErrBadArgument},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row is refused by both the read and the write.
    EXPECT_EQ(Qor37_02(r.open, static_cast<std::int16_t>(r.station),
                       static_cast<std::uint8_t>(r.type), 0, r.banks->map.data(),
                       r.banks->first.data(), r.banks->count.data(), r.data, 1),
              r.result);
    EXPECT_EQ(Qor38_02(r.open, static_cast<std::int16_t>(r.station),
                       static_cast<std::uint8_t>(r.type), 0, r.banks->map.data(),
                       r.banks->first.data(), r.banks->count.data(), r.data, 1),
              r.result);
  }
  EXPECT_TRUE(frame_texts().empty());
  EXPECT_TRUE(ui_.made.empty());
  EXPECT_EQ(lock_owner(), 0);
}

}  // namespace
