// Frames that get no answer, written while the PLC has not read the
// earlier ones yet: the simulator program on its pseudo-terminal (a process
// of its own) is stopped whole (SIGSTOP) while a run of frames to every
// station ("FF"), or frames sent with no reply to read, goes out, each
// round with values of its own; then it goes on. Nothing answers those
// frames, so only the PLC can tell whether one was lost on the way: the
// simulator must hear every frame, in order, and station 1 must end with
// the last round's values.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "word_digits.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plcsim/simulator_process.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "simulator_on_com.h"
#include "whole_stop.h"

namespace {

using namespace plclink;

// One second for a reply, one re-send, and a short pause after each frame
// to every station.
const char* const kSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nTIMEOUT=1\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n"
    "[SLEEP0FF]\r\nSLPTIME=10\r\n";

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kEveryStation = 255;
constexpr std::int16_t kNoBank = -1;
constexpr int kFirst = 300;
// The simulator hears a run in far less once it goes on.
constexpr std::uint32_t kHearAllMs = 15000;

std::vector<std::int16_t> round_words(int round, int count) {
  std::vector<std::int16_t> words;
  for (int i = 0; i < count; ++i) {
    words.push_back(static_cast<std::int16_t>(0x4000 + round * 32 + i));
  }
  return words;
}

// A word write frame's text, without check code and CR.
std::string write_frame(const char* station, int first, const std::int16_t* words,
                        std::size_t count) {
  char head[32];
  std::snprintf(head, sizeof head, "%%%s#WDD%05d%05d", station, first,
                first + static_cast<int>(count) - 1);
  return head + e2e_test::word_digits(std::span<const std::int16_t>(words, count));
}

struct UnansweredRun {
  const char* name;
  int rounds;
  int words;  // in a round, from DT300
  // Sends one round's words as frames nobody answers; the result.
  int (*send)(OpenRecord& record, std::vector<std::int16_t>& words);
  // The frames of that round, as the simulator must hear them.
  std::vector<std::string> (*frames)(const std::vector<std::int16_t>& words);
  // What the simulator hears after the run: the read back.
  std::vector<std::string> after;
};

void PrintTo(const UnansweredRun& c, std::ostream* out) {
  *out << c.name;
}

class UnansweredFramesTest : public ::testing::TestWithParam<UnansweredRun> {
 protected:
  void SetUp() override {
    const std::string failed =
        task_.start(testsupport::make_temp_dir("install"), kSettings, e2e_test::kPlcTable);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  void TearDown() override { EXPECT_EQ(task_.close(), 0); }

  // Every frame the simulator has heard, without check code and CR.
  std::vector<std::string> heard() {
    std::vector<std::string> texts;
    const auto log = task_.simulator().frame_log();
    if (!log) return texts;
    for (const plcsim::LogEntry& entry : *log) {
      if (entry.direction != plcsim::Direction::received) continue;
      std::string text = entry.text;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      text.resize(text.size() >= 2 ? text.size() - 2 : 0);
      texts.push_back(std::move(text));
    }
    return texts;
  }

  e2e::StoppableSimulatorTask task_;
  OpenRecord& record_ = task_.record;
};

// Where two runs of frames part, for a failure's message.
std::string first_difference(const std::vector<std::string>& got,
                             const std::vector<std::string>& expected) {
  std::size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  if (i == got.size() && i == expected.size()) return "none";
  return "frame " + std::to_string(i) + ": heard \"" + (i < got.size() ? got[i] : "(nothing)") +
         "\", sent \"" + (i < expected.size() ? expected[i] : "(nothing)") + "\"";
}

TEST_P(UnansweredFramesTest, EveryFrameReachesAPlcThatReadsLateInOrder) {
  const UnansweredRun& c = GetParam();
  const int pid = task_.simulator_pid();
  ASSERT_TRUE(e2e::stop_whole(pid));
  std::vector<std::string> sent;
  for (int round = 0; round < c.rounds; ++round) {
    std::vector<std::int16_t> words = round_words(round, c.words);
    EXPECT_EQ(c.send(record_, words), kOk) << "round " << round;
    for (std::string& frame : c.frames(words)) sent.push_back(std::move(frame));
  }
  ASSERT_EQ(::kill(pid, SIGCONT), 0);

  const bool all_heard =
      testsupport::eventually([&] { return heard().size() >= sent.size(); }, kHearAllMs);
  std::vector<std::int16_t> back(static_cast<std::size_t>(c.words));
  EXPECT_EQ(QorWrdRead(&record_, kStation, kDeviceDT, kFirst, kNoBank,
                       static_cast<std::int16_t>(c.words), back.data()),
            kOk);
  EXPECT_EQ(back, round_words(c.rounds - 1, c.words)) << "station 1 holds the last round's values";

  std::vector<std::string> frames = heard();
  EXPECT_TRUE(all_heard) << "the simulator heard " << frames.size() << " of the " << sent.size()
                         << " frames";
  sent.insert(sent.end(), c.after.begin(), c.after.end());
  EXPECT_EQ(frames.size(), sent.size());
  EXPECT_TRUE(frames == sent) << "first difference: " << first_difference(frames, sent);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnansweredFramesTest,
    ::testing::Values(
        // Each write is two frames: 24 words and 1.
        UnansweredRun{"WordsToEveryStation", 40, 25,
                      [](OpenRecord& record, std::vector<std::int16_t>& words) {
                        return QorWrdWrite(&record, kEveryStation, kDeviceDT, kFirst, kNoBank,
                                           static_cast<std::int16_t>(words.size()), words.data());
                      },
                      [](const std::vector<std::int16_t>& words) {
                        return std::vector<std::string>{
                            write_frame("FF", kFirst, words.data(), 24),
                            write_frame("FF", kFirst + 24, words.data() + 24, 1)};
                      },
                      {"%01#RDD0030000323", "%01#RDD0032400324"}},
        // The caller's own frame with no buffer for a reply: the manager is
        // told not to read one. The station answers them all once it goes
        // on, and those answers are heard: the read back needs no frame to
        // settle the line first.
        UnansweredRun{"FramesWithNoReplyToRead", 80, 24,
                      [](OpenRecord& record, std::vector<std::int16_t>& words) {
                        const std::string frame =
                            write_frame("01", kFirst, words.data(), words.size()) + "**\r";
                        return QorSendRec02(&record, kStation, 0, frame.c_str(), nullptr);
                      },
                      [](const std::vector<std::int16_t>& words) {
                        return std::vector<std::string>{
                            write_frame("01", kFirst, words.data(), words.size())};
                      },
                      {"%01#RDD0030000323"}}),
    [](const ::testing::TestParamInfo<UnansweredRun>& info) {
      return std::string(info.param.name);
    });

}  // namespace
