// The automatic connection search through the manager program to the
// simulator running at another baud rate: the quick list finds it, and the
// settings go into the record and the manager's open data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/plccmd.h"
#include "plclink/blocks_api.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"

namespace {

using e2e_test::EndToEndTest;

constexpr std::uint16_t kSearchBaud = 8;
constexpr std::int16_t kBaud38400 = 5;

TEST_F(EndToEndTest, SearchFindsTheSimulatorsBaudRateInQuickListOrder) {
  sim_.set_baud(38400);
  record_.auto_entry = kSearchBaud;
  ASSERT_EQ(QorComAutoSet(&record_, 1, nullptr), 0);
  EXPECT_EQ(record_.line_word1, kBaud38400);
  plclink::OpenRecord in_manager{};
  QorGetOpenData(record_.manager_index, &in_manager.port_kind);
  EXPECT_EQ(in_manager.line_word1, kBaud38400);

  // The rates the frames came at, in order: 9600 (the present settings and
  // entry 0), 19200 (entry 1), then 38400, which was answered. While the
  // status reads of the tries before are owed, a try's status read follows
  // a frame that settles the station, at the same rate: the status read
  // answered at 38400 is the last frame.
  std::vector<std::string> rates;
  const auto frames = sim_.frame_log().entries(plcsim::Direction::received);
  for (const auto& entry : frames) {
    const std::size_t at = entry.note.find("line at ");
    rates.push_back(at == std::string::npos ? "answered" : entry.note.substr(at + 8, 5));
  }
  ASSERT_FALSE(rates.empty());
  EXPECT_EQ(rates.back(), "answered");
  EXPECT_NE(frames.back().text.find("#RT"), std::string::npos);
  EXPECT_EQ(rates.front(), "9600 ");
  bool saw_19200 = false;
  for (const auto& r : rates) saw_19200 = saw_19200 || r == "19200";
  EXPECT_TRUE(saw_19200);

  // The line now runs at the rate found.
  char reply[80] = {};
  EXPECT_EQ(QorRT(&record_, 1, reply), 0);
}

}  // namespace
