// A register read through the whole layer on a line that keeps a serial
// line's pace: it can never be quicker than its bytes' time on the wire.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plcsim/line_time.h"

namespace {

using e2e_test::EndToEndTest;

constexpr std::int16_t kNoBank = -1;
constexpr std::uint32_t kBaud = 9600;  // the settings' rate, and the simulator's

plcsim::SimulatorOptions paced_line() {
  plcsim::SimulatorOptions options = e2e_test::pty_only();
  options.baud = kBaud;
  options.line_time = plcsim::LineTime{};  // 8N1, no turnaround
  return options;
}

class LineTimeTest : public EndToEndTest {
 protected:
  LineTimeTest() : EndToEndTest(paced_line()) {}
};

TEST_F(LineTimeTest, AReadOf24WordsTakesAtLeastItsBytesTimeOnTheLine) {
  constexpr int kFirst = 100;
  constexpr int kWords = 24;
  for (int i = 0; i < kWords; ++i) {
    sim_.model().set_word(1, plcsim::Area::DT, kFirst + i, static_cast<std::uint16_t>(0x1100 + i));
  }
  sim_.frame_log().clear();
  std::array<std::int16_t, kWords> words{};

  const plcsim::LineInstant began = plcsim::LineClock::now();
  ASSERT_EQ(QorWrdRead(&record_, 1, plclink::kDeviceDT, kFirst, kNoBank, kWords, words.data()), 0);
  const auto took = plcsim::LineClock::now() - began;

  for (int i = 0; i < kWords; ++i) EXPECT_EQ(words[i], 0x1100 + i) << i;
  // Every byte that crossed the line, either way.
  std::size_t bytes = 0;
  for (const plcsim::LogEntry& entry : sim_.frame_log().entries()) bytes += entry.text.size();
  ASSERT_EQ(requests(), (std::vector<std::string>{"%01#RDD0010000123"}));
  ASSERT_EQ(answers_sent(), 1u);
  const auto line = plcsim::line_time(bytes, kBaud, plcsim::LineFormat{});
  EXPECT_GE(took, line) << bytes << " bytes";
  EXPECT_GE(bytes, 20u + 105u) << "a request and its reply of 24 words";
}

}  // namespace
