// TAVRO's search of the line settings when it starts, against the
// simulator program on COM1 (a process of its own) at 9600 baud: a station
// that answers just after the port's time-out, and one stopped whole while
// the search goes on. An answer that comes late at one setting can still be
// read at the next (a pseudo-terminal ignores the rate), so only an answer
// to a frame sent at a setting, placed on that frame, shows that the
// station answers there: the settings file keeps settings the station
// answers at, never the setting that happened to be tried when a late
// answer came.
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/records.h"
#include "sheetlink/records.h"
#include "tavro_fixture.h"
#include "testsupport/wait.h"
#include "whole_stop.h"

namespace {

using e2e_test::kTavroStartMs;

constexpr int kRate9600 = 3;
// The whole search when the station answers at no setting in time: the
// present settings, the quick list and the longer table, each try waiting
// a second at most.
constexpr std::uint32_t kSearchMs = 120000;

class TavroStartupSearch : public e2e_test::TavroTest {
 protected:
  std::string communication_settings() override {
    // A second for a reply; the search tries the baud rates.
    return "[COM1]\r\nTIMEOUT=1\r\n[AUTOSET_TAVRO]\r\nAUTOENTRY=8\r\n";
  }

  // True once TAVRO's connections are open: the search is over, and the
  // message it showed meanwhile is closed.
  bool connections_open() {
    auto sheet = sheetlink::Spreadsheet::open();
    if (!sheet) return false;
    return testsupport::eventually(
        [&] {
          const auto message = sheet->message(sheetlink::kChannelMessage);
          return (message && message->code == sheetlink::kShowClose) || !tavro_->alive();
        },
        kSearchMs);
  }

  // What the settings file keeps for COM1's rate, data bits and parity.
  int kept(const char* key, int otherwise) {
    return platform::profile::get_int(layout_.program_folder / "KELM_QORCOMM.INI", "COM1", key,
                                      otherwise);
  }

  // The rate the manager of COM1 has in force (its open data); -1 before
  // it has any.
  int rate_in_force() {
    plclink::OpenRecord record{};
    if (QorGetOpenData(plclink::kManagerComFirst, &record.port_kind) != plclink::kOk ||
        record.port_kind != plclink::kPortSerial) {
      return -1;
    }
    return record.line_word1;
  }

  platform::Process* tavro_ = nullptr;
};

class LateStation : public TavroStartupSearch {
 protected:
  // The PLC answers 1.1 s after each frame, at the line's pace.
  std::optional<std::vector<std::string>> simulator_program() override {
    return std::vector<std::string>{"--count", "DT0", "--line-time", "--turnaround", "1100"};
  }
};

// No try is answered in time: the search finds nothing, and the settings
// stay as they were. The late answer of a try at 9600 baud, read after the
// port was opened again at the next rate, is not that try's answer.
TEST_F(LateStation, TheSettingsKeepTheRateTheStationAnswersAt) {
  tavro_ = &start_tavro();
  ASSERT_TRUE(connections_open()) << "TAVRO's connections did not open";
  EXPECT_TRUE(tavro_->alive());
  EXPECT_EQ(kept("RATE", kRate9600), kRate9600);
  EXPECT_EQ(kept("DATA", 8), 8);
  EXPECT_EQ(kept("PARITY", 1), 1);
}

class StoppedStation : public TavroStartupSearch {
 protected:
  std::optional<std::vector<std::string>> simulator_program() override {
    return std::vector<std::string>{"--count", "DT0"};
  }
};

// The simulator is stopped as TAVRO starts, and goes on once the search
// has moved to another rate: the frames it then reads were written at
// rates it is not at, or are read at one. The search goes on until a try
// at 9600 baud is answered, and that is the rate kept.
TEST_F(StoppedStation, TheSettingsKeepTheRateTheStationAnswersAt) {
  const int pid = sim_process_->process().pid();
  ASSERT_TRUE(e2e::stop_whole(pid));
  tavro_ = &start_tavro();
  const bool moved = testsupport::eventually(
      [&] {
        const int rate = rate_in_force();
        return (rate >= 0 && rate != kRate9600) || !tavro_->alive();
      },
      kTavroStartMs);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(moved) << "the search tried no other rate";
  ASSERT_TRUE(connections_open()) << "TAVRO's connections did not open";
  EXPECT_TRUE(tavro_->alive());
  EXPECT_EQ(kept("RATE", kRate9600), kRate9600);
  EXPECT_EQ(rate_in_force(), kRate9600) << "the manager's line runs at the rate kept";
}

}  // namespace
