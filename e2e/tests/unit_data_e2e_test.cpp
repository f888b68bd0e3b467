// An Ethernet unit's data image written and read back in long frames, and
// a link unit's parameters stored and read back, through the manager
// program to the simulator's unit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/plccmd.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"

namespace {

using e2e_test::EndToEndTest;

// 170 is 0xAA, which goes on the line as "AA".
constexpr std::int16_t kUnitStation = 170;  // "AA": the unit on the line
constexpr std::int16_t kLinkUnit = 1000;

class UnitDataE2eTest : public EndToEndTest {
 protected:
  // Station 1 is marked as taking extended commands, so the unit's data go in long "<" frames.
  void SetUp() override {
    EndToEndTest::SetUp();
    plcsim::StationStatus status = sim_.model().status(1);
    status.extended_commands = true;
    sim_.model().set_status(1, status);
  }
};

TEST_F(UnitDataE2eTest, UnitDataWrittenInFramesAreReadBack) {
  std::vector<std::uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // 1012 + 1012 + 976 make the 3000 bytes; the third frame starts at 0x7E8, which is 2024, two
  // frames of 1012 in.
  ASSERT_EQ(QorETWDFull(&record_, kUnitStation, 0, 3000, data.data()), 0);
  const auto writes = frames_received("ETWD");
  ASSERT_EQ(writes.size(), 4u) << "1012, 1012 and 976 bytes, then the closing frame";
  EXPECT_EQ(writes[0].substr(0, 21), "<AA#ETWDB000000001012");
  EXPECT_EQ(writes[2].substr(0, 21), "<AA#ETWDB0007E8000976");
  // The closing frame carries all F in both address and count.
  EXPECT_EQ(writes[3].substr(0, 21), "<AA#ETWDBFFFFFFFFFFFF");
  const auto space = sim_.model().ether_unit(1).space_b;
  // Space B holds the data from address 0.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), space.begin()));

  std::vector<char> back(3000);
  ASSERT_EQ(QorETRDFull(&record_, kUnitStation, 0, 3000, back.data()), 0);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
  EXPECT_EQ(frames_received("ETRD").size(), 8u) << "4096 bytes, 512 an answer";
  // No abort reached the unit, so the read ended without ETAB.
  EXPECT_EQ(sim_.model().ether_unit(1).aborts, 0);
}

TEST_F(UnitDataE2eTest, LinkParametersAreStoredAndReadBack) {
  // The eight header bytes go as two hexadecimal digits each, "0100000800000000".
  const std::uint8_t header[8] = {1, 0, 0, 8, 0, 0, 0, 0};
  const std::string parameters = "WDD" + std::string(160, 'P');
  char answer[2048];
  ASSERT_EQ(QorL0(&record_, kLinkUnit, header, parameters.c_str(), answer, 0), 0);
  const auto sent = requests();
  // The 163 characters of "WDD" and 160 'P' go as 65, 88 and the last 10.
  ASSERT_EQ(sent.size(), 3u) << "65, 88 and the rest";
  EXPECT_EQ(sent[0].substr(0, 26), "%AA#L00108" "0100000800000000");
  std::string stored;
  // The stored parameters are copied out inside edit_memory, the model's way of reaching a
  // station's memory.
  sim_.model().edit_memory(1, [&](plcsim::StationMemory& m) { stored = m.link_parameters; });
  EXPECT_EQ(stored, parameters);

  // Clearing answer lets the comparison see only what the read wrote.
  std::memset(answer, 0, sizeof answer);
  ASSERT_EQ(QorL0(&record_, kLinkUnit, header, "RDD", answer, 0), 0);
  EXPECT_EQ(std::string(answer), parameters) << "collected over the answer's parts";
}

}  // namespace
