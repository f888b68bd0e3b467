// The call recorder over the in-memory back end, and the back end's
// scripted failures.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "plclink/codes.h"
#include "plctools/call_recorder.h"
#include "plctools/memory_tools.h"
#include "plctools/plctools.h"

namespace {

using namespace plctools;
using plcsim::Area;

// -1 is passed as the bank argument of the flat word and bit calls.
constexpr std::int16_t kNoBank = -1;

class RecorderTest : public ::testing::Test {
 protected:
  // The recorder becomes the global Tools before the open, so every flat call goes through
  // CallRecorder to MemoryTools over model_. TearDown restores the core Tools.
  void SetUp() override {
    set_tools(&recorder_);
    ASSERT_EQ(PlcOpen(42, &work_, &record_), 0);
  }
  void TearDown() override { set_tools(nullptr); }

  plcsim::PlcModel model_;
  std::vector<std::uint32_t> sleeps_;
  // The sleeper records the pauses it is asked for instead of sleeping.
  MemoryTools memory_{model_, [this](std::uint32_t ms) { sleeps_.push_back(ms); }};
  CallRecorder recorder_{memory_};
  PlcWorkBlock work_{};
  OpenRecord record_{};
};

TEST_F(RecorderTest, ListsEveryCallWithItsArgumentsListsAndResult) {
  model_.set_word(1, Area::DT, 100, 5);
  model_.set_contact(1, Area::R, 3, true);
  std::array<std::int16_t, 2> words{};
  ASSERT_EQ(PlcReadWords(&work_, &record_, 1, plclink::kDeviceDT, 100, kNoBank, 2, words.data()),
            0);
  ASSERT_EQ(PlcPulseBit(&work_, &record_, 1, plclink::kDeviceY, 7, 3), 0);
  // The storage is rounded up to whole 8-byte units, so the list behind read_list_bytes(2) is
  // suitably aligned.
  std::vector<std::uint64_t> storage((read_list_bytes(2) + 7) / 8);
  auto* list = reinterpret_cast<DeviceReadList*>(storage.data());
  list->count = 2;
  list->items[0] = {plclink::kDeviceR, 3, 0, 0};
  list->items[1] = {plclink::kDeviceR, 4, 0, 0};
  ASSERT_EQ(PlcReadList(&work_, &record_, 1, list, nullptr, 1), 0);
  // Kind 22 is refused. The summary still records the call with its result.
  EXPECT_EQ(PlcReadBit(&work_, &record_, 1, 22, kNoBank, 0, words.data()),
            plclink::kErrBadArgument);

  EXPECT_EQ(recorder_.summaries(),
            (std::vector<std::string>{"PlcOpen(42)=0", "PlcReadWords(1,9,100,2)=0",
                                      "PlcPulseBit(1,2,7,3)=0", "PlcReadList(1,1)=0",
                                      "PlcReadBit(1,22,0)=-10028"}));
  const std::vector<RecordedCall> calls = recorder_.calls();
  EXPECT_EQ(calls[1].data, (std::vector<std::int16_t>{5, 0}));
  EXPECT_EQ(calls[3].bits,
            (std::vector<RecordedItem>{{plclink::kDeviceR, 3, 1}, {plclink::kDeviceR, 4, 0}}));
  EXPECT_TRUE(calls[3].words.empty());
  EXPECT_EQ(recorder_.count(CallKind::read_list), 1);
  // Pulse 3 gives one pause of 300 ms.
  EXPECT_EQ(sleeps_, std::vector<std::uint32_t>{300});
  recorder_.clear();
  EXPECT_TRUE(recorder_.calls().empty());
}

TEST_F(RecorderTest, AScriptedCodeFailsTheNthCallOfItsKindOnly) {
  // Only the second write_words fails, with -61, and it leaves word 2 unwritten. The work block
  // still names node 4 and the write command, because note_exchange runs before the scripted
  // check.
  memory_.fail_call(CallKind::write_words, 2, -61);
  std::int16_t value = 9;
  const auto write = [&](std::int16_t number) {
    return PlcWriteWords(&work_, &record_, 4, plclink::kDeviceDT, number, kNoBank, 1, &value);
  };
  EXPECT_EQ(write(1), 0);
  EXPECT_EQ(write(2), -61);
  EXPECT_EQ(work_.node, 4);
  EXPECT_EQ(work_.command, command::kWriteWords);
  EXPECT_EQ(write(3), 0);
  EXPECT_EQ(model_.word(4, Area::DT, 1), 9);
  EXPECT_EQ(model_.word(4, Area::DT, 2), 0);  // the failed call touched nothing
  EXPECT_EQ(model_.word(4, Area::DT, 3), 9);

  // A failed status read marks the station silent.
  memory_.fail_call(CallKind::check_station, 1, plclink::kErrNoReply);
  // The station is preset as answering, so the test shows the failure overwriting it.
  work_.station_state[4] = kStationAnswers;
  EXPECT_EQ(PlcCheckStation(&work_, &record_, 4), plclink::kErrNoReply);
  EXPECT_EQ(work_.station_state[4], kStationSilent);
  EXPECT_EQ(PlcCheckStation(&work_, &record_, 4), 0);
  EXPECT_EQ(work_.station_state[4], kStationAnswers);
}

TEST_F(RecorderTest, StationZeroIsThePlcOnTheLineAnd255WritesEveryStation) {
  // With station 5 on the line, station 0 reads station 5's words.
  model_.set_line_station(5);
  model_.set_word(5, Area::DT, 0, 55);
  std::int16_t word = 0;
  ASSERT_EQ(PlcReadWords(&work_, &record_, 0, plclink::kDeviceDT, 0, kNoBank, 1, &word), 0);
  EXPECT_EQ(word, 55);
  std::int16_t value = 7;
  ASSERT_EQ(PlcWriteWords(&work_, &record_, 255, plclink::kDeviceDT, 9, kNoBank, 1, &value), 0);
  EXPECT_EQ(model_.word(1, Area::DT, 9), 7);
  EXPECT_EQ(model_.word(64, Area::DT, 9), 7);
  // A read from 255, every station, gets kMemoryNoReply.
  EXPECT_EQ(PlcReadWords(&work_, &record_, 255, plclink::kDeviceDT, 9, kNoBank, 1, &word),
            kMemoryNoReply);
  // Five words from 32764 would run past the last word number.
  EXPECT_EQ(PlcReadWords(&work_, &record_, 1, plclink::kDeviceDT, 32764, kNoBank, 5, &word),
            kErrBadArgument);
}

}  // namespace
