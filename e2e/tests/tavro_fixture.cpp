/*
 * Implements the fixtures' set-up, tear-down and helpers, which run around each test so that
 * tavro, its managers and the simulator start and end within the one test. TavroTest::SetUp first
 * waits for every manager left from an earlier test to end and empties the shared event and
 * data-logger tables. It then makes a private install and a simulator on COM1, either in this
 * process or as a separate program, and writes a fresh work folder. TearDown ends every program
 * started through start_program and waits for the managers again. TavroSheetTest::SetUp builds on
 * this by starting tavro, opening the spreadsheet half and stopping the demo's interval timer.
 */
#include "tavro_fixture.h"

#include <cstdlib>
#include <cstring>

#include "commonlib/dlu_entry.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/shared_memory.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "private_install.h"
#include "sheetlink/sheetlink.h"
#include "simulator_on_com.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace e2e_test {

namespace fs = std::filesystem;

namespace {

// No manager of this process's namespace runs any more (one whose program
// was killed ends once it has found its tasks' program gone).
bool managers_ended() {
  // A null global block means the shared block is not there, so no manager can be running.
  const plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  if (global == nullptr) return true;
  // Zero entries are unused slots; a nonzero window whose endpoint no longer answers counts as
  // ended.
  for (const std::uint32_t window : global->manager_windows) {
    if (window != 0 && platform::endpoint_alive(window)) return false;
  }
  return true;
}

// What the programs of an earlier test left in the shared state of this
// process's namespace: the sheet's events and the data-logger list.
void clear_shared_state() {
  // Writing a value-initialized table clears every event the sheet side holds.
  const sheetlink::EventTable none{};
  SheetWriteEvents(&none);
  // The list is opened or created with its fixed size and zeroed; if neither succeeds it is left
  // as it is.
  if (auto list = platform::SharedMemory::open_or_create(commonlib::kDluListName, commonlib::kDluListSize)) {
    std::memset(list->data(), 0, commonlib::kDluListSize);
  }
}

}  // namespace

void TavroTest::SetUp() {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  // Each test starts in a world of its own: the managers an earlier one
  // started have ended (they would serve a port that is gone) and the
  // shared tables are empty.
  EXPECT_TRUE(testsupport::eventually(managers_ended, kTavroEndMs)) << "a manager of an earlier test still runs";
  clear_shared_state();
  layout_.program_folder = testsupport::make_temp_dir("install");
  e2e::install_privately(layout_.program_folder, communication_settings());
  // With program arguments the simulator runs as a process of its own and sim_ stays empty;
  // received() reads sim_'s frame log.
  if (const auto args = simulator_program()) {
    auto process = e2e::simulator_on_com(layout_.program_folder, *args);
    ASSERT_TRUE(process) << process.error().message;
    sim_process_ = std::make_unique<plcsim::SimulatorProcess>(std::move(*process));
  } else {
    sim_ = std::make_unique<plcsim::Simulator>(simulator_options());
    // Runs before start, so what the fixture puts into the simulator is there before its line
    // opens.
    prepare_simulator(*sim_);
    ASSERT_TRUE(sim_->start().ok());
    // The install's COM1 is pointed at the pseudo-terminal after start, using the path the running
    // simulator reports.
    e2e::point_com_port(1, sim_->pty_path());
  }
  layout_.work_folder = testsupport::make_temp_dir("work");
  // write_all returns an empty string on success, otherwise an error text that the assertion then
  // shows.
  ASSERT_EQ(mkwork::write_all(layout_), "");
}

plcsim::SimulatorOptions TavroTest::simulator_options() {
  plcsim::SimulatorOptions options;
  options.pty = true;
  return options;
}

void TavroTest::TearDown() {
  // The programs end in order, so that their tasks close and their managers
  // end; one that does not is killed.
  for (auto& p : programs_) {
    // Every program is asked to end before any is waited on, so their closes overlap instead of
    // each one waiting up to kTavroEndMs in turn.
    if (p.alive()) p.terminate();
  }
  for (auto& p : programs_) {
    // An empty result from wait means the time ran out; the program is then killed and reaped.
    if (p.alive() && !p.wait(kTavroEndMs)) {
      p.kill();
      p.wait(kTavroEndMs);
    }
  }
  EXPECT_TRUE(testsupport::eventually(managers_ended, kTavroEndMs)) << "a manager of this test still runs";
}

platform::Process& TavroTest::start_program(const std::string& name, const std::vector<std::string>& args,
                                            const fs::path& output) {
  platform::StartOptions options;
  options.output_file = output;
  auto process = platform::Process::start(testsupport::built_program(name), args, options);
  EXPECT_TRUE(process.ok());
  // Every started program is kept here so that TearDown ends it.
  programs_.push_back(std::move(*process));
  return programs_.back();
}

platform::Process& TavroTest::start_tavro(bool windowed) {
  std::vector<std::string> arguments;
  if (!windowed) arguments.push_back("--headless");
  return start_program("tavro", arguments);
}

sheetlink::LinkStatus TavroTest::status() {
  auto sheet = sheetlink::Spreadsheet::open();
  // If the spreadsheet half cannot open, a value-initialized status is returned, which the tests
  // read as no main program.
  return sheet ? sheet->status() : sheetlink::LinkStatus{};
}

std::uint32_t TavroTest::wait_registered(platform::Process& tavro) {
  std::uint32_t window = 0;
  testsupport::eventually(
      [&] {
        const auto s = status();
        if (s.main_program) window = s.main_window;
        // Stops early when tavro has ended, for example a second start that exits with 1; the
        // window then stays 0.
        return window != 0 || !tavro.alive();
      },
      kTavroStartMs);
  return window;
}

std::vector<std::string> TavroTest::received() {
  std::vector<std::string> texts;
  for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) texts.push_back(e.text);
  return texts;
}

bool TavroTest::received_command(std::string_view start) {
  for (const auto& text : received()) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

std::string TavroTest::message_log() {
  // The folder's case is the one it was made with first (the network-error
  // log's, or tavro's own), as tavro finds it.
  const fs::path file = platform::resolve_file_ci(
      platform::resolve_file_ci(layout_.work_folder, "log"), "Message.log");
  std::error_code ec;
  // A missing log gives "", which the tests treat as no messages.
  return fs::exists(file, ec) ? testsupport::read_file(file) : "";
}

// ------------------------------------------------------------------------

void TavroSheetTest::SetUp() {
  TavroTest::SetUp();
  // A failed ASSERT only returns from the base SetUp, so this check keeps the rest from running on
  // a half-made setup.
  if (HasFatalFailure()) return;
  prepare_work();
  if (HasFatalFailure()) return;
  tavro_ = &start_tavro();
  ASSERT_NE(wait_registered(*tavro_), 0u);
  sheet_ = sheetlink::Spreadsheet::open();
  ASSERT_TRUE(sheet_);
  // The demo's interval timer pulses R20 every 10 s; the tests count the
  // frames they cause themselves, so it is stopped.
  const sheetlink::Outcome stopped = exchange([&] { return sheet_->cyclic(1, 0, 0, kAnswerMs); });
  ASSERT_TRUE(stopped.answered()) << stopped.message << (tavro_->alive() ? "" : "; tavro has ended") << "\n"
                                  << message_log();
  watch_output_ = testsupport::make_temp_dir("watch") / "watch.txt";
}

platform::Process& TavroSheetTest::start_watch() {
  platform::Process& watch = start_program("sheetctl", {"watch"}, watch_output_);
  // Returns only after the watch has printed "watching", so nothing the test triggers afterwards
  // is missed.
  EXPECT_TRUE(testsupport::eventually([&] { return watch_shows("watching"); }, kTavroStartMs));
  return watch;
}

std::string TavroSheetTest::watched() {
  std::error_code ec;
  return fs::exists(watch_output_, ec) ? testsupport::read_file(watch_output_) : "";
}

bool TavroSheetTest::watch_shows(std::string_view text, int times) { return count_of(watched(), text) >= times; }

void TavroSheetTest::use_ethernet(bool unit_threads) {
  const std::string code = std::to_string(plclink::kPortCodeEthernet17);
  ASSERT_TRUE(platform::profile::write_values(layout_.program_folder / "KELM_QORCOMM.INI",
                                              {{"SOFTNAME", "TAVRO", code},
                                               {"IPUNIT_TAVRO", "ET_SETTING_TITLE", "Units"},
                                               {"IPUNIT_TAVRO", "THREAD", unit_threads ? "1" : "0"}})
                  .ok());
}

void TavroSheetTest::use_server_mode() {
  const fs::path ini = layout_.work_folder / "TAVRO.INI";
  std::string text = testsupport::read_file(ini);
  const std::string off = "SERVERMODE=0";
  // Only the first SERVERMODE=0 is replaced; the assertion fails if the fixture's TAVRO.INI does
  // not contain it.
  const std::size_t at = text.find(off);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, off.size(), "SERVERMODE=1");
  testsupport::write_file(ini, text);
}

bool TavroSheetTest::event_on(int number) {
  const auto state = sheet_->event(static_cast<std::int16_t>(number));
  // An event that could not be read counts as off.
  return state && *state;
}

sheetlink::Outcome TavroSheetTest::exchange(const std::function<sheetlink::Outcome()>& open) {
  sheetlink::Outcome outcome;
  testsupport::eventually(
      [&] {
        outcome = open();
        // Opens again while the answer is busy, until kAnswerMs runs out; the last outcome,
        // possibly still busy, is returned.
        return outcome.failure != sheetlink::Failure::busy;
      },
      kAnswerMs);
  return outcome;
}

sheetlink::Outcome TavroSheetTest::command(std::int16_t type, const std::string& book, const std::string& sheet) {
  return exchange([&] { return sheet_->command(type, book, sheet, kAnswerMs); });
}

std::optional<sheetlink::SheetValue> TavroSheetTest::request(const sheetlink::SheetRequest& r, double value,
                                                             const char* text) {
  sheetlink::SheetValue area{};
  area.value = value;
  // Copying at most size-1 bytes leaves the zeroed last byte from area{} in place, so the text
  // stays terminated when cut short.
  std::strncpy(area.text, text, sizeof area.text - 1);
  std::optional<sheetlink::SheetValue> result;
  const sheetlink::Outcome outcome =
      exchange([&] { return sheet_->request(r, area, sheetlink::SheetExtra{}, result, kAnswerMs); });
  EXPECT_TRUE(outcome.answered()) << outcome.message;
  return result;
}

sheetlink::SheetRequest sheet_request(std::int16_t kind, std::int16_t station, const char* device,
                                      const char* number, std::int16_t form, std::int16_t operation) {
  sheetlink::SheetRequest r{};
  r.kind = kind;
  r.station = station;
  // Same bound as for device: r{} zeroed the buffers, so both strings stay terminated.
  std::strncpy(r.device, device, sizeof r.device - 1);
  std::strncpy(r.number, number, sizeof r.number - 1);
  r.form = form;
  r.operation = operation;
  return r;
}

}  // namespace e2e_test
