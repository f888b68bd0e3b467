// tavro as a process on a work folder from the fixture writer, with the
// manager program and the simulator on a pseudo-terminal as COM1, and the
// spreadsheet side: sheetlink's spreadsheet half in this process and
// sheetctl as a process.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mkwork/work_folder.h"
#include "platform/process.h"
#include "plcsim/simulator.h"
#include "plcsim/simulator_process.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/texts.h"

namespace e2e_test {

inline constexpr std::uint32_t kTavroStartMs = 30000;
inline constexpr std::uint32_t kTavroEndMs = 30000;
inline constexpr std::uint32_t kAnswerMs = 20000;

// Overwrites one record of a settings file the fixture writer made, in place.
template <typename Record>
void patch(const std::filesystem::path& file, std::size_t offset, const Record& record) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(io) << file;
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(&record), sizeof record);
}

class TavroTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The simulator on a pseudo-terminal as COM1, and the private install's
  // communication settings; a fixture may change both.
  virtual plcsim::SimulatorOptions simulator_options();
  // The simulator program with these arguments (a process of its own,
  // which a test may stop whole) in place of the simulator in this
  // process; none: the simulator in this process.
  virtual std::optional<std::vector<std::string>> simulator_program() { return std::nullopt; }
  // What is set up in the simulator before its line opens.
  virtual void prepare_simulator(plcsim::Simulator&) {}
  virtual std::string communication_settings() { return {}; }

  // Headless unless `windowed`: then with its frame on the offscreen
  // platform the tests run on.
  platform::Process& start_tavro(bool windowed = false);
  // A program of the build with its standard output in `output` (a file).
  platform::Process& start_program(const std::string& name, const std::vector<std::string>& args,
                                   const std::filesystem::path& output = {});
  sheetlink::LinkStatus status();
  // The registered frame once the program is running, else 0.
  std::uint32_t wait_registered(platform::Process& tavro);
  std::vector<std::string> received();
  bool received_command(std::string_view start);
  std::string message_log();

  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<plcsim::SimulatorProcess> sim_process_;
  mkwork::Layout layout_;
  std::list<platform::Process> programs_;  // references stay valid
};

// A running tavro with `sheetctl watch` taking and answering what it
// announces (its output in a file), and the spreadsheet half for requests
// and commands.
class TavroSheetTest : public TavroTest {
 protected:
  void SetUp() override;
  // Changes the fixture's work folder before tavro starts.
  virtual void prepare_work() {}

  platform::Process& start_watch();
  // The watch's output so far.
  std::string watched();
  // True once the watch's output holds `text` (`times` times at least).
  bool watch_shows(std::string_view text, int times = 1);

  // tavro's main task on an Ethernet line (port kind 8; its alarm task
  // then listens on kind 9), with its own Ethernet section as the settings
  // dialog keeps it: a thread per connected unit or not. And TAVRO.INI's
  // server mode on.
  void use_ethernet(bool unit_threads = false);
  void use_server_mode();
  // Whether an event of the sheet is on.
  bool event_on(int number);

  // An exchange with tavro. The watch's answers are exchanges too, and one
  // open while the test opens its own refuses it at once: the test's is
  // opened again until the watch's was answered.
  sheetlink::Outcome exchange(const std::function<sheetlink::Outcome()>& open);
  sheetlink::Outcome command(std::int16_t type, const std::string& book = "", const std::string& sheet = "");
  // A single request; the result put, if any.
  std::optional<sheetlink::SheetValue> request(const sheetlink::SheetRequest& request, double value,
                                               const char* text = "");

  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
  platform::Process* tavro_ = nullptr;
  std::filesystem::path watch_output_;
};

using testsupport::count_of;

sheetlink::SheetRequest sheet_request(std::int16_t kind, std::int16_t station, const char* device,
                                      const char* number, std::int16_t form, std::int16_t operation = 0);

}  // namespace e2e_test
