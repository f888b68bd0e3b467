/*
 * Sets up and drives one collection run inside this process for the end-to-end tests and
 * benchmarks. start writes the work folder, the COM section of KELM_QORCOMM.INI and a BENCH.DAT
 * sheet of word cells. It then builds the app on the run's own loop, environment, view and core
 * calls, holds its worker, reads the sheet and marks the app operating, and only then opens the
 * spreadsheet side. pass runs one collection pass by hand and checks it against the cell count,
 * and the destructor undoes start in reverse.
 */
#include "collection_run.h"

#include <cstring>
#include <fstream>

#include "link/link_kick.h"
#include "mkwork/work_folder.h"
#include "platform/profile.h"
#include "settingsfiles/sheet_definitions_file.h"

namespace e2e {

namespace {

constexpr const char* kSheetName = "BENCH";
constexpr std::int16_t kStation = 1;
constexpr int kRunLength = 8;

// Bytes of the sheet file: a zeroed head whose first two bytes take the record count as int16,
// then one record per register, each a one-word DT read on station kStation whose cell1 is the
// register's index plus one and whose cell2 is 1.
std::string sheet_of(const std::vector<int>& registers) {
  using namespace settingsfiles;
  std::string bytes(sizeof(SheetDefinitionsHead), '\0');
  const auto count = static_cast<std::int16_t>(registers.size());
  std::memcpy(bytes.data(), &count, sizeof count);
  for (std::size_t i = 0; i < registers.size(); ++i) {
    SheetDefinitionRecord r{};
    r.type = sheet_record::kWord;
    r.station = kStation;
    std::memcpy(r.device, "DT", 2);
    r.number = static_cast<std::int16_t>(registers[i]);
    r.format = sheet_record::kFormatValue;
    r.word_count = 1;
    r.cell1 = static_cast<std::int16_t>(i + 1);
    r.cell2 = 1;
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

}  // namespace

std::vector<int> cell_registers(int cells, bool consecutive) {
  std::vector<int> registers;
  // Without consecutive, index i goes to (i / 8) * 16 + i % 8, so i = 9 gives 16 + 1 = 17 and the
  // cells read 0..7, 16..23, 32..39 and so on.
  for (int i = 0; i < cells; ++i) registers.push_back(consecutive ? i : (i / kRunLength) * 2 * kRunLength + i % kRunLength);
  return registers;
}

std::vector<std::pair<int, int>> runs_of(const std::vector<int>& registers) {
  std::vector<std::pair<int, int>> runs;
  for (int r : registers) {
    // A register that extends the last run by one grows it; a gap or a repeat opens a new run, so
    // {0,1,2,16} gives (0,3),(16,1).
    if (!runs.empty() && runs.back().first + runs.back().second == r) {
      ++runs.back().second;
    } else {
      runs.emplace_back(r, 1);
    }
  }
  return runs;
}

std::unique_ptr<CollectionRun> CollectionRun::start(const std::filesystem::path& install,
                                                    const std::filesystem::path& work,
                                                    const std::vector<int>& registers, std::string& why,
                                                    SerialPort port) {
  mkwork::Layout layout;
  layout.program_folder = install;
  layout.work_folder = work;
  layout.com_port = port.com;
  if (mkwork::Failure f = mkwork::write_all(layout); !f.empty()) {
    why = f;
    return nullptr;
  }
  const std::filesystem::path settings = install / "KELM_QORCOMM.INI";
  const std::string section = "COM" + std::to_string(port.com);
  for (const auto& [key, value] : {std::pair{"RATE", port.rate_index}, {"DATA", 8}, {"PARITY", 0}, {"STOP", 1}}) {
    if (!platform::profile::write_int(settings, section, key, value)) {
      why = "cannot write the port settings";
      return nullptr;
    }
  }
  std::ofstream(work / (std::string(kSheetName) + ".DAT"), std::ios::binary) << sheet_of(registers);

  // Built with new because make_unique cannot reach the private constructor.
  std::unique_ptr<CollectionRun> run(new CollectionRun);
  // The app keeps the run's loop_, env_, view_ and core_, which are declared before app_ and so
  // outlive it.
  run->app_ = std::make_unique<tavro::CTavroApp>(run->loop_, run->env_, run->view_, run->core_);
  if (!run->app_->InitInstance()) {
    why = "TAVRO did not start";
    return nullptr;
  }
  run->app_->HoldWorker();
  if (run->app_->LsExcelSheetRead(kSheetName) != 0) {
    why = "the sheet was not read";
    return nullptr;
  }
  run->app_->operating = 1;
  run->sheet_ = sheetlink::Spreadsheet::open(&why);
  if (!run->sheet_) return nullptr;
  run->cells_ = registers.size();
  return run;
}

// Also runs when start gives up after the app was made, so the worker held there is released
// before the close.
CollectionRun::~CollectionRun() {
  if (!app_) return;
  app_->ReleaseWorker();
  app_->OnClose();
  app_->ExitInstance();
}

bool CollectionRun::pass() {
  app_->collection.all_new = 1;
  app_->collection.pass_complete = 0;
  app_->CollectPass();
  const sheetlink::DisplayValues values = sheet_->take_display_values();
  // The spreadsheet side's answer.
  app_->channels[tavro::kDisplayChannel].clear();
  // The pass counts only when the flag cleared above was set again and one displayed record
  // arrived for each cell.
  return app_->collection.pass_complete.load() != 0 && values.records.size() == cells_;
}

}  // namespace e2e
