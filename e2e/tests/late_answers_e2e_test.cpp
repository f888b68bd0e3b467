// Answers that come after their frame's time-out, through the manager
// program to the simulator on a pseudo-terminal: a command never takes an
// answer the PLC still owed for an earlier frame as its own. The simulator
// holds its answers back (answer_hold.h) to bring a late answer exactly
// while the next command waits for its own; a PLC that is always slower
// than the time-out is played by delayed answers and by the line's
// turnaround. What is asserted is what a caller meets: a result of 0
// carries exactly what the simulator holds for that command; anything else
// is the line's error (-10012) or the PLC's own refusal, never another
// frame's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/general_memory.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plcsim/answer_hold.h"
#include "plcsim/line_time.h"
#include "plcsim/simulator.h"

namespace {

using namespace plclink;
using plcsim::Area;
using plcsim::Direction;
using plcsim::PlcModel;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kNoProgress = 0;
constexpr std::int16_t kShortFrames = 0;
// Far longer than the manager takes to put a frame on the line.
constexpr std::uint32_t kLineWaitMs = 30000;
// What the station holds: data registers, contact words and general memory
// bytes, each address telling itself apart from the others.
constexpr int kDataWords = 1300;
constexpr int kContactWords = 64;
constexpr int kMemoryBytes = 300;

std::uint16_t data_word(int address) {
  return static_cast<std::uint16_t>(0xD000 | (address * 0x29 & 0xFFF));
}
std::uint16_t contact_word(int address) {
  return static_cast<std::uint16_t>(0x3000 | (address * 0x53 & 0xFFF));
}
std::uint8_t memory_byte(int address) {
  return static_cast<std::uint8_t>(address * 7 + 0x11);
}

std::vector<std::uint16_t> widened(const std::int16_t* words, int count) {
  std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
  std::transform(words, words + count, values.begin(),
                 [](std::int16_t w) { return static_cast<std::uint16_t>(w); });
  return values;
}

std::string range_name(const char* area, int first, int last) {
  return area + std::to_string(first) + ".." + std::to_string(last);
}

// Where the values read part from those held, for a failure's message
// (a long read's first values may well be right).
std::string first_difference(const std::vector<std::uint16_t>& read,
                             const std::vector<std::uint16_t>& held) {
  std::size_t i = 0;
  while (i < read.size() && i < held.size() && read[i] == held[i]) ++i;
  if (i == read.size() && i == held.size()) return {};
  const auto shown = [i](const std::vector<std::uint16_t>& values) {
    return i < values.size() ? std::to_string(values[i]) : std::string("nothing");
  };
  return "; from value " + std::to_string(i) + " on: read " + shown(read) + ", held " + shown(held);
}

// A read through the layer, and what the simulator holds for it.
struct Read {
  std::string what;
  std::function<int(OpenRecord&, std::vector<std::uint16_t>&)> run;
  std::function<std::vector<std::uint16_t>(const PlcModel&)> held;
};

std::vector<std::uint16_t> model_words(const PlcModel& model, Area area, int first, int count) {
  std::vector<std::uint16_t> words;
  for (int address = first; address < first + count; ++address) {
    words.push_back(model.word(kStation, area, address));
  }
  return words;
}

Read word_read(int first, int count) {
  return {range_name("DT", first, first + count - 1),
          [=](OpenRecord& record, std::vector<std::uint16_t>& values) {
            std::vector<std::int16_t> words(static_cast<std::size_t>(count));
            const int result =
                QorWrdRead(&record, kStation, kDeviceDT, static_cast<std::int16_t>(first), kNoBank,
                           static_cast<std::int16_t>(count), words.data());
            values = widened(words.data(), count);
            return result;
          },
          [=](const PlcModel& model) { return model_words(model, Area::DT, first, count); }};
}

// A read of many frames in one call.
Read long_word_read(int first, int count) {
  return {range_name("DT", first, first + count - 1) + " in one call",
          [=](OpenRecord& record, std::vector<std::uint16_t>& values) {
            std::vector<std::int16_t> words(static_cast<std::size_t>(count));
            const int result = QorWrdReadNew(&record, kStation, kDeviceDT, first, kNoBank,
                                             static_cast<std::int16_t>(count), words.data(),
                                             kNoProgress, kShortFrames);
            values = widened(words.data(), count);
            return result;
          },
          [=](const PlcModel& model) { return model_words(model, Area::DT, first, count); }};
}

Read contact_word_read(int first, int count) {
  return {range_name("WR", first, first + count - 1),
          [=](OpenRecord& record, std::vector<std::uint16_t>& values) {
            std::vector<std::int16_t> words(static_cast<std::size_t>(count));
            const int result =
                QorRCCw(&record, kStation, kDeviceWR, static_cast<std::int16_t>(first),
                        static_cast<std::int16_t>(count), words.data());
            values = widened(words.data(), count);
            return result;
          },
          [=](const PlcModel& model) { return model_words(model, Area::R, first, count); }};
}

// General memory bytes first..last; the values are the bytes received.
Read memory_read(int first, int last) {
  return {range_name("general memory ", first, last),
          [=](OpenRecord& record, std::vector<std::uint16_t>& values) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(last - first + 1));
            std::int32_t received = 0;
            const int result = Qor3A(&record, kStation, first, last, &received, bytes.data());
            values.assign(bytes.begin(),
                          bytes.begin() + std::clamp<std::int32_t>(received, 0, last - first + 1));
            return result;
          },
          [=](const PlcModel& model) {
            const auto memory = model.memory(kStation).general_memory;
            std::vector<std::uint16_t> bytes;
            for (int address = first; address <= last; ++address) {
              const auto it = memory.find(static_cast<std::uint32_t>(address));
              bytes.push_back(it == memory.end() ? 0 : it->second);
            }
            return bytes;
          }};
}

// A task on COM1 (one second for a reply, one re-send) and station 1 with
// words, contact words and a general-purpose memory of 64 KB.
class LateAnswerWorld : public e2e_test::EndToEndTest {
 protected:
  explicit LateAnswerWorld(plcsim::SimulatorOptions options = e2e_test::pty_only())
      : EndToEndTest(std::move(options)) {}

  void SetUp() override {
    EndToEndTest::SetUp();
    if (HasFatalFailure()) return;
    PlcModel& model = sim_.model();
    for (int a = 0; a < kDataWords; ++a) model.set_word(kStation, Area::DT, a, data_word(a));
    for (int a = 0; a < kContactWords; ++a) model.set_word(kStation, Area::R, a, contact_word(a));
    model.edit_memory(kStation, [](plcsim::StationMemory& memory) {
      for (int a = 0; a < kMemoryBytes; ++a) {
        memory.general_memory[static_cast<std::uint32_t>(a)] = memory_byte(a);
      }
    });
    plcsim::StationStatus status = model.status(kStation);
    status.ext_byte1 = 0x04;  // a general-purpose memory
    status.ext_long = 64;     // of 64 KB
    model.set_status(kStation, status);
  }
  void TearDown() override {
    sim_.frame_log().set_listener(nullptr);
    sim_.answer_hold().release();
    EndToEndTest::TearDown();
  }

  std::size_t frames_heard() { return sim_.frame_log().entries(Direction::received).size(); }

  // A result of 0 carries exactly what the simulator holds; otherwise the
  // result is the line's error.
  void expect_own_values(const Read& read, int result, const std::vector<std::uint16_t>& values) {
    EXPECT_TRUE(result == kOk || result == kErrNoReply)
        << read.what << ": its own values or the line's error, not " << result;
    if (result != kOk) return;
    const std::vector<std::uint16_t> held = read.held(sim_.model());
    EXPECT_EQ(values, held) << read.what << " returned 0 with values it does not hold"
                            << first_difference(values, held);
  }
};

// ---------------------------------------------------------------------------
// A command whose answers came too late, and the next command while they
// arrive: the simulator holds every answer until the next command has put
// its first frame (or whatever the manager sends before it) on the line.

struct LateAnswerCase {
  const char* name;
  Read failed;  // ends with -10012: its answers are held
  Read next;    // begun while they are still owed
};

void PrintTo(const LateAnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class LateAnswerTest : public LateAnswerWorld,
                       public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(LateAnswerTest, TheNextCommandGetsItsOwnValues) {
  const LateAnswerCase& c = GetParam();
  sim_.answer_hold().hold();
  std::vector<std::uint16_t> ignored;
  ASSERT_EQ(c.failed.run(record_, ignored), kErrNoReply)
      << c.failed.what << ": nothing answered in time";
  const std::size_t heard = frames_heard();

  std::vector<std::uint16_t> values;
  auto next = std::async(std::launch::async, [&] { return c.next.run(record_, values); });
  const bool on_the_line = sim_.frame_log().wait_for(Direction::received, heard + 1, kLineWaitMs);
  sim_.answer_hold().release();
  const int result = next.get();
  ASSERT_TRUE(on_the_line) << "nothing reached the line for " << c.next.what;
  expect_own_values(c.next, result, values);
}

INSTANTIATE_TEST_SUITE_P(WordReads, LateAnswerTest,
                         ::testing::Values(
                             // Its frame and the re-send are both owed.
                             LateAnswerCase{"AnotherLength", word_read(100, 24), word_read(102, 2)},
                             LateAnswerCase{"SameLength", word_read(100, 2), word_read(110, 2)},
                             LateAnswerCase{"ContactWords", contact_word_read(10, 2),
                                            contact_word_read(20, 2)}),
                         [](const ::testing::TestParamInfo<LateAnswerCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    GeneralMemory, LateAnswerTest,
    ::testing::Values(
        // One-try frames: nothing is re-sent.
        LateAnswerCase{"AfterItsOwnLateAnswer", memory_read(0, 39), memory_read(100, 139)},
        LateAnswerCase{"AfterItsOwnLateAnswerInParts", memory_read(0, 59), memory_read(100, 159)},
        LateAnswerCase{"AfterAWordReadsLateAnswer", word_read(100, 24), memory_read(0, 59)}),
    [](const ::testing::TestParamInfo<LateAnswerCase>& info) {
      return std::string(info.param.name);
    });

// One frame in the middle of a read of 250 words (11 frames) answered
// late: its first try times out, its re-send gets the first try's answer in
// time, and the re-send's own answer arrives once the next frame (or
// whatever the manager sends before it) is on the line.
TEST_F(LateAnswerWorld, AFrameOfALongReadAnsweredLateIsNotTakenByTheNext) {
  const Read read = long_word_read(1000, 250);
  // The third frame, DT1048..DT1071.
  const std::string late_frame = "%01#RDD0104801071";
  struct Seen {
    int late_frames = 0;
  };
  auto seen = std::make_shared<Seen>();
  plcsim::AnswerHold& hold = sim_.answer_hold();
  sim_.frame_log().set_listener([seen, late_frame, &hold](const plcsim::LogEntry& entry) {
    if (entry.direction != Direction::received) return;
    if (entry.text.rfind(late_frame, 0) == 0) {
      if (++seen->late_frames == 1) {
        hold.hold();
      } else {
        // The first try's answer goes out for the re-send; the re-send's waits.
        hold.release();
        hold.hold();
      }
      return;
    }
    if (seen->late_frames >= 2 && hold.held()) hold.release();
  });
  std::vector<std::uint16_t> values;
  const int result = read.run(record_, values);
  sim_.frame_log().set_listener(nullptr);
  EXPECT_GE(seen->late_frames, 2) << "the frame was sent again";
  expect_own_values(read, result, values);
}

// ---------------------------------------------------------------------------
// A PLC always slower than the time-out (1200 ms for a 1-second time-out):
// a frame's re-send gets the first try's answer, and the re-send's own
// answer is still owed when the next command begins.

struct SlowPlc {
  const char* name;
  std::optional<std::uint32_t> turnaround_ms;  // the line's, for every answer
  const char* faults;                          // or answers delayed by the fault script
};

void PrintTo(const SlowPlc& c, std::ostream* out) {
  *out << c.name;
}

plcsim::SimulatorOptions slow_plc_options(const SlowPlc& plc) {
  plcsim::SimulatorOptions options = e2e_test::pty_only();
  if (plc.turnaround_ms) options.line_time = plcsim::LineTime{{}, *plc.turnaround_ms};
  return options;
}

class SlowPlcTest : public LateAnswerWorld, public ::testing::WithParamInterface<SlowPlc> {
 protected:
  SlowPlcTest() : LateAnswerWorld(slow_plc_options(GetParam())) {}
  void SetUp() override {
    LateAnswerWorld::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam().faults != nullptr) {
      ASSERT_TRUE(sim_.faults().add_text(GetParam().faults).ok());
    }
  }
};

constexpr int kSlowReads = 6;

TEST_P(SlowPlcTest, EachReadGivesItsOwnValuesNeverThePreviousOnes) {
  for (int i = 0; i < kSlowReads; ++i) {
    const Read read = word_read(100 + 10 * i, 2);
    std::vector<std::uint16_t> values;
    const int result = read.run(record_, values);
    expect_own_values(read, result, values);
  }
}

// Registers from DT6000 are past the PLC's end: it refuses a write there
// with its error 61, and runs nothing.
constexpr int kHighestData = 4999;
constexpr int kRefusedAt = 6000;
constexpr int kPlcRefusal = -61;

TEST_P(SlowPlcTest, ARefusedWriteGetsTheRefusalAndTheNextWriteItsOwnResult) {
  sim_.model().set_highest_address(Area::DT, kHighestData);
  for (int i = 0; i < 3; ++i) {
    const int at = 500 + 2 * i;
    std::array<std::int16_t, 2> words = {static_cast<std::int16_t>(0x5A00 + i),
                                         static_cast<std::int16_t>(0x5B00 + i)};
    const int landed = QorWrdWrite(&record_, kStation, kDeviceDT, static_cast<std::int16_t>(at),
                                   kNoBank, 2, words.data());
    EXPECT_TRUE(landed == kOk || landed == kErrNoReply)
        << "the write to DT" << at << " gave " << landed;
    if (landed == kOk) {
      EXPECT_EQ(model_words(sim_.model(), Area::DT, at, 2), widened(words.data(), 2))
          << "the write to DT" << at << " returned 0 but did not land";
    }
    if (i == 2) break;
    const int refused =
        QorWrdWrite(&record_, kStation, kDeviceDT, kRefusedAt, kNoBank, 2, words.data());
    EXPECT_TRUE(refused == kPlcRefusal || refused == kErrNoReply)
        << "the write past the PLC's end (round " << i << ") gave " << refused;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plcs, SlowPlcTest,
    ::testing::Values(SlowPlc{"AnswersDelayed", std::nullopt,
                              "delay=1200 command=RD times=all; delay=1200 command=WD times=all"},
                      SlowPlc{"SlowTurnaround", 1200, nullptr}),
    [](const ::testing::TestParamInfo<SlowPlc>& info) { return std::string(info.param.name); });

}  // namespace
