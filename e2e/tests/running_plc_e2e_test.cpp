// plccmd's commands on a running PLC through the manager program to the
// simulator: ladder blocks written and inserted and read back by an
// upload, the PLC's program check; shared-memory banks written and read
// back in one call, a bank the PLC refuses at every attempt, a cancel in
// the window; the configuration area written and read back (also at the
// unit, "AA", over continued frames); the sample trace with its breaks
// where they matter.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/plccmd.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"

namespace {

using e2e_test::EndToEndTest;
using plcsim::StationMemory;

constexpr std::int16_t kStation = 1;
constexpr int kUnitStation = 170;

// Records the windows the commands open and asks to stop at the n-th look
// for input (0: never).
class RecordingUi final : public plccmd::ProgressUi {
 public:
  // One Window per view a command creates: `shown` keeps the fields of the latest show() call, and
  // `messages` keeps each message that differs from the one before it, in order.
  struct Window {
    plccmd::ProgressFields shown;
    std::vector<std::string> messages;
  };
  // pump() compares after incrementing, so the first look for input is 1 and the default 0 never
  // matches.
  int cancel_at_pump = 0;
  // Counted over every view this fixture hands out, not per window, so cancel_at_pump counts looks
  // across the whole test.
  int pumps = 0;
  // Shared with each View, so a Window stays readable after the command has dropped its view.
  std::vector<std::shared_ptr<Window>> made;

  // Fixed answers: every window reports enabled, with owner and parent 0, and enabling changes
  // nothing.
  plccmd::WindowId dialog_parent(plccmd::WindowId) override { return 0; }
  plccmd::WindowId window_owner(plccmd::WindowId, plccmd::WindowId) override { return 0; }
  bool is_enabled(plccmd::WindowId) override { return true; }
  void set_enabled(plccmd::WindowId, bool) override {}
  // Appends the new Window before building the View, so made.back() is always the newest command's
  // window.
  std::unique_ptr<plccmd::ProgressView> create_view(plccmd::WindowId) override {
    made.push_back(std::make_shared<Window>());
    return std::make_unique<View>(*this, made.back());
  }

 private:
  class View final : public plccmd::ProgressView {
   public:
    View(RecordingUi& ui, std::shared_ptr<Window> window) : ui_(ui), window_(std::move(window)) {}
    void show(const plccmd::ProgressFields& fields) override {
      // A message shown again on its own is recorded once; the bank test depends on this to find
      // one message per bank.
      if (window_->messages.empty() || window_->messages.back() != fields.message) {
        window_->messages.push_back(fields.message);
      }
      window_->shown = fields;
    }
    // Returns true exactly once, on the look whose number equals cancel_at_pump; with 2, the first
    // look goes on and the second cancels.
    bool pump() override { return ++ui_.pumps == ui_.cancel_at_pump; }

   private:
    RecordingUi& ui_;
    std::shared_ptr<Window> window_;
  };
};

class RunningPlcE2eTest : public EndToEndTest {
 protected:
  // The base fixture runs first; the recording UI is installed only once it has set up.
  void SetUp() override {
    EndToEndTest::SetUp();
    plccmd::set_progress_ui(&ui_);
  }
  void TearDown() override {
    // Cleared before the base tears down, so the global pointer never outlives ui_, which is a
    // member of this fixture.
    plccmd::set_progress_ui(nullptr);
    EndToEndTest::TearDown();
  }

  // Passes `program` as Qor01's fourth argument and a limit of 0; the buffer has eight spare
  // words, and the result is cut to the count read, or to nothing when `read` stays -1.
  std::vector<std::int16_t> upload(int program, int size) {
    std::vector<std::int16_t> words(static_cast<std::size_t>(size) + 8, 0);
    std::int32_t v1 = -1, v2 = -1, read = -1;
    EXPECT_EQ(Qor01(&record_, kStation, 0, program, 0, &v1, &v2, &read, words.data()), 0);
    words.resize(static_cast<std::size_t>(std::max(read, 0)));
    return words;
  }

  // Frames that reached the simulator since `from`, holding `text`.
  std::size_t count_since(std::size_t from, std::string_view text) {
    // `from` is an index into this list, taken as requests().size() before a call, so only that
    // call's frames count; each frame counts once, however often it holds `text`.
    const auto sent = requests();
    std::size_t n = 0;
    for (std::size_t i = from; i < sent.size(); ++i) {
      if (sent[i].find(text) != std::string::npos) ++n;
    }
    return n;
  }

  RecordingUi ui_;
};

// Steps of 3 from `from`, wrapping at 16 bits: ramp(3, 0x3100) gives 0x3100, 0x3103, 0x3106.
std::vector<std::uint16_t> ramp(int count, int from) {
  std::vector<std::uint16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(from + i * 3));
  return values;
}

TEST_F(RunningPlcE2eTest, LadderBlocksAreWrittenInsertedAndReadBack) {
  sim_.model().edit_memory(kStation, [](StationMemory& m) {
    m.program_size = 50;
    for (int i = 0; i < 50; ++i) m.program[i] = static_cast<std::uint16_t>(0x7000 + i);
  });
  // Words 10..19 replaced by 35 (three frames), then 18 inserted at 0.
  const auto block = ramp(35, 0x3100);
  std::int32_t position = -1;
  ASSERT_EQ(Qor31(&record_, kStation, 0, 0, 10, 19, 35, block.data(), &position), 0);
  const auto inserted = ramp(18, 0x3200);
  ASSERT_EQ(Qor32(&record_, kStation, 0, 0, 0, 18, inserted.data(), &position), 0);
  // Expected program: the 18 inserted words, old words 0..9, the 35-word block in place of 10..19,
  // then old words 20..49, 93 words in all.
  std::vector<std::uint16_t> expected(inserted);
  for (int i = 0; i < 10; ++i) expected.push_back(static_cast<std::uint16_t>(0x7000 + i));
  expected.insert(expected.end(), block.begin(), block.end());
  for (int i = 20; i < 50; ++i) expected.push_back(static_cast<std::uint16_t>(0x7000 + i));
  const auto read = upload(0, static_cast<int>(expected.size()));
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(static_cast<std::uint16_t>(read[i]), expected[i]) << i;
  }
  const auto sent = requests();
  // The frames after the first carry no command, so the write's header is sent only once.
  EXPECT_EQ(count_since(0, "#3100010000190035"), 1u);
  EXPECT_EQ(ui_.made.size(), 3u) << "the two multi-frame writes and the upload";

  // An armed program check: the PLC's code and position, the program kept.
  sim_.model().edit_memory(kStation, [](StationMemory& m) {
    // The failure's code 0x4A comes back from Qor31 as 74, and its position 123 lands in
    // `position`.
    m.ladder_check_failure = plcsim::LadderCheckFailure{0x4A, 123};
  });
  EXPECT_EQ(Qor31(&record_, kStation, 0, 0, 0, 0, 1, block.data(), &position), 74);
  EXPECT_EQ(position, 123);
  // The refused write left the program as it was: word 0 is still the first inserted word.
  EXPECT_EQ(static_cast<std::uint16_t>(upload(0, 200).front()), inserted.front());
}

TEST_F(RunningPlcE2eTest, NumberedBlockIsWrittenAndReadBack) {
  plcsim::StationStatus status = sim_.model().status(kStation);
  // Set before the write, so the station takes the numbered-block command.
  status.extended_commands = true;
  sim_.model().set_status(kStation, status);
  sim_.model().edit_memory(kStation, [](StationMemory& m) {
    m.program_blocks[2].words = {0x0B00, 0x0B01, 0x0B02};
    m.program_blocks[2].value1 = 3;
  });
  const auto block = ramp(20, 0x4400);
  std::int32_t position = -1;
  ASSERT_EQ(Qor32(&record_, kStation, 0, 2, 1, 20, block.data(), &position), 0);
  // Block 2 held 3 words; 20 inserted at 1 give 0x0B00, the 20 new words, then 0x0B01 and 0x0B02,
  // 23 in all.
  const auto read = upload(2, 23);
  ASSERT_EQ(read.size(), 23u);
  EXPECT_EQ(static_cast<std::uint16_t>(read[0]), 0x0B00);
  EXPECT_EQ(static_cast<std::uint16_t>(read[1]), block[0]);
  EXPECT_EQ(static_cast<std::uint16_t>(read[20]), block[19]);
  EXPECT_EQ(static_cast<std::uint16_t>(read[22]), 0x0B02);
}

// Three parallel tables indexed by bank number 0..255: a flag for each bank selected, its first
// word and its count.
struct BankMap {
  std::array<char, 256> map{};
  std::array<std::uint16_t, 256> first{};
  std::array<std::uint16_t, 256> count{};
  void select(int bank, std::uint16_t from, std::uint16_t n) {
    map[static_cast<std::size_t>(bank)] = 1;
    first[static_cast<std::size_t>(bank)] = from;
    count[static_cast<std::size_t>(bank)] = n;
  }
};

TEST_F(RunningPlcE2eTest, BanksAreWrittenAndReadBackInOneCall) {
  struct Row {
    const char* name;
    std::uint8_t type;
    // Byte rows use type 14 and keep the low 8 bits, so the read-back compares with the masked
    // values.
    int mask;  // the bits a byte element keeps
  };
  for (const Row& r : std::vector<Row>{{"words", 0, 0xFFFF}, {"bytes", 14, 0xFF}}) {
    SCOPED_TRACE(r.name);
    BankMap banks;
    // The value array holds the selected banks' words end to end: 40 + 5 + 24 = 69.
    banks.select(3, 0x10, 40);
    banks.select(10, 0, 5);
    banks.select(255, 1000, 24);
    auto values = ramp(69, 0x1203);
    for (auto& v : values) v = static_cast<std::uint16_t>(v & r.mask);
    const std::size_t before = requests().size();
    ASSERT_EQ(Qor38_02(&record_, kStation, r.type, 2, banks.map.data(), banks.first.data(),
                       banks.count.data(), values.data(), 1),
              0);
    // Bank 3's further frame carries no "#38", so the count is one per bank even though bank 3
    // takes two frames.
    EXPECT_EQ(count_since(before, "#38"), 3u) << "one request a bank";
    std::vector<std::uint16_t> back(69, 0xEEEE);
    ASSERT_EQ(Qor37_02(&record_, kStation, r.type, 2, banks.map.data(), banks.first.data(),
                       banks.count.data(), back.data(), 1),
              0);
    EXPECT_EQ(back, values);
    ASSERT_FALSE(ui_.made.empty());
    // Progress counts banks: three selected, three done.
    EXPECT_EQ(ui_.made.back()->shown.high, 3);
    EXPECT_EQ(ui_.made.back()->shown.position, 3);
    const auto& messages = ui_.made.back()->messages;
    ASSERT_GE(messages.size(), 3u);
    // Each bank gets its own message, its number in two hex digits: 3, 10 and 255 show as 03, 0A
    // and FF, in that order.
    EXPECT_NE(messages[messages.size() - 3].find(" [03]"), std::string::npos);
    EXPECT_NE(messages[messages.size() - 2].find(" [0A]"), std::string::npos);
    EXPECT_NE(messages.back().find(" [FF]"), std::string::npos);
  }
  const auto sent = requests();
  bool split = false;
  // Finds a frame of the first bank's write that ends in '&', meaning more follows, and checks
  // that the next frame starts with the station's own "%01".
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
    if (sent[i].find("#3800203" "0010") != std::string::npos && sent[i].back() == '&') {
      split = sent[i + 1].rfind("%01", 0) == 0;
    }
  }
  EXPECT_TRUE(split) << "40 words take two frames";
}

TEST_F(RunningPlcE2eTest, ABankRefusedAtEveryAttemptEndsTheCall) {
  BankMap banks;
  banks.select(7, 0, 4);
  banks.select(8, 0, 4);
  // Every request for bank 7 is refused with error 41, which the call returns as -41.
  ASSERT_TRUE(sim_.faults().add_text("error=41 command=3700007 times=all").ok());
  std::vector<std::uint16_t> data(8);
  const std::size_t before = requests().size();
  EXPECT_EQ(Qor37_02(&record_, kStation, 0, 0, banks.map.data(), banks.first.data(),
                     banks.count.data(), data.data(), 0),
            -41);
  EXPECT_EQ(count_since(before, "#3700007"), 4u) << "four attempts";
  // One "#RC" between each two of the four attempts, none after the last.
  EXPECT_EQ(count_since(before, "#RC"), 3u) << "the station's side ended between them";
  EXPECT_EQ(count_since(before, "#3700008"), 0u) << "the call ends with the bank";
}

TEST_F(RunningPlcE2eTest, CancelAfterTheFirstBankEndsTheCall) {
  BankMap banks;
  banks.select(1, 0, 30);
  banks.select(2, 0, 30);
  // Fills bank 1's 30 words so the read can be checked after the cancel.
  sim_.model().edit_memory(kStation, [](StationMemory& m) {
    for (int i = 0; i < 30; ++i) m.shared[{0, 0, 1, i}] = static_cast<std::uint16_t>(0x100 + i);
  });
  // The first look for input is after bank 1's first part, the second once
  // bank 1 is done.
  ui_.cancel_at_pump = 2;
  std::vector<std::uint16_t> data(60, 0);
  const std::size_t before = requests().size();
  EXPECT_EQ(Qor37_02(&record_, kStation, 0, 0, banks.map.data(), banks.first.data(),
                     banks.count.data(), data.data(), 1),
            plclink::kErrCancelled);
  EXPECT_EQ(data[29], 0x100 + 29) << "bank 1 is kept";
  EXPECT_EQ(count_since(before, "#3700001"), 1u) << "a cancel is not sent again";
  EXPECT_EQ(count_since(before, "#3700002"), 0u);
  EXPECT_EQ(count_since(before, "#RC"), 1u);
}

TEST_F(RunningPlcE2eTest, ConfigurationAreaIsWrittenAndReadBack) {
  struct Row {
    const char* name;
    int station;
    int words;
    std::string continuation;  // how the further frames begin
  };
  for (const Row& r : std::vector<Row>{{"station 1", kStation, 100, "%01"},
                                       {"the unit", kUnitStation, 60, "%AA"}}) {
    SCOPED_TRACE(r.name);
    // Each row starts its ramp at a different value, so one row's data cannot pass for the
    // other's.
    const auto raw = ramp(r.words, 0x6600 + r.words);
    const std::vector<std::int16_t> area(raw.begin(), raw.end());
    const std::size_t before = requests().size();
    ASSERT_EQ(QorCG110(&record_, static_cast<std::int16_t>(r.station),
                       static_cast<std::uint16_t>(r.words), area.data()),
              0);
    std::vector<std::int16_t> back(200, 0);
    std::int16_t count = -1;
    // The buffer offers 200 words; `count` reports how many the area held.
    ASSERT_EQ(QorCG100(&record_, static_cast<std::int16_t>(r.station), 200, back.data(), &count),
              0);
    ASSERT_EQ(count, r.words);
    back.resize(static_cast<std::size_t>(r.words));
    EXPECT_EQ(back, area);
    EXPECT_GE(count_since(before, r.continuation + "&"), 1u) << "the read went on in parts";
    const auto sent = requests();
    // Every frame since the write starts with the row's prefix, so the unit's calls never reach
    // station 1 and station 1's never reach the unit.
    for (std::size_t i = before; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].substr(0, 3), r.continuation) << sent[i];
    }
  }
}

TEST_F(RunningPlcE2eTest, SampleTraceWithItsBreaks) {
  struct Row {
    const char* name;
    std::string header;
    std::vector<std::size_t> cuts;
    int samples_held;
    int wanted;
    bool ended;  // the read stops while the PLC has more
  };
  const std::vector<Row> rows = {
      // "@" the last character of the second frame, the values at the
      // start of the third, 40 sample characters there (8 carried), and
      // the count reached while the PLC has more.
      {"breaks", "TRACE-HEADER@", {10, 3, 12 + 40, 8 + 16, 32}, 10, 4, true},
      // The values across a break, the whole trace read.
      {"values across", "AB@", {2, 1 + 6, 6 + 16}, 3, 3, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sim_.model().edit_memory(kStation, [&](StationMemory& m) {
      m.sample_trace.header = r.header;
      m.sample_trace.values = {0x1234, 0x5678, 0x9ABC};
      m.sample_trace.samples = r.samples_held;
      m.sample_trace.cuts = r.cuts;
    });
    char header[150] = {};
    std::int16_t v1 = 0, v2 = 0, v3 = 0;
    // Four words a sample, plus one extra word kept at -1 to catch a read past the samples asked
    // for.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(r.wanted) * 4 + 1, -1);
    const std::size_t before = requests().size();
    ASSERT_EQ(Qor2D(0, &record_, kStation, 0, header, static_cast<std::int16_t>(r.wanted), &v1,
                    &v2, &v3, samples.data()),
              0);
    EXPECT_EQ(std::string(header), r.header);
    EXPECT_EQ(static_cast<std::uint16_t>(v1), 0x1234);
    EXPECT_EQ(static_cast<std::uint16_t>(v3), 0x9ABC);
    for (int s = 0; s < r.wanted; ++s) {
      for (int w = 0; w < 4; ++w) {
        ASSERT_EQ(static_cast<std::uint16_t>(samples[static_cast<std::size_t>(s * 4 + w)]),
                  plcsim::sample_trace_word(s, w))
            << s << " " << w;
      }
    }
    EXPECT_EQ(samples.back(), -1) << "nothing past the samples asked for";
    // "#RC" goes out only when the read stops while the station holds more: 4 wanted of 10 held,
    // and 3 of 3 ends with none.
    EXPECT_EQ(count_since(before, "#RC"), r.ended ? 1u : 0u);
  }
}

TEST_F(RunningPlcE2eTest, SampleTraceCancelEndsTheAnswer) {
  sim_.model().edit_memory(kStation, [](StationMemory& m) {
    m.sample_trace.header = "TRACE@";
    m.sample_trace.samples = 40;
  });
  // The first look for input cancels, before any further part is asked for.
  ui_.cancel_at_pump = 1;
  char header[150] = {};
  std::int16_t v1 = 0, v2 = 0, v3 = 0;
  std::vector<std::int16_t> samples(40 * 4, -1);
  const std::size_t before = requests().size();
  EXPECT_EQ(Qor2D(0, &record_, kStation, 0, header, 40, &v1, &v2, &v3, samples.data()),
            plclink::kErrCancelled);
  // One trace command, then the "#RC" that ends the station's answer, and no continuation frame.
  EXPECT_EQ(count_since(before, "#2D"), 1u);
  EXPECT_EQ(count_since(before, "#RC"), 1u);
  ASSERT_EQ(ui_.made.size(), 1u);
  // 40 samples times 16 is 640; divided by 100 in integers, the progress high is 6.
  EXPECT_EQ(ui_.made[0]->shown.high, 6) << "40 x 16 / 100";
}

}  // namespace
