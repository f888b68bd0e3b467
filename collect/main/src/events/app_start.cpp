/*
 * Reads the application-start list and starts its programs when their triggers go off.
 * ReadAppStart loads the entries under a read lock, and refuses a file that others could write or
 * swap. CheckAppStart walks the entries on each pass and starts a program when a relay bit of the
 * own station is on or an event is set. It then hands the per-entry `states`, indexed like
 * entries_, to the shared informing and reset steps. StartProgram runs an executable detached, and
 * opens any other regular file with the desktop viewer.
 */
#include "events/app_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "filelock/file_lock.h"
#include "platform/desktop_viewer.h"
#include "platform/process.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

using namespace informing;

std::vector<std::string> SplitArguments(const std::string& arguments) {
  return platform::split_command_line(arguments);
}

bool OnlyOwnerWrites(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return true;  // a missing file is refused as missing
  // Group or other write bits on the file itself refuse it at once.
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  struct stat folder {};
  const std::string dir = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, which means the current folder; a folder that cannot be
  // stat'ed is refused.
  if (::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return false;
  // A folder others may write lets them put another file in its place,
  // unless only owners may rename or remove their files there.
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

bool CAppStart::InitAppStart() {
  if (ReadAppStart()) return true;
  entries_.clear();
  return false;
}

bool CAppStart::ReadAppStart() {
  entries_.clear();
  const std::string path = WorkFile(app_, settingsfiles::names::kAppStarts);
  const std::string caption = app_.Message(msg::kAppStartsCaption);
  std::optional<std::string> file;
  {
    // The guard lives only in this block, so the lock is released before parsing; without the
    // lock, file stays empty and parsing reports the failure.
    filelock::FileLock guard(filelock::kAppStartsLock, filelock::Side::read);
    if (guard) {
      if (!OnlyOwnerWrites(path)) {
        // An unsafe file is logged and shown only once, not on every read.
        if (!unsafe_reported_) {
          unsafe_reported_ = true;
          const std::string text = app_.Message(msg::kAppStartsUnsafe);
          app_.WriteMessageLog(place_text("CAppStart ReadAppStart", msg::kAppStartsUnsafe, text),
                               logcode::kEventRead);
          ShowReadError(app_, text, caption);
        }
        return false;
      }
      file = read_whole_file(path);
    }
  }
  // Any read that gets past the ownership check, including one without the lock, lets a later
  // unsafe file be reported again.
  unsafe_reported_ = false;
  // Station fields are parsed only for a modem main port with modem65 off.
  const bool stations =
      app_.MainTask.port_kind == plclink::kPortModem && app_.settings.modem65 == 0;
  auto read = parse_app_starts(file, stations);
  // A version mismatch gets its own box instead of the general read error; entries stay empty
  // either way.
  if (read.code == kEventsVersion) {
    ShowVersionBox(app_, read.file_version, caption);
    return false;
  }
  if (read.code != kEventsRead) {
    ShowReadError(app_, app_.Message(msg::kAppStartsFailed), caption);
    return false;
  }
  entries_ = std::move(read.entries);
  return true;
}

bool CAppStart::StartProgram(const std::string& program, const std::string& arguments) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(program, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec)) return false;
  // A file without execute permission is opened in the desktop viewer, and that outcome is
  // returned.
  if (::access(path.c_str(), X_OK) != 0) return platform::open_with_desktop_viewer(path);
  platform::StartOptions options;
  options.detached = true;
  options.background = true;
  return platform::Process::start(path, SplitArguments(arguments), options).ok();
}

bool CAppStart::Start(const AppStartEntry& entry) {
  if (StartProgram(entry.program, entry.arguments)) return true;
  SheetShowError(sheetlink::kShowTextOnly,
                 with_number(app_.Message(msg::kAppStartFailed), entry.record + 1).c_str());
  return false;
}

bool CAppStart::CheckAppStart() {
  bool result = true;
  const sheetlink::EventTable events = ReadEventTable();
  const int ready = app_.IsMainLinkReady();
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const AppStartEntry& entry = entries_[i];
    std::int16_t& state = states[i];
    if (entry.trigger_kind == kTriggerRelay) {
      // The station compare takes own_station as 1-based and entry.station as 0-based; relay
      // triggers count only while the main link reports ready (1).
      if (entry.station != app_.work.own_station - 1 || ready != 1) continue;
      const bool on = RelayOn(words, entry.word, entry.mask);
      // A start that failed waits for its trigger to go off, as after a run.
      if (state == kAppStartFailed && !on) state = kIdle;
      // Only an idle entry with its relay on starts, so a relay held on does not restart the
      // program while the state is done.
      if (!on || state != kIdle) continue;
      // A silent relay station skips the entry but leaves it idle, so it may start on a later
      // pass.
      if (entry.relay_flag == 1 && entry.relay_station >= 0 &&
          entry.relay_station < plctools::kStations &&
          app_.work.station_state[entry.relay_station] == plctools::kStationSilent) {
        continue;
      }
      // result keeps only the outcome of the last entry started this pass.
      result = Start(entry);
      relay_fired_ = true;
      state = result ? kDone : kAppStartFailed;
    } else if (entry.trigger_kind == kTriggerEvent && EventOn(events, entry.word)) {
      result = Start(entry);
      SheetSetEvent(entry.word, 0);
      // The event is consumed, so a failed start waits for nothing.
      state = result ? kDone : kIdle;
    }
  }
  const auto pointers = EntryPointers(entries_);
  const std::span<std::int16_t> entry_states(states.data(), entries_.size());
  InformingRules rules;
  rules.event_relay_any_state = true;
  InformStep(app_, pointers, entry_states, events, app_.MainTask, rules);
  // Once a relay entry has started, the reset step runs in its relay form; both paths return the
  // same result.
  if (relay_fired_) {
    const ResetOutcome reset = ResetStep(app_, pointers, entry_states, app_.MainTask, true);
    if (!reset.refreshed) return result;
  } else {
    ResetStep(app_, pointers, entry_states, app_.MainTask, false);
  }
  return result;
}

// Complete when no entry is in any state but idle or failed; an empty list is complete.
bool CAppStart::RequestsComplete() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (states[i] != kIdle && states[i] != kAppStartFailed) return false;
  }
  return true;
}

}  // namespace tavro
