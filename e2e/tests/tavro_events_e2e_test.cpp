// tavro's events with the real manager and the simulator: a file event
// writes a CSV row of the simulator's registers, an application start runs
// a program with its arguments, an interval timer started by the
// spreadsheet side pulses a contact, an edge of a relay sets an event, and
// a changed rotation file goes to the spreadsheet side as a file request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/sheet_definitions_file.h"
#include "tavro_fixture.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;
using namespace settingsfiles;

constexpr std::uint32_t kEventMs = 30000;
constexpr std::int16_t kV10 = 16;
constexpr std::int16_t kV20 = 32;  // set by the event start-up entry
constexpr std::int16_t kV30 = 48;  // starts the application

template <typename Record>
Record zeroed() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

class TavroEventsTest : public TavroSheetTest {
 protected:
  void prepare_work() override {
    const fs::path work = layout_.work_folder;
    // Interval timer 2, stopped: a pulse of R30 on station 1.
    auto timer = zeroed<IntervalRecord>();
    timer.station = 1;
    timer.kind = 1;
    timer.number = 0x30;
    patch(work / names::kIntervalTimers, sizeof(PlcFileHeader) + sizeof timer, timer);
    // Event start-up 1: M0 (R100 of station 1, relay row 1) going on sets V20.
    auto trigger = zeroed<TriggerRecord>();
    trigger.enabled = 1;
    trigger.device_code = 18;
    trigger.event_kind = 22;
    trigger.event_number = kV20;
    patch(work / names::kEventTriggers, sizeof(PlcFileHeader), trigger);
    // Application start 1: V30 starts the marker program of the private install.
    marker_ = testsupport::make_temp_dir("marker") / "arguments.txt";
    const fs::path program = layout_.program_folder / "e2e_arguments_marker";
    fs::create_symlink(testsupport::built_program("e2e_arguments_marker"), program);
    auto start = zeroed<WinExecRecord>();
    start.execute = 1;
    start.trigger_kind = 22;
    start.trigger_number = kV30;
    start.event_number = -1;
    std::snprintf(start.program, sizeof start.program, "%s", program.c_str());
    std::snprintf(start.arguments, sizeof start.arguments, "%s \"two words\" $HOME;x",
                  marker_.c_str());
    patch(work / names::kAppStarts, sizeof(PlcFileHeader), start);
  }

  // A program of the build run to its end, its output.
  std::string run(const std::string& program, const std::vector<std::string>& args) {
    const fs::path output = testsupport::make_temp_dir("output") / "out.txt";
    platform::StartOptions options;
    options.output_file = output;
    auto process = platform::Process::start(program, args, options);
    EXPECT_TRUE(process.ok());
    if (!process.ok()) return {};
    EXPECT_EQ(process->wait(kEventMs), 0) << program;
    return testsupport::read_file(output);
  }
  std::string sheetctl(const std::vector<std::string>& args) {
    return run(testsupport::built_program("sheetctl"), args);
  }

  fs::path marker_;
};

TEST_F(TavroEventsTest, EventV10AddsARowOfTheSimulatorsRegistersToDemo1) {
  sim_->model().set_word(1, plcsim::Area::DT, 0, 321);
  sim_->model().set_word(1, plcsim::Area::DT, 1, 654);
  sheetctl({"event", "V10", "1"});
  const fs::path demo = layout_.work_folder / "DEMO.1";
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(demo) && fs::file_size(demo) > 0; },
                                      kEventMs));
  const std::string fields =
      run("/usr/bin/python3",
          {"-c",
           "import csv,sys\n"
           "for row in csv.reader(open(sys.argv[1], newline='')): print('|'.join(row))",
           demo.string()});
  ASSERT_EQ(std::count(fields.begin(), fields.end(), '\n'), 1) << fields;
  const std::vector<std::string> parts = [&] {
    std::vector<std::string> out;
    std::string rest = fields.substr(0, fields.find('\n'));
    for (std::size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1))
      out.push_back(rest.substr(0, at));
    out.push_back(rest);
    return out;
  }();
  ASSERT_EQ(parts.size(), 4u) << fields;
  EXPECT_EQ(parts[0].size(), 10u) << "a date: " << parts[0];
  EXPECT_EQ(parts[1].size(), 8u) << "a time: " << parts[1];
  EXPECT_EQ(parts[2], "321");
  EXPECT_EQ(parts[3], "654");
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV10) == false; }, kEventMs))
      << "V10 is consumed";
}

TEST_F(TavroEventsTest, AnEventStartsTheProgramWithItsArgumentsAsWritten) {
  ASSERT_TRUE(sheet_->set_event(kV30, true));
  ASSERT_TRUE(testsupport::eventually(
      [&] { return fs::exists(marker_) && fs::file_size(marker_) > 0; }, kEventMs));
  EXPECT_EQ(testsupport::read_file(marker_), "two words\n$HOME;x\n")
      << "a quoted argument with a blank arrives as one, nothing is expanded";
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV30) == false; }, kEventMs))
      << "consumed";
}

TEST_F(TavroEventsTest, ACyclicCommandStartsAnIntervalTimerThatPulsesItsContact) {
  sheetctl({"cyclic", "2", "1", "2"});
  auto pulses = [&] {
    std::vector<std::string> out;
    for (const std::string& frame : received()) {
      if (frame.starts_with("%01#WCP1R0030")) out.push_back(frame.substr(0, 14));
    }
    return out;
  };
  ASSERT_TRUE(testsupport::eventually([&] { return pulses().size() >= 2; }, kEventMs))
      << ::testing::PrintToString(received());
  const std::vector<std::string> seen = pulses();
  EXPECT_EQ(seen[0], "%01#WCP1R00301") << "on";
  EXPECT_EQ(seen[1], "%01#WCP1R00300") << "then off";
}

TEST_F(TavroEventsTest, AnEdgeOfALinkedRelaySetsItsEvent) {
  // The check only compares what it saw: the relay goes on after the
  // link area has been read at least twice.
  auto link_reads = [&] {
    int n = 0;
    for (const std::string& frame : received()) n += frame.starts_with("%01#RCCR0010") ? 1 : 0;
    return n;
  };
  const int before = link_reads();
  ASSERT_TRUE(testsupport::eventually([&] { return link_reads() >= before + 2; }, kEventMs))
      << ::testing::PrintToString(received());
  EXPECT_EQ(sheet_->event(kV20), false);
  sim_->model().set_word(1, plcsim::Area::R, 10, 0x0001);
  EXPECT_TRUE(testsupport::eventually([&] { return sheet_->event(kV20) == true; }, kEventMs));
}

TEST_F(TavroEventsTest, AChangedRotationFileGoesToTheSpreadsheetSideAsAFileRequest) {
  // A sheet with one file request: user file 1 (DEMO), rotation file .1.
  SheetDefinitionRecord request{};
  request.type = sheet_record::kFileRequest;
  request.station = 1;
  std::memcpy(request.device, "01", 2);
  request.cell1 = 4;
  request.cell2 = 2;
  std::string bytes(sizeof(SheetDefinitionsHead), '\0');
  const std::int16_t count = 1;
  std::memcpy(bytes.data(), &count, sizeof count);
  bytes.append(reinterpret_cast<const char*>(&request), sizeof request);
  testsupport::write_file(layout_.work_folder / "FILES_Sheet1.DAT", bytes);
  start_watch();
  ASSERT_EQ(command(sheetlink::kCommandStart, "FILES", "Sheet1").code, 0);
  ASSERT_TRUE(sheet_->set_event(kV10, true));
  // The start hands the sheet's file definitions over once; the row
  // written to DEMO.1 hands its request over again.
  ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("file \"DEMO.1\"", 2); }, kEventMs))
      << watched();
  EXPECT_TRUE(watch_shows("file requests: ", 2)) << watched();
}

}  // namespace
}  // namespace e2e_test
