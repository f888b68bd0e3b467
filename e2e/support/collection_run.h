// TAVRO's collection in this process, over the real plctools, the manager
// program and a simulator on COM1: a work folder from the fixture writer
// with a sheet of word cells of station 1, the program started (its worker
// held, so that only the caller collects) and operating. Each pass reads
// every cell and hands them to sheetlink, whose spreadsheet half takes them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/environment.h"
#include "app/tavro_app.h"
#include "platform/event_loop.h"
#include "plclink/records.h"
#include "sheetlink/spreadsheet.h"

namespace e2e {

// The registers a sheet of `cells` word cells reads: consecutive from DT0,
// or in runs of 8 with gaps of 8.
std::vector<int> cell_registers(int cells, bool consecutive);
// The runs of consecutive numbers in `registers`: (first, count).
std::vector<std::pair<int, int>> runs_of(const std::vector<int>& registers);

// The serial port of the program's tasks: COM `com` at the baud rate of
// RATE index `rate_index` (3: 9600, 7: 115200), 8 data bits, no parity,
// one stop bit.
struct SerialPort {
  int com = 1;
  int rate_index = 3;
};

class CollectionRun {
 public:
  // The install folder must hold the programs (install_privately) and the
  // port point at the simulator; `work` is made. Empty, with `why`, on
  // failure.
  static std::unique_ptr<CollectionRun> start(const std::filesystem::path& install, const std::filesystem::path& work,
                                              const std::vector<int>& registers, std::string& why,
                                              SerialPort port = {});
  ~CollectionRun();

  // One pass over every cell, all of them published; false when the pass
  // did not complete or its values did not arrive.
  bool pass();
  // The program's task, for reads of its own.
  plclink::OpenRecord& task() { return app_->MainTask; }

 private:
  CollectionRun() = default;

  platform::EventLoop loop_;
  tavro::HeadlessEnvironment env_;
  tavro::FrameView view_;
  tavro::CoreCalls core_;
  std::unique_ptr<tavro::CTavroApp> app_;
  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
  std::size_t cells_ = 0;
};

}  // namespace e2e
