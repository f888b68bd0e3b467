// A caller reads and writes the simulated PLC through the core library and
// the manager program over a pseudo-terminal; the simulator's frame log
// shows what went over the line, re-sends included.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/commands.h"
#include "testsupport/wait.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;
using plcsim::Area;

constexpr int kStation = 1;

TEST_F(EndToEndTest, ContactsAreReadWithTheirCheckCodeOnTheLine) {
  for (int contact : {0, 3, 17}) sim_.model().set_contact(kStation, Area::X, contact, true);
  std::array<std::int16_t, 20> bits{};
  ASSERT_EQ(QorRCCb(&record_, kStation, kDeviceX, 0, 20, bits.data()), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bits[i], (i == 0 || i == 3 || i == 17) ? 1 : 0) << i;

  // The simulator answered the frame as its check code was right.
  const std::vector<std::string> expected = {"%01#RCCX000000010C\r"};
  EXPECT_EQ(frames_received("RCC"), expected);
  EXPECT_EQ(answers_sent(), 1u);
}

constexpr std::int16_t kNoBank = -1;

TEST_F(EndToEndTest, RegistersWrittenAreReadBack) {
  std::array<std::int16_t, 3> written = {0x1234, -0x5433, 7};
  ASSERT_EQ(QorWrdWrite(&record_, kStation, kDeviceDT, 100, kNoBank, 3, written.data()), 0);
  EXPECT_EQ(sim_.model().word(kStation, Area::DT, 101), 0xABCD);
  std::array<std::int16_t, 3> read{};
  ASSERT_EQ(QorWrdRead(&record_, kStation, kDeviceDT, 100, kNoBank, 3, read.data()), 0);
  EXPECT_EQ(read, written);
  EXPECT_EQ(frames_received("WD").size(), 1u);
  EXPECT_EQ(frames_received("RD").size(), 1u);
}

TEST_F(EndToEndTest, LongAnswerIsFetchedPartByPart) {
  // 29 words of contacts do not fit one frame.
  for (int contact = 0; contact < 464; contact += 5) {
    sim_.model().set_contact(kStation, Area::R, contact, true);
  }
  std::vector<std::int16_t> bits(464, -1);
  ASSERT_EQ(QorRCCb(&record_, kStation, kDeviceR, 0, 464, bits.data()), 0);
  for (int contact = 0; contact < 464; ++contact) {
    ASSERT_EQ(bits[contact], contact % 5 == 0 ? 1 : 0) << contact;
  }
  int next_part_requests = 0;
  for (const auto& entry : sim_.frame_log().entries(plcsim::Direction::received)) {
    if (entry.text == "%0124&\r") ++next_part_requests;
  }
  EXPECT_GE(next_part_requests, 1);
  EXPECT_EQ(answers_sent(), 1u + next_part_requests);
}

TEST_F(EndToEndTest, FrameToEveryStationIsWrittenOnceAndNotAnswered) {
  std::array<std::int16_t, 1> value = {0x0042};
  ASSERT_EQ(QorWrdWrite(&record_, 255, kDeviceDT, 200, kNoBank, 1, value.data()), 0);
  // Nothing answers a frame to every station, so the call returns once the
  // frame is on the line: wait until the simulator has taken it.
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        return sim_.model().word(1, Area::DT, 200) == 0x0042 &&
               sim_.model().word(2, Area::DT, 200) == 0x0042;
      },
      30000));
  const std::vector<std::string> frames = frames_received("WD");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].substr(0, 4), "%FF#");
  EXPECT_EQ(answers_sent(), 0u);

  // The next frame finds the line as usual.
  std::array<std::int16_t, 1> read{};
  ASSERT_EQ(QorWrdRead(&record_, 2, kDeviceDT, 200, kNoBank, 1, read.data()), 0);
  EXPECT_EQ(read[0], 0x0042);
}

// One fault of the simulator on the contact read, the result the caller
// gets and how often the frame went over the line. The settings allow one
// re-send within a read and wait a second for each reply.
struct FaultCase {
  const char* name;
  const char* fault;
  int result;
  std::size_t frames;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.fault;
}

class SimulatorFaultTest : public EndToEndTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimulatorFaultTest, ReachesTheCallerWithItsResultAndResends) {
  const FaultCase& c = GetParam();
  // Contacts 2 and 7 give the reply a check code with a letter in it.
  sim_.model().set_contact(kStation, Area::X, 2, true);
  sim_.model().set_contact(kStation, Area::X, 7, true);
  ASSERT_TRUE(sim_.faults().add_text(c.fault).ok()) << c.fault;
  std::array<std::int16_t, 16> bits{};
  EXPECT_EQ(QorRCCb(&record_, kStation, kDeviceX, 0, 16, bits.data()), c.result);
  EXPECT_EQ(frames_received("RCC").size(), c.frames);
  if (c.result == 0) {
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[7], 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorFaultTest,
    ::testing::Values(
        // A spoilt reply is re-sent for within the read.
        FaultCase{"WrongCheckCodeOnce", "wrong-check command=RC", 0, 2},
        FaultCase{"LowerCaseCheckCodeOnce", "lower-check command=RC", 0, 2},
        // Spoilt every time: three tries of a frame and its re-send.
        FaultCase{"WrongCheckCodeAlways", "wrong-check command=RC times=all", kErrCheckCode, 6},
        FaultCase{"NoAnswerOnce", "no-answer command=RC", 0, 2},
        // No reply at all ends the request after the re-send.
        FaultCase{"NoAnswerAtAll", "no-answer command=RC times=all", kErrNoReply, 2},
        FaultCase{"CutReplyOnce", "cut=5 command=RC", 0, 2},
        // Another station's reply is passed over; the frame's own comes
        // after its re-send.
        FaultCase{"OtherStationOnce", "other-station command=RC", 0, 2},
        FaultCase{"NoiseBeforeTheReply", "noise command=RC", 0, 1},
        // The PLC's error 40 makes the frame go again at once, three times
        // in all; what remains reaches the caller as the PLC's code.
        FaultCase{"PlcError40Once", "error=40 command=RC", 0, 2},
        FaultCase{"PlcError40Always", "error=40 command=RC times=all", -40, 3},
        FaultCase{"PlcErrorA3", "error=A3 command=RC", -163, 1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
