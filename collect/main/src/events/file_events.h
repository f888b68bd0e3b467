// CFile: a PLC contact or an event runs a file process. A process adds a
// CSV row of current PLC values to the first rotation file of a user file,
// or copies, renames or deletes one of its rotation files <name>.1, .2, .3,
// and can show and log a message; then the entry answers with its
// informing event and relay. W_FLTRIG.PLC holds the triggers, W_FSRKFL.PLC
// the processes, W_USRFFL.PLC the user files; W_FSRITR.PLC (the processes'
// device items) and W_USRREC.PLC (the rotation files' times and lines) are
// this program's own.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "events/event_readers.h"
#include "events/file_rows.h"
#include "settingsfiles/user_file_file.h"
#include "sheet/sheet_tables.h"
#include "sheetlink/records.h"

namespace tavro {

class CTavroApp;

inline constexpr int kRotationFiles = 3;
inline constexpr int kRotationSlots = settingsfiles::kUserFileCount * kRotationFiles;
inline constexpr std::size_t kRotationCountersSize = kRotationSlots * 2 * sizeof(std::int32_t);
inline constexpr int kLineCountMax = 30000;

class CFile {
 public:
  explicit CFile(CTavroApp& app);
  virtual ~CFile() = default;

  bool FILEbInitRead();
  bool ReloadFileEvents();
  bool LbMakeSFileTrigger();
  bool BuildProcessIndex();
  // Task 0 (the main connection) or 1 (the alarm task); 1 when a process ran.
  int CheckFileEvents(int task);
  // 1 when the process ran (failures on the way are reported), 0 when it
  // could not run and is to run again.
  int RunFileProcess(int task, int process, const std::string& message);
  // A copy or rename of rotation file `from` over `to`. Without the source
  // nothing is touched: the target stays as it is.
  enum class Rotation { done, source_missing, failed };
  Rotation RotateFile(const std::string& name, int from, int to, int user, bool rename);
  bool WriteFileLog(const std::string& text);
  void FreeFileTables();
  bool RequestsComplete() const;
  // True while a triggered file process could not run and is to run again.
  bool ProcessPending() const;
  // The sheet's requests of mode 1 whose display event is on become
  // pending; 1 when one did in this pass.
  int CheckSheetFileEvents(std::span<SheetFileDefinition> definitions,
                           const sheetlink::EventTable& events);
  static bool HasSheetFileRequests(std::span<const SheetFileDefinition> definitions);
  // The spreadsheet side answered: the requests it was given switch their
  // events off and wait again.
  void ClearSheetFileEvents(std::span<SheetFileDefinition> definitions);

  const std::vector<FileTriggerEntry>& entries() const { return entries_; }
  std::vector<std::int16_t> states;
  // Per user file and rotation file: 1 once a process changed it; the
  // file-request hand-over takes them.
  std::array<std::int16_t, kRotationSlots> rotation_flags{};
  std::int32_t line_count(int user, int file) const { return counts_[slot(user, file)]; }

 private:
  static std::size_t slot(int user, int file) {
    return static_cast<std::size_t>((user - 1) * kRotationFiles + (file - 1));
  }
  bool LoadRotationCounters();
  void RefreshLineCounts(int user, const std::string& name);
  std::vector<ItemValue> ReadItemValues(int task, const settingsfiles::ProcessRecord& process,
                                        const IndexBlock& block);
  bool WriteValueRow(int user, const settingsfiles::UserFileDefinition& definition,
                     const std::string& name, const std::string& row);
  void SetLimitEvent(const settingsfiles::UserFileDefinition& definition);
  void ReportProcessClamped();

  CTavroApp& app_;
  std::recursive_mutex lock_;
  std::vector<FileTriggerEntry> entries_;
  std::vector<std::int16_t> retry_;
  std::array<std::int32_t, kRotationSlots> times_{};
  std::array<std::int32_t, kRotationSlots> counts_{};
  bool message_window_ = false;
  bool relay_fired_ = false;
  bool clamp_reported_ = false;
};

}  // namespace tavro
