// The read-list builder on plctools' in-memory back end behind the call
// recorder: which exchanges a set of wanted devices takes, and that every
// wanted device gets its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plclink/codes.h"
#include "plcsim/plc_model.h"
#include "plctools/call_recorder.h"
#include "plctools/memory_tools.h"
#include "plctools/plctools.h"
#include "plctools/tools.h"
#include "readlists/read_lists.h"

namespace tavro_test {
namespace {

using plctools::CallKind;
using plctools::DeviceReadItem;
using tavro::ReadListCaches;
using tavro::ReadListSettings;

constexpr int kStation = 1;
constexpr int kDT = plclink::kDeviceDT;
constexpr int kR = plclink::kDeviceR;
constexpr int kT = plclink::kDeviceT;

// The recorder wraps the in-memory tools and is installed as the global tools, so every exchange
// ReadDeviceLists makes is recorded and answered from model_.
class ReadListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // memory_ must exist before recorder_, which keeps a reference to it.
    memory_ = std::make_unique<plctools::MemoryTools>(model_);
    recorder_ = std::make_unique<plctools::CallRecorder>(*memory_);
    plctools::set_tools(recorder_.get());
    // Fills work_ and open_, which read passes on for station kStation.
    ASSERT_EQ(PlcOpen(1, &work_, &open_), 0);
    // DT i holds 1000 + i for i below 400, so every word check expects 1000 + number.
    for (int i = 0; i < 400; ++i) model_.set_word(kStation, plcsim::Area::DT, i, static_cast<std::uint16_t>(1000 + i));
    // Word 10 of R holds the bits R100 to R10F; bit b is (0xA5A5 >> b) & 1, so R100 is 1 and R101
    // is 0.
    model_.set_word(kStation, plcsim::Area::R, 10, 0xA5A5);
    // Dropped so the exchanges from PlcOpen are not counted.
    recorder_->clear();
  }
  void TearDown() override { plctools::set_tools(nullptr); }

  // The settings are the succession (the shortest run read as a block) and the read command, in
  // the order the case tables give them.
  std::int16_t read(std::vector<DeviceReadItem>& words, std::vector<DeviceReadItem>& bits,
                    ReadListSettings settings = {}) {
    return tavro::ReadDeviceLists(words, bits, {&work_, &open_, kStation}, settings, caches_);
  }

  // The exchanges made: "PlcReadWords(...)" and "list N" for a list exchange of N devices.
  std::vector<std::string> exchanges() const {
    std::vector<std::string> out;
    for (const auto& call : recorder_->calls()) {
      if (call.kind == CallKind::read_words) out.push_back(call.summary());
      if (call.kind == CallKind::read_list) {
        out.push_back("list " + std::to_string(call.words.size() + call.bits.size()) + " fewest " +
                      std::to_string(call.args[1]));
      }
    }
    return out;
  }

  static std::vector<DeviceReadItem> devices(int kind, std::initializer_list<int> numbers) {
    std::vector<DeviceReadItem> items;
    for (int n : numbers) items.push_back({kind, n, 0, 0});
    return items;
  }

  plcsim::PlcModel model_;
  std::unique_ptr<plctools::MemoryTools> memory_;
  std::unique_ptr<plctools::CallRecorder> recorder_;
  plctools::PlcWorkBlock work_{};
  plclink::OpenRecord open_{};
  // Kept across read calls; each test case clears it so its keys are rebuilt from that case's
  // list.
  ReadListCaches caches_;
};

TEST_F(ReadListsTest, WordsAreReadInBlocksAndListsOfSixteen) {
  std::vector<int> isolated;
  // 34 words ten apart form no runs, so they can only go to lists: 16, 16 and the remaining 2.
  for (int i = 0; i < 34; ++i) isolated.push_back(10 * i);
  struct Case {
    const char* name;
    std::vector<int> numbers;
    ReadListSettings settings;
    std::vector<std::string> exchanges;
  };
  const Case cases[] = {
      {"a run of 3 with SUCCESSION 2 is one block", {100, 101, 102}, {2, 0}, {"PlcReadWords(1,9,100,3)=0"}},
      {"a run shorter than SUCCESSION goes to the list", {100, 101, 102}, {5, 0}, {"list 3 fewest 1"}},
      {"34 isolated words: lists of 16, 16 and 2", isolated, {2, 0}, {"list 16 fewest 1", "list 16 fewest 1", "list 2 fewest 1"}},
      {"one isolated word is read alone", {7}, {2, 0}, {"PlcReadWords(1,9,7,1)=0"}},
      {"READCMD 1 reads every run at once", {3, 8, 9, 20}, {5, 1},
       {"PlcReadWords(1,9,3,1)=0", "PlcReadWords(1,9,8,2)=0", "PlcReadWords(1,9,20,1)=0"}},
      {"duplicates are read once", {5, 6, 5, 6}, {2, 0}, {"PlcReadWords(1,9,5,2)=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caches_.clear();
    recorder_->clear();
    std::vector<DeviceReadItem> words;
    for (int n : c.numbers) words.push_back({kDT, n, 0, 0});
    std::vector<DeviceReadItem> bits;
    EXPECT_EQ(read(words, bits, c.settings), 0);
    EXPECT_EQ(exchanges(), c.exchanges);
    // Each word, duplicates included, must hold 1000 + its number, whichever exchange it came
    // from.
    for (const DeviceReadItem& item : words) EXPECT_EQ(item.value, 1000 + item.number) << item.number;
  }
}

TEST_F(ReadListsTest, BitsOfAWholeRelayWordAreReadAsThatWord) {
  std::vector<int> r100_r10f;
  // R numbers 160 to 175 are word 10's bits 0 to 15, that is R100 to R10F.
  for (int b = 0; b < 16; ++b) r100_r10f.push_back(10 * 16 + b);
  struct Case {
    const char* name;
    int kind;
    int wanted;  // of the 16 bits of word 10
    std::int16_t read_command;
    std::vector<std::string> exchanges;
  };
  const Case cases[] = {
      {"all 16 of R100-R10F: one word of kind 31", kR, 16, 0, {"PlcReadWords(1,31,10,1)=0"}},
      {"15 of them: 15 single bits", kR, 15, 0, {"list 15 fewest 1"}},
      {"a whole word of T contacts stays 16 single bits", kT, 16, 0, {"list 16 fewest 1"}},
      {"READCMD 1: a list exchange passes 0", kR, 15, 1, {"list 15 fewest 0"}},
      {"READCMD 2: it passes 1", kR, 15, 2, {"list 15 fewest 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caches_.clear();
    recorder_->clear();
    std::vector<DeviceReadItem> bits;
    for (int b = 0; b < c.wanted; ++b) bits.push_back({c.kind, 10 * 16 + b, 0, 0});
    std::vector<DeviceReadItem> words;
    EXPECT_EQ(read(words, bits, {2, c.read_command}), 0);
    EXPECT_EQ(exchanges(), c.exchanges);
    // Only R bits are checked, since word 10 of R is the only bit word set in the model.
    if (c.kind == kR) {
      for (const DeviceReadItem& item : bits) EXPECT_EQ(item.value, (0xA5A5 >> (item.number % 16)) & 1) << item.number;
    }
  }
}

TEST_F(ReadListsTest, AnyFailedExchangeReachesTheCallerWhicheverComesFirstOrLast) {
  // DT1-DT2 and DT10-DT11 are two blocks, DT20 and DT30 a list of two; R0
  // is a single bit and R100-R10F a whole relay word. Whichever exchange
  // fails, the caller hears of it (a later one that succeeds never hides
  // it), the others are still made, and the items of the failed one keep
  // their values (0).
  std::vector<int> r0_and_r100_r10f{0};
  // R0 comes first, then the sixteen bits of word 10.
  for (int b = 0; b < 16; ++b) r0_and_r100_r10f.push_back(10 * 16 + b);
  const std::vector<int> r100_r10f(r0_and_r100_r10f.begin() + 1, r0_and_r100_r10f.end());
  struct Case {
    const char* name;
    std::vector<int> words;  // DT numbers
    std::vector<int> bits;   // R numbers
    CallKind failing;
    int nth;
    std::vector<int> unread;  // DT and R numbers left at 0
    int exchanges;
  };
  const std::vector<Case> cases{
      {"the first of two blocks", {1, 2, 10, 11}, {}, CallKind::read_words, 1, {1, 2}, 2},
      {"the second of two blocks", {1, 2, 10, 11}, {}, CallKind::read_words, 2, {10, 11}, 2},
      {"a block before a list", {1, 2, 20, 30}, {}, CallKind::read_words, 1, {1, 2}, 2},
      {"a list after a block", {1, 2, 20, 30}, {}, CallKind::read_list, 1, {20, 30}, 2},
      {"the word phase: no bit is read", {1, 2}, {0}, CallKind::read_words, 1, {1, 2, 0}, 1},
      {"the relay word before the single bit", {}, r0_and_r100_r10f, CallKind::read_words, 1, r100_r10f, 2},
      {"the single bit after the relay word", {}, r0_and_r100_r10f, CallKind::read_list, 1, {0}, 2},
  };
  // R0 reads as 1, so a read R0 is told apart from one left unread at 0.
  model_.set_word(kStation, plcsim::Area::R, 0, 0x0001);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caches_.clear();
    recorder_->clear();
    // Makes the nth call of that kind fail with kErrNoReply. For "a list after a block", the first
    // list call fails while the block before it succeeds.
    memory_->fail_call(c.failing, c.nth, plclink::kErrNoReply);
    std::vector<DeviceReadItem> words;
    for (int n : c.words) words.push_back({kDT, n, 0, 0});
    std::vector<DeviceReadItem> bits;
    for (int n : c.bits) bits.push_back({kR, n, 0, 0});

    // The failure must be returned even when it was not the last exchange, and all exchanges of
    // the plan are still counted.
    EXPECT_EQ(read(words, bits), plclink::kErrNoReply);
    EXPECT_EQ(recorder_->count(CallKind::read_words) + recorder_->count(CallKind::read_list), c.exchanges);
    auto unread = [&](int number) { return std::ranges::find(c.unread, number) != c.unread.end(); };
    for (const DeviceReadItem& item : words) {
      EXPECT_EQ(item.value, unread(item.number) ? 0 : 1000 + item.number) << "DT" << item.number;
    }
    for (const DeviceReadItem& item : bits) {
      // R0 comes from the word set to 1 above, and every other R bit from word 10's 0xA5A5.
      const int word = item.number == 0 ? 0x0001 : 0xA5A5;
      EXPECT_EQ(item.value, unread(item.number) ? 0 : (word >> (item.number % 16)) & 1) << "R" << item.number;
    }
  }
}

TEST_F(ReadListsTest, EachListOfWantedDevicesKeepsItsOwnKeys) {
  // The collection asks for another list each step (another station, the
  // next contacts); each is read as it is, from keys built once for it.
  for (int round = 0; round < 2; ++round) {
    std::vector<DeviceReadItem> first = devices(kDT, {1, 2});
    std::vector<DeviceReadItem> second = devices(kDT, {50, 51, 52});
    std::vector<DeviceReadItem> none;
    EXPECT_EQ(read(first, none), 0);
    EXPECT_EQ(read(second, none), 0);
    EXPECT_EQ(first[1].value, 1002);
    EXPECT_EQ(second[2].value, 1052);
  }
  // Two lists read twice each leave two key entries, not four, because the second round reuses the
  // keys built in the first.
  EXPECT_EQ(caches_.word_keys.size(), 2u);
}

TEST(ReadKeys, EachDeviceOnceKindsTogetherInTheOrderTheyCome) {
  std::vector<plctools::DeviceReadItem> items = {{9, 5, 0, 0}, {6, 1, 0, 0}, {9, 2, 0, 0}, {9, 5, 0, 0}, {6, 0, 0, 0}};
  tavro::KeyList keys;
  // Kind 9 comes first because it appears first. Within a kind the numbers are ascending and
  // duplicates appear once: 9 gets {5, 2, 5} and keeps 2 and 5, 6 gets {1, 0} and keeps 0 and 1.
  tavro::BuildReadKeys(items, keys);
  EXPECT_EQ(keys, (tavro::KeyList{{9, 2}, {9, 5}, {6, 0}, {6, 1}}));
}

}  // namespace
}  // namespace tavro_test
