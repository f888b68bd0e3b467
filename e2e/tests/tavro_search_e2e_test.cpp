// TAVRO's search of the line settings when it starts, against the
// simulator program on COM1 (a process of its own) at 9600 baud: a station
// that answers just after the port's time-out, one stopped whole while the
// search goes on, and one stopped through the whole search. An answer that
// comes late at one setting can still be read at the next (a
// pseudo-terminal ignores the rate), so only an answer to a frame sent at a
// setting, placed on that frame, shows that the station answers there: the
// settings file keeps settings the station answers at, never the setting
// that happened to be tried when a late answer came. A search that finds
// nothing leaves the line at the settings it had, where a station switched
// on later is collected.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/records.h"
#include "sheetlink/records.h"
#include "sheetlink/spreadsheet.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "whole_stop.h"

namespace {

using e2e_test::kAnswerMs;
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

class SilentThroughTheSearch : public TavroStartupSearch {
 protected:
  std::optional<std::vector<std::string>> simulator_program() override {
    return std::vector<std::string>{"--count", "DT0"};
  }

  // An exchange with TAVRO, opened again while another one (the watch's
  // answer) is still open.
  sheetlink::Outcome start_operation(sheetlink::Spreadsheet& sheet) {
    sheetlink::Outcome outcome;
    testsupport::eventually(
        [&] {
          outcome = sheet.command(sheetlink::kCommandStart, "DEMO", "Sheet1", kAnswerMs);
          return outcome.failure != sheetlink::Failure::busy;
        },
        kAnswerMs);
    return outcome;
  }

  std::string watched() {
    std::error_code ec;
    return std::filesystem::exists(watch_output_, ec) ? testsupport::read_file(watch_output_) : "";
  }

  std::filesystem::path watch_output_;
};

// A PLC switched on after the PC: the simulator is stopped before TAVRO
// starts and goes on only once the start-up search has walked its whole
// table and found nothing. TAVRO serves the spreadsheet side while the
// station is silent, and once the station answers its values are shown:
// every frame then goes out at the rate the line had before the search,
// the one the station answers at.
TEST_F(SilentThroughTheSearch, TheStationIsCollectedOnceItAnswers) {
  const int pid = sim_process_->process().pid();
  ASSERT_TRUE(e2e::stop_whole(pid));
  tavro_ = &start_tavro();
  ASSERT_TRUE(connections_open()) << "TAVRO's connections did not open";
  ASSERT_TRUE(tavro_->alive());
  EXPECT_EQ(rate_in_force(), kRate9600);

  auto sheet = sheetlink::Spreadsheet::open();
  ASSERT_TRUE(sheet);
  const sheetlink::Outcome started = start_operation(*sheet);
  ASSERT_TRUE(started.answered()) << started.message;
  EXPECT_EQ(started.code, 0);
  // The watch's link is taken up by TAVRO's loop, whose turn takes the
  // time-outs of a silent line: the watch waits as long as the search may.
  watch_output_ = testsupport::make_temp_dir("watch") / "watch.txt";
  platform::Process& watch =
      start_program("sheetctl", {"--timeout", std::to_string(kSearchMs), "watch"}, watch_output_);
  ASSERT_TRUE(testsupport::eventually(
      [&] { return watched().find("watching") != std::string::npos || !watch.alive(); }, kSearchMs))
      << watched();
  ASSERT_TRUE(watch.alive()) << watched();

  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  const std::string value = "cell 2,2 station 1 type 1 format 0 word ";
  EXPECT_TRUE(testsupport::eventually(
      [&] { return watched().find(value) != std::string::npos || !tavro_->alive(); }, kSearchMs))
      << "no value of the station was shown\n" << watched();
  EXPECT_TRUE(tavro_->alive());

  const auto frames = sim_process_->frame_log();
  ASSERT_TRUE(frames) << frames.error().message;
  int answered = 0;
  for (const auto& entry : *frames) {
    if (entry.direction != plcsim::Direction::received) continue;
    EXPECT_EQ(entry.note.find("not answered"), std::string::npos) << entry.text << ": " << entry.note;
    if (entry.note.empty()) ++answered;
  }
  EXPECT_GT(answered, 0);
  EXPECT_EQ(rate_in_force(), kRate9600);
  EXPECT_EQ(kept("RATE", kRate9600), kRate9600);
}

}  // namespace
