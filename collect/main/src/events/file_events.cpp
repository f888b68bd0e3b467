/*
 * Runs the file processes that file triggers ask for: writing a row of PLC values to a user file,
 * or rotating and deleting its numbered copies. ReloadFileEvents must run first; it loads the
 * trigger entries, rebuilds the process index when the processes file has changed, and loads the
 * per-file line counters. CheckFileEvents then looks at each trigger on every check, calls
 * RunFileProcess for a relay or event that is on, and records the outcome in states and retry_
 * before the informing steps. RunFileProcess reads one process record, its user-file definition
 * and its index block, then either reads values station by station through ReadItemValues or moves
 * files through RotateFile. times_ and counts_ track each numbered file's write time and row count
 * across these calls.
 */
#include "events/file_events.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "commonlib/device_address.h"
#include "commonlib/device_info.h"
#include "commonlib/messages.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "filelock/file_lock.h"
#include "formularun/formularun.h"
#include "messagerun/messagerun.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "plctools/plctools.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace fs = std::filesystem;
using namespace settingsfiles;
using namespace informing;

namespace {

// Items of this device kind are indexed with station 0 and, on the board ports, take their values
// from app_.link_table rather than from a PLC read.
constexpr std::int16_t kLinkRegisterKind = 17;
constexpr const char* kFileLog = "W_FILE.LOG";
constexpr const char* kProcessIndex = "W_FSRITR.PLC";
constexpr const char* kRotationCounters = "W_USRREC.PLC";
// A limit-event text equal to this, empty or "-1" means the user file sets no event when it fills
// up.
constexpr const char* kNoEventText = "Non";

// The last-write time of a file, 0 when there is none.
std::int32_t write_time(const std::string& path) {
  // Returns 0 also for a folder or other non-regular file, and callers treat 0 as no file; the
  // time is in whole seconds, cast to 32 bits.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int32_t>(st.st_mtime);
}

// Sets both the access and the modification time to the same second, which is how the index is
// stamped with the processes file's time.
bool set_write_time(const std::string& path, std::int32_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// `size` bytes at `offset` of a file; nullopt when it cannot be read that far.
std::optional<std::string> read_range(const std::string& path, std::size_t offset,
                                      std::size_t size) {
  // A seek beyond the end makes the read fail, so a record past the file's end gives nullopt
  // rather than zero bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_range_locked(const std::string& path, const char* lock,
                                             std::size_t offset, std::size_t size) {
  // The named lock is held only while the bytes are read and is released on return.
  filelock::FileLock guard(lock, filelock::Side::read);
  if (!guard) return std::nullopt;
  return read_range(path, offset, size);
}

bool replace_file(const std::string& path, std::string_view bytes) {
  return platform::atomic_file::replace(path, bytes).ok();
}

// The numbered copies are the name with a suffix: "data.csv" and 2 give "data.csv.2".
std::string rotation_name(const std::string& name, int k) {
  return name + "." + std::to_string(k);
}

}  // namespace

// states and retry_ have one slot per possible file trigger; slot i belongs to entries_[i], the
// i-th enabled trigger, not to file record i.
CFile::CFile(CTavroApp& app)
    : states(kFileTriggerCount, 0), app_(app), retry_(kFileTriggerCount, 0) {}

bool CFile::FILEbInitRead() {
  if (ReloadFileEvents()) return true;
  return false;
}

bool CFile::ReloadFileEvents() {
  std::lock_guard guard(lock_);
  // Counters are cleared before LoadRotationCounters fills them, so a missing counter file starts
  // every file from zero; the && chain stops at the first failing step and leaves the later tables
  // unbuilt.
  std::ranges::fill(retry_, std::int16_t{0});
  times_.fill(0);
  counts_.fill(0);
  const bool ok = LbMakeSFileTrigger() && BuildProcessIndex() && LoadRotationCounters();
  if (!ok) {
    const std::string text = app_.Message(msg::kFileEventsFailed);
    app_.WriteMessageLog(place_text("CFile ReloadFileEvents", msg::kFileEventsFailed, text),
                         logcode::kEventRead);
    ShowReadError(app_, text, app_.Message(msg::kFileEventsCaption));
  }
  return ok;
}

bool CFile::LbMakeSFileTrigger() {
  // Cleared first, so a failed lock leaves an empty table rather than the previous one.
  entries_.clear();
  std::optional<std::string> file;
  {
    filelock::FileLock guard(filelock::kFileTriggersLock, filelock::Side::read);
    if (!guard) return false;
    file = read_whole_file(WorkFile(app_, names::kFileTriggers));
  }
  // The station of each entry is kept only on a modem port, as parse_file_triggers shows.
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  auto read = parse_file_triggers(file, modem);
  // Entries are kept even when the file was short or of another version, but only a complete read
  // returns true.
  entries_ = std::move(read.entries);
  if (read.code == kEventsVersion) {
    const std::string caption = app_.Message(msg::kFileTriggersCaption);
    ShowVersionBox(app_, read.file_version, caption);
    app_.WriteMessageLog(place_text("CFile LbMakeSFileTrigger", msg::kFileTriggersCaption, caption),
                         logcode::kFileTriggerVersion);
  }
  return read.code == kEventsRead;
}

void CFile::ReportProcessClamped() {
  // Only the first clamped process is shown and logged; later calls return at once while
  // clamp_reported_ stays set.
  if (clamp_reported_) return;
  clamp_reported_ = true;
  const std::string text = app_.Message(msg::kProcessClamped);
  SheetShowError(sheetlink::kShowTextOnly, text.c_str());
  app_.WriteMessageLog(place_text("CFile BuildProcessIndex", msg::kProcessClamped, text),
                       logcode::kEventRead);
}

bool CFile::BuildProcessIndex() {
  const std::string processes = WorkFile(app_, names::kFileProcesses);
  const std::string index = WorkFile(app_, kProcessIndex);
  const std::int32_t process_time = write_time(processes);
  // The index is rebuilt only when the processes file exists and its write time differs from the
  // index's; a missing processes file always tries to rebuild and then fails on opening.
  if (process_time != 0 && write_time(index) == process_time) return true;

  filelock::FileLock guard(filelock::kFileProcessesLock, filelock::Side::read);
  if (!guard) return false;
  std::ifstream in(processes, std::ios::binary);
  if (!in) return false;
  char head[sizeof(PlcFileHeader)] = {};
  if (!in.read(head, sizeof head)) return false;
  if (!version_matches(std::span<const char>(head, sizeof head))) {
    const std::string caption = app_.Message(msg::kFileEventsCaption);
    ShowVersionBox(app_, head_text(std::span<const char>(head, sizeof head)), caption);
    app_.WriteMessageLog(place_text("CFile LbMakeSFileTrigger", msg::kFileEventsCaption, caption),
                         logcode::kFileProcessVersion);
    return false;
  }
  // The index holds one IndexBlock per process at n * sizeof(IndexBlock), the offset
  // RunFileProcess reads later; the buffer starts zeroed.
  std::string blocks(kIndexFileSize, '\0');
  std::string record(sizeof(ProcessRecord), '\0');
  for (int n = 0; n < kFileProcessCount; ++n) {
    // A processes file shorter than kFileProcessCount records fails the build and leaves the old
    // index untouched.
    if (!in.read(record.data(), static_cast<std::streamsize>(record.size()))) return false;
    const auto view = parse_process(record);
    if (view->clamped) ReportProcessClamped();
    IndexBlock block{};
    for (int i = 0; i < view->record.item_count; ++i) {
      const ProcessItem& item = view->record.items[i];
      // Only device items enter the index; a device name unknown to commonlib or missing from
      // DeviceNameTable (compared without case) is skipped.
      if (item.kind != process_item::kDevice) continue;
      char name[COMMONLIB_DEVICE_NAME_SIZE] = {};
      if (commonlib_T_GetDeviceName(item.device_name_number, name, "FileProcess", 0) <= 0) continue;
      const auto device = std::ranges::find_if(app_.DeviceNameTable, [&](const DeviceName& d) {
        return platform::iequals(d.name, name);
      });
      if (device == app_.DeviceNameTable.end()) continue;
      const std::string digits(item.device_number,
                               strnlen(item.device_number, sizeof item.device_number));
      // The number must be 1 to 5 decimal digits and not above the device's max: "00123" gives
      // 123, while "123456" or "12a" leave the item out.
      if (digits.empty() || digits.size() > 5 ||
          !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      const int number = std::stoi(digits);
      if (number > device->max) continue;
      IndexItem& out = block.items[block.count++];
      out.position = static_cast<std::int16_t>(i);
      // kLinkRegisterKind items are indexed with station 0 whatever station the item names.
      out.station = device->code == kLinkRegisterKind ? std::int16_t{0} : item.station;
      out.kind = device->code;
      out.number = static_cast<std::int16_t>(number);
      // A word count outside 1..kItemWordsMax is clamped, so a count of 0 reads one word.
      out.word_count =
          static_cast<std::int16_t>(std::clamp<int>(item.word_count, 1, kItemWordsMax));
      out.data_type = item.data_type;
      out.conversion = item.conversion;
    }
    std::memcpy(blocks.data() + static_cast<std::size_t>(n) * sizeof(IndexBlock), &block,
                sizeof block);
  }
  // The file is replaced first and stamped after; if the stamp fails, the times differ and the
  // next reload rebuilds it.
  if (!replace_file(index, blocks)) return false;
  // The index is current while its time is the processes' time.
  return set_write_time(index, process_time);
}

bool CFile::LoadRotationCounters() {
  const std::string path = WorkFile(app_, kRotationCounters);
  const auto file = read_whole_file(path);
  // A missing counter file is created as zeros and the zeroed counters stand; a file shorter than
  // kRotationCountersSize fails the reload.
  if (!file) {
    return replace_file(path, std::string(kRotationCountersSize, '\0'));
  }
  if (file->size() < kRotationCountersSize) return false;
  // The file holds times_ and then counts_ back to back, in their in-memory layout.
  std::memcpy(times_.data(), file->data(), sizeof times_);
  std::memcpy(counts_.data(), file->data() + sizeof times_, sizeof counts_);
  return true;
}

void CFile::FreeFileTables() {
  std::lock_guard guard(lock_);
  entries_.clear();
}

bool CFile::ProcessPending() const {
  // True while some relay trigger's last run failed and waits for another try.
  return std::ranges::any_of(retry_, [](std::int16_t r) { return r != 0; });
}

bool CFile::RequestsComplete() const {
  // True when every slot is kIdle, so no entry has a request under way.
  return std::ranges::none_of(states, [](std::int16_t s) { return s != kIdle; });
}

// ------------------------------------------------------------------ check

int CFile::CheckFileEvents(int task) {
  std::lock_guard guard(lock_);
  // Returns 1 when any process ran in this check; message_window_ starts cleared so that only
  // windows opened in this check are closed below.
  message_window_ = false;
  // The event table is read once, so every event trigger in this check sees the same snapshot.
  const sheetlink::EventTable events = ReadEventTable();
  const int ready = app_.IsMainLinkReady();
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  int result = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const FileTriggerEntry& entry = entries_[i];
    if (entry.trigger_kind == kTriggerRelay) {
      // Relay triggers are handled only by task 0, only for entries whose station equals
      // own_station - 1, and only while the main link reports ready as 1.
      if (task != 0 || entry.station != app_.work.own_station - 1 || ready != 1) continue;
      // A relay that is on starts the process once: the slot must be kIdle, and it becomes kDone
      // on success, so a relay that stays on does not run it again.
      if (!RelayOn(words, entry.word, entry.mask) || states[i] != kIdle) continue;
      // A trigger whose informing relay goes to a silent station is not run at all.
      if (entry.relay_flag == 1 && entry.relay_station >= 0 &&
          entry.relay_station < plctools::kStations &&
          app_.work.station_state[entry.relay_station] == plctools::kStationSilent) {
        continue;
      }
      // Relay processes always run as task 0; a failure sets retry_ and leaves the slot kIdle, so
      // the process runs again at the next check while the relay is still on.
      if (RunFileProcess(0, entry.record, entry.message) == 1) {
        states[i] = kDone;
        retry_[i] = 0;
        relay_fired_ = true;
        result = 1;
      } else {
        retry_[i] = 1;
      }
    } else if (EventOn(events, entry.word)) {
      // Event triggers run in any task; on success the event is switched off through the sheet
      // after ThreadModeEventPause, so it does not start the process again.
      if (RunFileProcess(task, entry.record, entry.message) == 1) {
        result = 1;
        ThreadModeEventPause(app_);
        SheetSetEvent(entry.word, 0);
        states[i] = kDone;
        retry_[i] = 0;
      } else {
        // The event stays on, so the process runs again at the next check.
        states[i] = kIdle;
      }
    }
  }
  // RunFileProcess sets message_window_ when a process shows its message; the window is closed
  // once, after all entries were checked.
  if (message_window_) {
    message_window_ = false;
    SheetShowMessage(sheetlink::kShowClose, nullptr);
  }
  plclink::OpenRecord& open = task == 0 ? app_.MainTask : app_.AlarmTask;
  const auto pointers = EntryPointers(entries_);
  // Only the first entries_.size() slots of states are handed on, matching the pointers from
  // EntryPointers.
  const std::span<std::int16_t> entry_states(states.data(), entries_.size());
  InformingRules rules;
  rules.event_relay_any_state = true;
  rules.thread_mode_pause = true;
  // InformStep sees the kDone slots set above before ResetStep runs with relay_fired_.
  InformStep(app_, pointers, entry_states, events, open, rules);
  ResetStep(app_, pointers, entry_states, open, relay_fired_);
  return result;
}

// ------------------------------------------------- the sheet's requests

int CFile::CheckSheetFileEvents(std::span<SheetFileDefinition> definitions,
                                const sheetlink::EventTable& events) {
  int result = 0;
  for (SheetFileDefinition& definition : definitions) {
    // Only mode-1 definitions with nothing pending are marked, so an event that stays on does not
    // queue a second request; the result is 1 when any definition was newly marked.
    if (definition.mode != 1 || definition.pending != sheet_file_pending::kNone) continue;
    if (!EventOn(events, definition.second_value)) continue;
    definition.pending = sheet_file_pending::kWaiting;
    result = 1;
  }
  return result;
}

bool CFile::HasSheetFileRequests(std::span<const SheetFileDefinition> definitions) {
  return std::ranges::any_of(definitions, [](const SheetFileDefinition& definition) {
    return definition.mode == 1 && definition.pending != sheet_file_pending::kNone;
  });
}

void CFile::ClearSheetFileEvents(std::span<SheetFileDefinition> definitions) {
  // Only what the spreadsheet side was given is answered; a request that
  // became pending meanwhile goes with the next hand-over.
  for (SheetFileDefinition& definition : definitions) {
    if (definition.mode != 1 || definition.pending != sheet_file_pending::kHandedOver) continue;
    ThreadModeEventPause(app_);
    // The event is switched off and the definition returns to kNone, ready to be marked again by
    // CheckSheetFileEvents.
    SheetSetEvent(definition.second_value, 0);
    definition.pending = sheet_file_pending::kNone;
  }
}

// --------------------------------------------------------------- process

int CFile::RunFileProcess(int task, int process, const std::string& message) {
  // Returns 1 when the process ran, or was stopped by its own definition, and 0 when its records
  // could not be read or the file name is unusable.
  std::lock_guard guard(lock_);
  // not_run shows the failure with a 1-based number (process 4 shows " [No:5]") and returns 0,
  // which CheckFileEvents takes as a failed run.
  auto not_run = [&] {
    char number[32];
    std::snprintf(number, sizeof number, " [No:%d]", process + 1);
    SheetShowError(sheetlink::kShowTextOnly,
                   (app_.Message(msg::kFileEventsFailed) + number).c_str());
    return 0;
  };
  // process is a 0-based record index below kFileProcessCount.
  if (process < 0 || process >= kFileProcessCount) return not_run();
  // Only this one record is read, at the head size plus process * sizeof(ProcessRecord), under the
  // processes lock.
  const auto record_bytes = read_range_locked(
      WorkFile(app_, names::kFileProcesses), filelock::kFileProcessesLock,
      sizeof(PlcFileHeader) + static_cast<std::size_t>(process) * sizeof(ProcessRecord),
      sizeof(ProcessRecord));
  const auto view = record_bytes ? parse_process(*record_bytes) : std::nullopt;
  if (!view) return not_run();
  const int user = view->record.user_file;
  std::optional<UserFileDefinition> definition;
  // A user-file number outside 1..kUserFileCount leaves definition empty, which fails the run
  // below.
  if (user >= 1 && user <= kUserFileCount) {
    const auto bytes =
        read_range_locked(WorkFile(app_, names::kUserFiles), filelock::kUserFilesLock,
                          user_file_offset(user), sizeof(UserFileDefinition));
    if (bytes) definition = parse_user_file(*bytes);
  }
  // The index block is read without a lock, at the offset where BuildProcessIndex wrote it.
  const auto index_bytes =
      read_range(WorkFile(app_, kProcessIndex),
                 static_cast<std::size_t>(process) * sizeof(IndexBlock), sizeof(IndexBlock));
  const auto block = index_bytes ? parse_index_block(*index_bytes) : std::nullopt;
  if (!definition || !block) return not_run();

  // A definition without a file name or without columns is reported but returns 1, so the trigger
  // counts as done and is not retried.
  if (definition->file_name[0] == '\0' || definition->field_count == 0) {
    char number[32];
    std::snprintf(number, sizeof number, "[No:%d] ", process + 1);
    const int why =
        definition->file_name[0] == '\0' ? msg::kUserFileNoName : msg::kUserFileNoColumns;
    SheetShowError(sheetlink::kShowTextOnly,
                   (app_.Message(msg::kProcessNotRun) + number + app_.Message(why)).c_str());
    return 1;
  }

  // A name with its folder, or a bare name in the work folder; backslashes
  // of names written elsewhere separate folders too.
  std::string name = definition->file_name;
  // "logs\a.csv" becomes work_folder/logs/a.csv, "a.csv" becomes work_folder/a.csv, and an
  // absolute name is kept; a name ending in a separator has no file name and returns 0 without a
  // message.
  std::ranges::replace(name, '\\', '/');
  const fs::path given(name);
  if (!given.has_filename()) return 0;
  const fs::path full =
      given.has_parent_path()
          ? (given.is_absolute() ? given : fs::path(app_.settings.work_folder) / given)
          : fs::path(app_.settings.work_folder) / given;
  const std::string base = full.string();

  // Line counts are brought up to date before any write, so rows added or files changed elsewhere
  // count against record_quantity.
  RefreshLineCounts(user, base);

  // Remembers whether an earlier process in this check already opened the message window.
  const bool window_open = message_window_;
  // Closing a screen saver so that the message shows does nothing here:
  // the desktop's own screen lock is left to the desktop.
  if (!message.empty()) {
    message_window_ = true;
    SheetShowMessage(sheetlink::kShowTextOnly, message.c_str());
    // A failed log write is shown but does not stop the process.
    if (!WriteFileLog(message)) {
      SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kFileLogFailed).c_str());
    }
  }

  // Marks the user's numbered file k in rotation_flags after it was written, moved or removed.
  auto flag = [&](int k) { rotation_flags[slot(user, k)] = 1; };
  // Rotation::done flags the target and, on a rename, also the source, which is now gone;
  // source_missing only writes a log line; failed shows the rotation error.
  auto rotate = [&](int from, int to, bool rename) {
    switch (RotateFile(base, from, to, user, rename)) {
      case Rotation::failed:
        SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kRotationFailed).c_str());
        return;
      case Rotation::source_missing: {
        // Nothing changed; the log says why, so that a target left as it
        // was is not taken for a copy.
        const std::string title = given.filename().string();
        if (!WriteFileLog(rotation_name(title, from) + " missing, " + rotation_name(title, to) + " kept")) {
          SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kFileLogFailed).c_str());
        }
        return;
      }
      case Rotation::done:
        if (rename) flag(from);
        flag(to);
        return;
    }
  };
  // The file is removed under its own write lock and is flagged only when something was removed.
  auto remove = [&](int k) {
    const std::string path = rotation_name(base, k);
    filelock::FileLock lock(path, filelock::Side::write);
    std::error_code ec;
    if (lock && fs::remove(path, ec)) flag(k);
  };
  // Odd actions 1, 3 and 5 move the source onto the target, and even ones 2, 4 and 6 copy it:
  // action 3 renames name.1 to name.3, while action 4 copies it. Actions 7 to 9 delete name.1 to
  // name.3, and any other action does nothing.
  switch (view->record.action) {
    case kActionValueRow: {
      const std::vector<ItemValue> values = ReadItemValues(task, view->record, *block);
      const std::string row = FormatValueRow(*definition, view->record, values,
                                             app_.environment().now(), app_.settings.language);
      if (WriteValueRow(user, *definition, base, row)) {
        flag(1);
      } else {
        SheetShowError(sheetlink::kShowTextOnly, app_.Message(msg::kValueRowFailed).c_str());
      }
      break;
    }
    case 1:
      rotate(1, 2, true);
      break;
    case 2:
      rotate(1, 2, false);
      break;
    case 3:
      rotate(1, 3, true);
      break;
    case 4:
      rotate(1, 3, false);
      break;
    case 5:
      rotate(2, 3, true);
      break;
    case 6:
      rotate(2, 3, false);
      break;
    case 7:
      remove(1);
      break;
    case 8:
      remove(2);
      break;
    case 9:
      remove(3);
      break;
    default:
      break;
  }
  // The window is closed here only when an earlier process opened it and this one shows no message
  // of its own; otherwise CheckFileEvents closes it.
  if (window_open && message.empty()) {
    SheetShowMessage(sheetlink::kShowClose, nullptr);
    message_window_ = false;
  }
  // Failed writes and rotations were only shown, so the run still counts as done.
  return 1;
}

// For each numbered file 1..kRotationFiles, a missing file zeroes its slot, a changed write time
// makes it count lines again under a read lock (at most kLineCountMax), and an unchanged time
// keeps the stored count.
void CFile::RefreshLineCounts(int user, const std::string& name) {
  for (int k = 1; k <= kRotationFiles; ++k) {
    const std::string path = rotation_name(name, k);
    const std::size_t s = slot(user, k);
    const std::int32_t time = write_time(path);
    if (time == 0) {
      times_[s] = 0;
      counts_[s] = 0;
    } else if (time != times_[s]) {
      filelock::FileLock lock(path, filelock::Side::read);
      const auto text = read_whole_file(path);
      times_[s] = time;
      counts_[s] = text ? CountLines(*text, kLineCountMax) : 0;
    }
  }
}

// Returns one ItemValue per item whose words were read, tagged with the item's column position;
// items of a failed or skipped read get none.
std::vector<ItemValue> CFile::ReadItemValues(int task, const ProcessRecord& process,
                                             const IndexBlock& block) {
  std::vector<IndexItem> items(block.items, block.items + block.count);
  // Items are stably sorted by station * 100 + word_count: station 2 with 3 words keys 203 and
  // goes after station 1 with 2 words at 102, which orders by station while word_count stays below
  // 100.
  std::ranges::stable_sort(
      items, {}, [](const IndexItem& item) { return item.station * 100 + item.word_count; });
  plclink::OpenRecord& open = task == 0 ? app_.MainTask : app_.AlarmTask;
  plctools::PlcWorkBlock& work = app_.work;
  const int kind = app_.MainTask.port_kind;
  // Ports of the two board kinds read through the station's board, the listed port kinds read
  // through a station line, and any other port kind reads nothing.
  const bool board = kind == plclink::kPortBoardH || kind == plclink::kPortBoardP;
  const bool listed =
      kind == 0 || kind == 1 || kind == 5 || kind == 6 || kind == 8 || kind == 9 || kind == 10;
  std::vector<ItemValue> values;
  for (std::size_t first = 0; first < items.size();) {
    // A run is the longest stretch of consecutive items with the same station.
    std::size_t end = first;
    while (end < items.size() && items[end].station == items[first].station) ++end;
    const int station = items[first].station;
    // The words of each item of the run, read together.
    std::vector<DeviceReadItem> words;
    std::vector<DeviceReadItem> registers;
    for (std::size_t i = first; i < end; ++i) {
      // Each item asks for word_count consecutive device numbers: number 100 with 3 words reads
      // 100, 101 and 102.
      for (int k = 0; k < items[i].word_count; ++k) {
        DeviceReadItem read{items[i].kind, items[i].number + k, 0, 0};
        (items[i].kind == kLinkRegisterKind ? registers : words).push_back(read);
      }
    }
    int code = 0;
    bool read = false;
    // The run's exchanges: on the Ethernet unit ports through the station's
    // own unit only, elsewhere on the task's record.
    std::optional<StationLine> line;
    plclink::OpenRecord* record = &open;
    plctools::PlcWorkBlock* block_work = &work;
    // On a board port, an enabled station takes its link registers from app_.link_table at
    // kLinkRegisterBase + number (0 when outside the table) and reads its other words in one list.
    if (board && station >= 0 && station < plctools::kStations &&
        app_.StationEnable[station] == 1) {
      for (DeviceReadItem& r : registers) {
        const int at = plctools::kLinkRegisterBase + r.number;
        r.value =
            at >= 0 && at < static_cast<int>(app_.link_table.size()) ? app_.link_table[at] : 0;
      }
      if (!words.empty()) {
        // The list buffer is sized by read_list_bytes for the variable number of items; results
        // are copied back only when the read returned 0.
        std::vector<std::uint8_t> list_bytes(
            plctools::read_list_bytes(static_cast<std::int32_t>(words.size())));
        auto* list = reinterpret_cast<plctools::DeviceReadList*>(list_bytes.data());
        list->count = static_cast<std::int32_t>(words.size());
        std::memcpy(list->items, words.data(), words.size() * sizeof(DeviceReadItem));
        code = PlcReadBoardList(&open, &work, static_cast<std::int16_t>(station), list);
        if (code == 0)
          std::memcpy(words.data(), list->items, words.size() * sizeof(DeviceReadItem));
      }
      // read is true even when the word read failed, so the link-table registers still get values.
      read = true;
    } else if (listed && StationAnswers(work, station)) {
      // Off the boards, the registers join the words and everything is read through the station's
      // line.
      words.insert(words.end(), registers.begin(), registers.end());
      registers.clear();
      line.emplace(app_, static_cast<std::int16_t>(station), &open, "CFile RunFileProcess");
      if (line->record() == nullptr) {
        // Nothing is read: the run's columns stay empty.
        line->ShowMissing(app_, static_cast<std::int16_t>(station));
      } else {
        record = line->record();
        block_work = line->work();
        ReadListCaches caches;
        ReadListSettings settings{app_.settings.succession, app_.settings.read_command};
        code = ReadDeviceLists(words, {}, PlcTarget{block_work, record, static_cast<std::int16_t>(station)},
                               settings, caches);
        read = true;
      }
    }
    // A failed read shows the network error text and, if the station was still marked as
    // answering, probes it; on the task's own record the station is then marked kStationAnswers
    // again.
    if (code != 0) {
      char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
      if (commonlib_K_neterr(static_cast<std::int16_t>(station), block_work->command,
                             static_cast<std::int16_t>(code), app_.settings.language, text) != 0) {
        SheetShowError(sheetlink::kShowTextOnly, text);
      }
      if (line) {
        if (StationAnswers(*block_work, station)) ProbeKeepingState(app_, *line, static_cast<std::int16_t>(station));
      } else if (StationAnswers(work, station)) {
        app_.ProbeStation(static_cast<std::int16_t>(station));
        work.station_state[station] = plctools::kStationAnswers;
      }
    }
    // A value that was not read (a failed or skipped read) is never
    // written: its item gets no value record, and its column stays empty.
    const bool have = read && code == 0;
    std::size_t next_word = 0;
    std::size_t next_register = 0;
    for (std::size_t i = first; i < end; ++i) {
      const IndexItem& item = items[i];
      // A board's link registers come from the link table, read or not.
      const bool from_link_table = item.kind == kLinkRegisterKind && !registers.empty();
      std::vector<std::int16_t> got;
      for (int k = 0; k < item.word_count; ++k) {
        const DeviceReadItem* source = nullptr;
        if (from_link_table) {
          // Values are taken in the order they were pushed, so each item consumes exactly its
          // word_count entries of its list; a missing entry gives 0.
          source = next_register < registers.size() ? &registers[next_register++] : nullptr;
        } else {
          source = next_word < words.size() ? &words[next_word++] : nullptr;
        }
        got.push_back(source != nullptr ? static_cast<std::int16_t>(source->value) : std::int16_t{0});
      }
      // An item is skipped when nothing was read, except board link registers, which come from the
      // link table.
      if (!have && !(read && from_link_table)) continue;
      ItemValue value;
      value.position = item.position;
      const std::uint16_t low = static_cast<std::uint16_t>(got[0]);
      if (item.data_type == process_item::kNumber || item.data_type == process_item::kFloat) {
        // Two or more words form a 32-bit value, low word first: words 0x1234 and 0x0001 give
        // 0x00011234 (70196); a single word is sign-extended, so 0xFFFF gives -1.
        std::int32_t raw =
            got.size() >= 2
                ? static_cast<std::int32_t>(
                      low | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(got[1])) << 16))
                : static_cast<std::int32_t>(got[0]);
        // On a station whose link type is unsigned, only the low word counts, so 0xFFFF gives
        // 65535.
        if (station >= 0 && station < plctools::kStations &&
            block_work->link_type[station] == plctools::kLinkTypeUnsigned) {
          raw = low;
        }
        // For kFloat the 32 bits are taken as a float's bit pattern, not converted from the
        // integer.
        value.value = item.data_type == process_item::kFloat ? std::bit_cast<float>(raw) : raw;
        if (item.conversion >= 1) {
          // A conversion number of 1 or more runs that formula on the value; a formula error
          // stores 0.
          if (FormulaApply(block_work, record, static_cast<std::int16_t>(station), item.conversion, 0,
                           &value.value) != 0) {
            value.value = 0;
          }
        }
      } else if (item.data_type == process_item::kMessage) {
        MessageRow row{};
        // For message items the first word and item.conversion select the text through
        // WordMsgText, cut at its first zero byte.
        WordMsgText(item.conversion, got[0], &row);
        value.text = std::string(row.text, strnlen(row.text, sizeof row.text));
      } else if (item.data_type == process_item::kCharacters) {
        // Character items turn all of their words into text, using the language and
        // shift_jis_reverse settings.
        value.text =
            WordCharacters(got, app_.settings.language, app_.settings.shift_jis_reverse == 1);
      }
      values.push_back(std::move(value));
    }
    first = end;
  }
  static_cast<void>(process);
  return values;
}

// ------------------------------------------------------------ value files

namespace {

bool append_row(const std::string& path, const std::string& row) {
  // The row is appended as raw bytes; the result is the stream's state after the flush, so an open
  // or write failure gives false.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << row;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

bool CFile::WriteValueRow(int user, const UserFileDefinition& definition, const std::string& name,
                          const std::string& row) {
  // Rows always go to the first numbered file, name.1.
  const std::string path = rotation_name(name, 1);
  const std::size_t s = slot(user, 1);
  std::error_code ec;
  // Missing parent folders are created before the file is locked.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // The write side is held from the read to the end of the rewrite, so
  // that no row written meanwhile is lost.
  filelock::FileLock lock(path, filelock::Side::write);
  if (!lock) return false;
  const auto size = fs::file_size(path, ec);
  // An empty file counts as absent, so it takes rows by appending whatever the write mode.
  const bool present = !ec && size > 0;
  // Below record_quantity, mode 1 or an absent file appends, and mode 0 puts the new row before
  // the old ones. Any other mode on an existing file writes nothing but reports success.
  if (counts_[s] < definition.record_quantity) {
    bool ok = true;
    if (definition.write_mode == 1 || !present) {
      ok = append_row(path, row);
    } else if (definition.write_mode == 0) {
      const auto old = read_whole_file(path);
      ok = old && replace_file(path, row + *old);
    } else {
      return true;  // only a new or empty file takes rows in this order
    }
    if (!ok) return false;
    times_[s] = write_time(path);
    ++counts_[s];
    // The limit event is set by the row that reaches the quantity: with record_quantity 3, the
    // write that takes counts_ from 2 to 3 sets it.
    if (counts_[s] == definition.record_quantity) SetLimitEvent(definition);
    return true;
  }
  // A full file with when_full nonzero ignores the row; otherwise InsertRowWithLimit rewrites the
  // file, the count stays, and the limit event is set again.
  if (definition.when_full != 0) return true;
  if (!present) return false;
  const auto old = read_whole_file(path);
  if (!old || !replace_file(path, InsertRowWithLimit(*old, row, definition.write_mode)))
    return false;
  times_[s] = write_time(path);
  SetLimitEvent(definition);
  return true;
}

void CFile::SetLimitEvent(const UserFileDefinition& definition) {
  // full_event holds a bare number, e.g. "12", which becomes the device "V12"; text that does not
  // parse to an event sets nothing.
  const std::string text(definition.full_event,
                         strnlen(definition.full_event, sizeof definition.full_event));
  if (text.empty() || text == "-1" || text == kNoEventText) return;
  std::int16_t kind = 0;
  std::int32_t number = 0;
  const std::string event = "V" + text;
  if (commonlib_W_spGetBitDev(event.c_str(), &kind, &number) == 0 && kind == kTriggerEvent) {
    ThreadModeEventPause(app_);
    SheetSetEvent(static_cast<std::int16_t>(number), 1);
  }
}

// The target is locked first, then the source: for reading on a copy, for writing on a move.
CFile::Rotation CFile::RotateFile(const std::string& name, int from, int to, int user, bool rename) {
  const std::string source = rotation_name(name, from);
  const std::string target = rotation_name(name, to);
  const std::size_t s = slot(user, from);
  const std::size_t t = slot(user, to);
  filelock::FileLock target_lock(target, filelock::Side::write);
  if (!target_lock) return Rotation::failed;
  std::error_code ec;
  // A missing source copies nothing, so the target keeps its rows.
  if (!fs::exists(source, ec)) return ec ? Rotation::failed : Rotation::source_missing;
  filelock::FileLock source_lock(source, rename ? filelock::Side::write : filelock::Side::read);
  if (!source_lock) return Rotation::failed;
  if (rename) {
    // One step: the target is replaced, never missing in between.
    fs::rename(source, target, ec);
    if (ec) return Rotation::failed;
    // A move hands the source's time and count to the target and zeroes the source's slot, since
    // the source file is gone.
    times_[t] = times_[s];
    counts_[t] = counts_[s];
    times_[s] = 0;
    counts_[s] = 0;
    return Rotation::done;
  }
  const auto bytes = read_whole_file(source);
  if (!bytes || !replace_file(target, *bytes)) return Rotation::failed;
  // A copy gives the target the source's count but its own new write time, and leaves the source's
  // slot as it was.
  times_[t] = write_time(target);
  counts_[t] = counts_[s];
  return Rotation::done;
}

bool CFile::WriteFileLog(const std::string& text) {
  const std::string path = WorkFile(app_, kFileLog);
  const std::string line = FileLogLine(app_.environment().now(), text);
  // The update callback gets the old log, or nothing for a new log, and returns the new content
  // built by PrependFileLog with this line.
  return platform::atomic_file::update(
             path,
             [&](const std::optional<std::string>& old)
                 -> platform::Result<std::optional<std::string>> {
               return std::optional<std::string>(PrependFileLog(old.value_or(std::string{}), line));
             })
      .ok();
}

}  // namespace tavro
