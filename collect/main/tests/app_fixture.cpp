/*
 * Sets up and tears down the main program for each test: a temporary install folder named through
 * PLCSUITE_INSTALL_DIR, a work folder written from the shipped data, and plctools pointed at the
 * in-memory model behind a call recorder. make_app builds the program on the fixture's loop,
 * environment, view and core. TearDown closes and exits it before plctools is unset.
 */
#include "app_fixture.h"

#include <cstdlib>
#include <cstring>

#include "log/message_log.h"
#include "platform/folders.h"
#include "plctools/tools.h"
#include "settingsfiles/station_selection_file.h"
#include "testsupport/environment.h"

namespace tavro_test {

void AppTest::SetUp() {
  install_ = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", install_.c_str(), 1);
  layout_.program_folder = mkwork::shipped_data_folder();
  layout_.work_folder = testsupport::make_temp_dir("work");
  ASSERT_EQ(mkwork::write_all(layout_), "");
  memory_ = std::make_unique<plctools::MemoryTools>(model_);
  // The recorder wraps memory_, so memory_ is made first and kept alive as long as it.
  recorder_ = std::make_unique<plctools::CallRecorder>(*memory_);
  plctools::set_tools(recorder_.get());
}

void AppTest::TearDown() {
  if (app_) {
    app_->OnClose();
    app_->ExitInstance();
    app_.reset();
  }
  // Runs after the program is gone, so its closing calls still go through the recorder.
  plctools::set_tools(nullptr);
}

tavro::CTavroApp& AppTest::make_app() {
  app_ = std::make_unique<tavro::CTavroApp>(loop_, env_, view_, core_);
  return *app_;
}

void AppTest::start_with_ether_file(const std::string& ether_file) {
  testsupport::write_file(work("W_Ether.plc"), ether_file);
  tavro::CTavroApp& app = make_app();
  ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
  ASSERT_EQ(app.LsExcelSheetRead("DEMO_Sheet1"), 0);
  app.HoldWorker();
}

void AppTest::write_work_ini(const std::string& text) { testsupport::write_file(work("TAVRO.INI"), text); }

void AppTest::select_stations(const std::vector<int>& stations) {
  using namespace settingsfiles;
  std::string bytes(kStationSelectionSize, '\0');
  // The selection file opens with the version text 2.8; everything else except block 0 stays zero.
  std::memcpy(bytes.data(), "2.8", 3);
  StationSelectionBlock block{};
  // Station numbers index the selected array directly, so {0, 1, 2} sets entries 0 to 2.
  for (int s : stations) block.selected[s] = 1;
  std::memcpy(bytes.data() + station_block_offset(0), &block, sizeof block);
  testsupport::write_file(work("W_PCUNIT.PLC"), bytes);
}

std::string AppTest::message_log() const {
  const auto path = tavro::message_log_path(layout_.work_folder);
  std::error_code ec;
  // A missing log, or a failed existence check, reads as an empty string, which is what tests
  // expect when nothing was logged.
  return std::filesystem::exists(path, ec) ? testsupport::read_file(path) : std::string{};
}

}  // namespace tavro_test
