// tavro serving a spreadsheet: started with the demo sheet it collects the
// simulator's registers and publishes them to `sheetctl watch`; requests
// write in as few frames as the protocol allows; bad input is answered
// clearly and the program runs on; the close command ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <signal.h>

#include "platform/process.h"
#include "process_cpu.h"
#include "settingsfiles/station_selection_file.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

// Wait for the watch or a request to show an expected result, far longer than a normal collection
// round.
constexpr std::uint32_t kShowMs = 30000;

// Selects `stations` besides the demo's station 1 in W_PCUNIT.PLC.
void select_stations(const std::filesystem::path& work, std::initializer_list<std::size_t> stations) {
  // The whole file is read, patched in memory and written back in one piece.
  std::string selection = testsupport::read_file(work / "W_PCUNIT.PLC");
  const std::int32_t selected = 1;
  for (const std::size_t station : stations) {
    // Each selected flag is a 32-bit word at block 0's selected array, so station 2 lands 8 bytes
    // past the array's start and station 3 lands 12 bytes past it; station 1 is left as the demo
    // has it.
    std::memcpy(selection.data() + settingsfiles::station_block_offset(0) +
                    offsetof(settingsfiles::StationSelectionBlock, selected) + station * sizeof selected,
                &selected, sizeof selected);
  }
  testsupport::write_file(work / "W_PCUNIT.PLC", selection);
}

// The received frames after the first `from`, that begin with `start`.
std::vector<std::string> frames_since(const std::vector<std::string>& all, std::size_t from, std::string_view start) {
  // `from` is the size of received() taken before an action, so only frames sent after it are
  // kept, filtered by prefix such as "%01#WD".
  std::vector<std::string> out;
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all[i].starts_with(start)) out.push_back(all[i]);
  }
  return out;
}

// The first publication must hold each of the five demo cells exactly once, then a single changed
// register must be published alone.
TEST_F(TavroSheetTest, StartPublishesTheFiveCellsAndThenEachChange) {
  start_watch();
  const sheetlink::Outcome started = command(sheetlink::kCommandStart, "DEMO", "Sheet1");
  ASSERT_TRUE(started.answered()) << started.message;
  EXPECT_EQ(started.code, 0);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("display values: 5"); }, kShowMs)) << watched();
  for (const char* cell : {"cell 2,2 ", "cell 3,2 ", "cell 4,2 ", "cell 5,2 ", "cell 6,2 "}) {
    EXPECT_EQ(count_of(watched(), cell), 1) << cell << "\n" << watched();
  }
  EXPECT_TRUE(watch_shows("text \"Stopped\"")) << watched();

  // One register changes: one record, DT0 x 10 / 4.
  sim_->model().set_word(1, plcsim::Area::DT, 0, 40);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("display values: 1"); }, kShowMs)) << watched();
  EXPECT_TRUE(watch_shows("cell 2,2 station 1 type 1 format 0 word 40 value 100")) << watched();
  // Two publications in all: the first five cells and this single change, with nothing repeated in
  // between.
  EXPECT_EQ(count_of(watched(), "display values: "), 2) << watched();

  // A request writes DT1; the watch sees the message change.
  const auto result = request(sheet_request(2, 1, "DT", "1", 1), 1);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, 1);
  // Writing DT1 switches the demo's message cell from "Stopped" to "Running".
  EXPECT_TRUE(testsupport::eventually([&] { return watch_shows("text \"Running\""); }, kShowMs)) << watched();
}

TEST_F(TavroSheetTest, AfterItsManagerWasKilledTheNextStationCheckStartsAnotherOne) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  // The manager is found as a child process of tavro by its name, so killing it leaves tavro
  // itself running.
  const std::optional<int> manager = e2e::find_child_of(tavro_->pid(), "commmanager");
  ASSERT_TRUE(manager);
  ASSERT_EQ(::kill(*manager, SIGKILL), 0);
  // The station check opens the main task again with a new manager; a
  // request then reaches the PLC.
  ASSERT_TRUE(exchange([&] { return sheet_->station_check(kAnswerMs); }).answered());
  // Retried because the first requests may come before the new manager is ready; success means the
  // word 5 reached the simulator.
  ASSERT_TRUE(testsupport::eventually([&] {
    const auto result = request(sheet_request(2, 1, "DT", "1", 1), 5);
    return result && result->value == 5;
  }, kShowMs)) << message_log();
  EXPECT_EQ(sim_->model().word(1, plcsim::Area::DT, 1), 5);
  EXPECT_NE(message_log().find("App ReopenMainTask[-10006:The communication manager has ended.]"), std::string::npos)
      << message_log();
  const std::optional<int> another = e2e::find_child_of(tavro_->pid(), "commmanager");
  ASSERT_TRUE(another);
  // A different pid shows a new manager was started and the old one was not reused.
  EXPECT_NE(*another, *manager);
}

TEST_F(TavroSheetTest, WritesGoInAsFewFramesAsTheyCan) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  std::size_t from = received().size();
  // 70000 takes two words: 70000 = 65536 + 4464, so DT0 gets 4464 and DT1 gets 1, in one WDD frame
  // covering both.
  auto result = request(sheet_request(2, 1, "DT", "0", 2), 70000);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, 70000);
  std::vector<std::string> writes = frames_since(received(), from, "%01#WD");
  ASSERT_EQ(writes.size(), 1u) << ::testing::PrintToString(received());
  EXPECT_TRUE(writes[0].starts_with("%01#WDD0000000001")) << writes[0];
  EXPECT_EQ(sim_->model().word(1, plcsim::Area::DT, 0), 4464);
  EXPECT_EQ(sim_->model().word(1, plcsim::Area::DT, 1), 1);

  // R100 to R10F set in a batch: one word write.
  from = received().size();
  std::vector<sheetlink::BatchItem> items;
  // "%X" gives R100 to R10F, the sixteen bits of word R10, which must end as 0xFFFF after a single
  // write frame.
  for (int bit = 0; bit < 16; ++bit) {
    char number[8];
    std::snprintf(number, sizeof number, "10%X", bit);
    sheetlink::BatchItem item;
    item.request = sheet_request(1, 1, "R", number, 1, 1);
    items.push_back(item);
  }
  const sheetlink::Outcome batch = exchange([&] { return sheet_->batch(items, kAnswerMs); });
  ASSERT_TRUE(batch.answered()) << batch.message;
  writes = frames_since(received(), from, "%01#W");
  EXPECT_EQ(writes.size(), 1u) << ::testing::PrintToString(writes);
  EXPECT_EQ(sim_->model().word(1, plcsim::Area::R, 10), 0xFFFF);

  // A pulse contact: on, then off.
  from = received().size();
  // A pulse contact must cost exactly two contact frames, the first setting R20 on and the second
  // setting it off.
  result = request(sheet_request(1, 1, "R", "20", 0), 0);
  ASSERT_TRUE(result);
  writes = frames_since(received(), from, "%01#WCP");
  ASSERT_EQ(writes.size(), 2u) << ::testing::PrintToString(received());
  EXPECT_EQ(writes[0].substr(0, 14), "%01#WCP1R00201");
  EXPECT_EQ(writes[1].substr(0, 14), "%01#WCP1R00200");
}

TEST_F(TavroSheetTest, BadRequestsAreAnsweredMinusOneAndWriteNothing) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  struct Case {
    const char* name;
    sheetlink::SheetRequest request;
    double value;
  };
  // Each case must be answered -1 with no write frame sent, so bad input is refused before it
  // reaches the line.
  const Case cases[] = {
      {"unknown letters", sheet_request(2, 1, "QQ", "0", 1), 1},
      {"station 300", sheet_request(2, 300, "DT", "0", 1), 1},
      {"a width of 5", sheet_request(2, 1, "DT", "0", 5), 1},
      {"70000 in one word", sheet_request(2, 1, "DT", "0", 1), 70000},
      {"not a number", sheet_request(2, 1, "DT", "0", 1), std::numeric_limits<double>::quiet_NaN()},
  };
  // The case name appears in any failure report, since all cases share the same checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t from = received().size();
    const auto result = request(c.request, c.value);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, -1.0);
    EXPECT_TRUE(frames_since(received(), from, "%01#W").empty());
  }
  // 40 text words are 16.
  const std::size_t from = received().size();
  ASSERT_TRUE(request(sheet_request(3, 1, "DT", "100", 40), 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  const std::vector<std::string> writes = frames_since(received(), from, "%01#WDD");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].starts_with("%01#WDD0010000115")) << writes[0];
  // After all the bad requests, tavro must still be running.
  EXPECT_TRUE(tavro_->alive());
}

TEST_F(TavroSheetTest, ATruncatedSheetIsRefusedShownAndLoggedAndTavroRunsOn) {
  // The truncated copy is saved under another name, so the good demo sheet is still there for the
  // last start.
  std::string bytes = testsupport::read_file(layout_.work_folder / "DEMO_Sheet1.DAT");
  bytes.resize(bytes.size() - 5);
  testsupport::write_file(layout_.work_folder / "Broken.DAT", bytes);
  const sheetlink::Outcome outcome = command(sheetlink::kCommandStart, "", "Broken");
  ASSERT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, "The sheet definitions file cannot be read.");
  // The log entry must name the sheet read that failed; the number after it is left unchecked.
  EXPECT_NE(message_log().find("App LsExcelSheetRead[15:"), std::string::npos) << message_log();
  EXPECT_TRUE(tavro_->alive());
  EXPECT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0) << "and starts with a good sheet";
}

TEST_F(TavroSheetTest, CollectOffReportsTheStopOnce) {
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("display values: 5"); }, kShowMs)) << watched();
  // With collecting off, only the reread-collecting command gets the stop reported to the watch.
  ASSERT_TRUE(sheet_->collect(false).answered());
  ASSERT_EQ(command(sheetlink::kCommandRereadCollecting, "DEMO", "Sheet1").code, 0);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("collection stopped"); }, kShowMs)) << watched();
  // Something later that the watch shows: the stop stays reported once.
  ASSERT_TRUE(sheet_->collect(true).answered());
  sim_->model().set_word(1, plcsim::Area::DT, 0, 8);
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  // By the same x 10 / 4 rule, the word 8 shows as 20; reaching it proves the watch went on after
  // the stop while the stop line still appears just once.
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("word 8 value 20"); }, kShowMs)) << watched();
  EXPECT_EQ(count_of(watched(), "collection stopped"), 1) << watched();
}

TEST_F(TavroSheetTest, ANewWatchTakesWhatWaitedAfterTheLastOneWasKilled) {
  platform::Process& first = start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("display values: 5"); }, kShowMs)) << watched();
  first.kill();
  // Waiting for the killed watch to end keeps the next value from reaching it.
  first.wait(kTavroEndMs);

  // Announced to nobody: the link state waits, the advise is repeated.
  sim_->model().set_word(1, plcsim::Area::DT, 0, 12);
  // With no watch to take the change to 12, the link state must stay at display until a watch is
  // there.
  ASSERT_TRUE(testsupport::eventually([&] { return status().link_state == sheetlink::kLinkDisplay; }, kShowMs));
  start_watch();
  // The new watch must get the waiting value: 12 x 10 / 4 = 30.
  EXPECT_TRUE(testsupport::eventually([&] { return watch_shows("word 12 value 30"); }, kShowMs)) << watched();
}

TEST_F(TavroSheetTest, CloseEndsTavroWithStatusZero) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  const sheetlink::Outcome closed = command(sheetlink::kCommandClose);
  ASSERT_TRUE(closed.answered()) << closed.message;
  EXPECT_EQ(closed.code, 0);
  // The close command must end tavro with exit status 0, and status() must then report no main
  // program.
  EXPECT_EQ(tavro_->wait(kTavroEndMs), std::optional<int>(0));
  EXPECT_FALSE(status().main_program);
}

// Stations 1 to 3 selected, as a plant's line has them.
class ThreeStationsTest : public TavroSheetTest {
 protected:
  void prepare_work() override { select_stations(layout_.work_folder, {2, 3}); }
};

// Killed while it collects, and the next one killed at a stage of its
// start, each started again at once (the killed program's task may still
// be on the manager, or the manager may be ending): the next start
// collects again.
TEST_F(ThreeStationsTest, KilledAndStartedAgainAtOnceItCollectsAgain) {
  // Counts received frames containing "#RT", the marker this test uses for station probes.
  const auto probes = [&] {
    const std::vector<std::string> frames = received();
    return std::ranges::count_if(frames, [](const std::string& f) { return f.find("#RT") != std::string::npos; });
  };
  struct Stage {
    const char* name;
    std::function<bool(platform::Process&, std::ptrdiff_t probes_before)> reached;
  };
  // Two kill points: once registration is done, and once this start has sent more probes than were
  // counted before it.
  const Stage stages[] = {
      {"registered", [&](platform::Process& tavro, std::ptrdiff_t) { return wait_registered(tavro) != 0; }},
      {"probing its stations",
       [&](platform::Process&, std::ptrdiff_t before) {
         return testsupport::eventually([&] { return probes() > before; }, kTavroStartMs);
       }},
  };
  // The first pass kills the fixture's own tavro; each later pass kills the one the previous pass
  // restarted.
  platform::Process* tavro = tavro_;
  std::int16_t value = 200;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    tavro->kill();
    tavro->wait(kTavroEndMs);
    // Counted before the start, so the probing stage sees only this instance's probes.
    const std::ptrdiff_t before = probes();
    platform::Process& killed = start_tavro();
    ASSERT_TRUE(stage.reached(killed, before));
    killed.kill();
    killed.wait(kTavroEndMs);

    tavro = &start_tavro();
    ASSERT_NE(wait_registered(*tavro), 0u);
    // The value rises each pass (201, then 202), so the watched text is new to that pass; the
    // trailing space below keeps 201 from matching 2010.
    sim_->model().set_word(1, plcsim::Area::DT, 0, ++value);
    start_watch();
    ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
    EXPECT_TRUE(testsupport::eventually(
        [&] { return watch_shows("cell 2,2 station 1 type 1 format 0 word " + std::to_string(value) + " "); },
        kShowMs))
        << watched();
  }
}

TEST_F(TavroTest, AnAbsentStationIsNamedInTheErrorWindow) {
  // Stations 1 and 2 selected; station 2 is not on the line.
  select_stations(layout_.work_folder, {2});
  // Station 2 is selected but the simulator does not answer for it, so collection must report it
  // by number.
  sim_->model().set_station_present(2, false);
  platform::Process& tavro = start_tavro();
  ASSERT_NE(wait_registered(tavro), 0u);
  const auto output = testsupport::make_temp_dir("messages") / "messages.txt";
  EXPECT_TRUE(testsupport::eventually(
      [&] {
        // Each try starts a fresh `sheetctl messages` run and waits for it before reading its
        // output.
        platform::Process& messages = start_program("sheetctl", {"messages"}, output);
        messages.wait(kAnswerMs);
        return testsupport::read_file(output).find("Station 2 does not answer.") != std::string::npos;
      },
      kTavroStartMs))
      << testsupport::read_file(output);
}

}  // namespace
}  // namespace e2e_test
