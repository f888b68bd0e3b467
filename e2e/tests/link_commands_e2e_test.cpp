// The core library's small commands against the simulated PLC, through the
// manager program on a pseudo-terminal: single contacts and fills read
// back, the mode change seen in the status, the route of the line shared
// by two tasks, network tables, and the extended link information over
// several parts, whole and cancelled.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/commands.h"
#include "plclink/network.h"
#include "plclink/numbered.h"
#include "plclink/status_reads.h"
#include "plclink/task_lifecycle.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;
using plcsim::Area;

constexpr std::int16_t kLineStation = 0;  // "EE": station 1 of the simulator
constexpr int kSimStation = 1;
constexpr std::int16_t kNoBank = -1;

TEST_F(EndToEndTest, SingleContactsWrittenAreReadBack) {
  struct Case {
    std::int16_t kind;
    std::int16_t number;
    Area area;
  };
  const Case cases[] = {
      {kDeviceR, 0x23, Area::R},  // word 2, bit 3
      {kDeviceY, 0x10F, Area::Y},
      {kDeviceT, 17, Area::T},    // numbered in decimal
      {kDeviceC, 1000, Area::C},
      {kDeviceL, 0, Area::L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const std::int16_t value : {1, 0}) {
      ASSERT_EQ(QorWCS(&record_, kLineStation, c.kind, c.number, value), 0);
      EXPECT_EQ(sim_.model().contact(kSimStation, c.area, c.number), value != 0);
      std::int16_t bits[3] = {7, 7, 7};
      ASSERT_EQ(QorRCCb(&record_, kLineStation, c.kind, static_cast<std::int16_t>(c.number), 1, bits), 0);
      EXPECT_EQ(bits[0], value);
      EXPECT_EQ(bits[1], 7) << "one contact asked for";
    }
  }
}

TEST_F(EndToEndTest, ModeChangeShowsInTheStatus) {
  for (const std::int16_t mode : {1, 0, 1}) {
    ASSERT_EQ(QorRM(&record_, kLineStation, mode), 0);
    PlcStatus status{};
    ASSERT_EQ(QorRTov(&record_, kLineStation, &status), 0);
    EXPECT_EQ(status.status1 & plcsim::kRunModeBit, mode == 1 ? plcsim::kRunModeBit : 0);
  }
  EXPECT_EQ(frames_received("RM").size(), 3u);
}

TEST_F(EndToEndTest, FilledAreasReadBack) {
  sim_.model().set_word(kSimStation, Area::DT, 100, 0x5555);
  const FillArea registers{kDeviceDT, 0, 0, 0, 99};
  ASSERT_EQ(QorFill(&record_, kLineStation, &registers, static_cast<std::int16_t>(0xA1B2)), 0);
  std::vector<std::int16_t> words(101, 0);
  ASSERT_EQ(QorWrdRead(&record_, kLineStation, kDeviceDT, 0, kNoBank, 101, words.data()), 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<std::uint16_t>(words[i]), 0xA1B2) << i;
  EXPECT_EQ(words[100], 0x5555) << "the word after the area";

  const FillArea relays{kDeviceR, 0, 0, 2, 3};
  ASSERT_EQ(QorFill(&record_, kLineStation, &relays, 0x0001), 0);
  std::int16_t bits[64] = {};
  ASSERT_EQ(QorRCCb(&record_, kLineStation, kDeviceR, 16, 64, bits), 0);
  // Words 2 and 3 hold 1 (their contact 0 each); words 1 and 4 nothing.
  for (int i = 0; i < 64; ++i) {
    const int contact = 16 + i;
    EXPECT_EQ(bits[i], contact == 32 || contact == 48 ? 1 : 0) << contact;
  }
  // The range must lie in the PLC's area.
  const FillArea beyond{kDeviceDT, 0, 0, 99990, 99999};
  sim_.model().set_highest_address(Area::DT, 9999);
  EXPECT_EQ(QorFill(&record_, kLineStation, &beyond, 0), -61);
}

TEST_F(EndToEndTest, ARouteIsClearedBeforeAnotherTasksFrame) {
  OpenRecord other{};
  ASSERT_EQ(QorFileOpen(&other, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &other), 0);
  ASSERT_EQ(other.manager_index, record_.manager_index) << "one line";

  const std::int32_t list[] = {4, 4, 1, 2};
  ASSERT_EQ(QorLC(&record_, 0, 1, 0, 0, 0, 1, list), 0);
  EXPECT_EQ(sim_.model().route(), "LC0100000001" "0102");
  PlcStatus status{};
  ASSERT_EQ(QorRTov(&other, kLineStation, &status), 0);
  EXPECT_EQ(sim_.model().route(), "") << "the other task's frame runs without the route";
  // The first task's next frame puts its route on the line again.
  ASSERT_EQ(QorRTov(&record_, kLineStation, &status), 0);
  EXPECT_EQ(sim_.model().route(), "LC0100000001" "0102");
  EXPECT_EQ(requests(), (std::vector<std::string>{"%EE#LC0100000001" "0102", "%EE#LC0000000000",
                                                  "%EE#RT", "%EE#LC0100000001" "0102",
                                                  "%EE#RT"}));
  EXPECT_EQ(QorClose(&other), 0);
}

TEST_F(EndToEndTest, NetworkTablesNumberTheirUnits) {
  plcsim::NetworkTable table;
  table.header = 0x5A;
  table.units = {{0, 0x11, 0}, {8, 0x12, 0}, {2, 0x13, 0}, {0, 0x14, 0}};
  sim_.model().set_network_table(kSimStation, table);

  NetworkTableEntry entries[4] = {};
  std::uint16_t count = 0;
  std::int16_t header = 0;
  ASSERT_EQ(Qor34(&record_, kLineStation, entries, &count, &header), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(header, 0x5A);
  const std::array<int, 4> numbers = {1, 0, 2, 3};
  const std::array<int, 4> indices = {1, 0, 1, 2};  // kind 8 keeps the caller's 0
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].sequence, numbers[i]) << i;
    EXPECT_EQ(entries[i].second, indices[i]) << i;
    EXPECT_EQ(entries[i].value, 0x11 + i) << i;
  }

  const std::int32_t stations[] = {2, 3};
  NetUnitEntry units[4] = {};
  std::int16_t unit_count = 0;
  std::int16_t value = 0;
  ASSERT_EQ(QorGetNetworkInfo(&record_, kLineStation, 1, 1, 1, stations, 0, units, &unit_count, &value),
            0);
  ASSERT_EQ(unit_count, 4);
  EXPECT_EQ(value, 0x5A);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(units[i].number, numbers[i]) << i;
    EXPECT_EQ(units[i].index, indices[i]) << i;
    EXPECT_EQ(units[i].station, 0x11 + static_cast<int>(i)) << i;
  }
  EXPECT_EQ(sim_.model().route(), "LC0103050001" "0203");
  EXPECT_EQ(frames_received("34").size(), 2u);
}

// A table long enough for three parts: 60 units of five characters.
constexpr int kLongTableUnits = 60;

plcsim::NetworkTable long_table() {
  plcsim::NetworkTable table;
  table.header = 0x21;
  for (int i = 0; i < kLongTableUnits; ++i) {
    table.units.push_back({i % 16, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(0x40 + i)});
  }
  return table;
}

TEST_F(EndToEndTest, ExtendedLinkInformationComesOverSeveralParts) {
  sim_.model().set_network_table(kSimStation, long_table());
  std::vector<std::int32_t> list(2 + 3 + 3 * kLongTableUnits + 1, -1);
  list[0] = static_cast<std::int32_t>(list.size());
  list[1] = 5;
  ASSERT_EQ(qor_link_info_readex(&record_, kLineStation, 0, list.data()), 0);
  EXPECT_EQ(requests(), (std::vector<std::string>{"%EE#EX003400", "%EE&", "%EE&"}));
  EXPECT_EQ(list[1], 5 + 3 * kLongTableUnits);
  EXPECT_EQ(list[3], kLongTableUnits);
  EXPECT_EQ(list[4], 0x21);
  for (int i = 0; i < kLongTableUnits; ++i) {
    const std::size_t at = 5 + 3 * static_cast<std::size_t>(i);
    EXPECT_EQ(list[at], i % 16) << i;
    EXPECT_EQ(list[at + 1], 0x40 + i) << i;
    EXPECT_EQ(list[at + 2], i) << i;
  }
  EXPECT_EQ(list.back(), -1) << "nothing past the values";
}

TEST_F(EndToEndTest, ExtendedLinkInformationStopsWhenCancelledBetweenParts) {
  sim_.model().set_network_table(kSimStation, long_table());
  // The cancel word is set as soon as the first part has gone out: the
  // library reads it before it asks for the next part.
  std::atomic<bool> first_sent{false};
  sim_.frame_log().set_listener([&](const plcsim::LogEntry& entry) {
    if (entry.direction == plcsim::Direction::sent && !first_sent.exchange(true)) {
      record_.cancel = 1;
    }
  });
  std::vector<std::int32_t> list(2 + 3 + 3 * kLongTableUnits, 7);
  list[0] = static_cast<std::int32_t>(list.size());
  list[1] = 5;
  EXPECT_EQ(qor_link_info_readex(&record_, kLineStation, 0, list.data()), kMoreFrames);
  sim_.frame_log().set_listener(nullptr);
  record_.cancel = 0;
  // The unit's answer was ended with a command of its own and the values
  // cleared; the list keeps its capacity and fill index.
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "%EE#EX003400");
  EXPECT_EQ(sent[1].substr(0, 8), "%EE#RCCR");
  EXPECT_EQ(list[0], static_cast<std::int32_t>(list.size()));
  EXPECT_GT(list[1], 5);
  for (std::size_t i = 2; i < list.size(); ++i) EXPECT_EQ(list[i], 0) << i;
  // The line is free for the next command.
  PlcStatus status{};
  EXPECT_EQ(QorRTov(&record_, kLineStation, &status), 0);
}

}  // namespace
