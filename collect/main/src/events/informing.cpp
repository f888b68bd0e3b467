/*
 * Holds the helpers the informing entries share and the two passes that drive them. InformStep
 * goes over each entry's state, clearing trigger events, setting informing events and writing
 * relays on, then holds the written relays for one pulse. ResetStep reads the own station's link
 * words back and, for entries left done or waiting, keeps waiting while the trigger bit is on or
 * writes the relay off and returns the entry to idle. Failed writes leave states that later passes
 * retry. Probes after a write error restore the station's state.
 */
#include "events/informing.h"

#include <cstdio>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "commonlib/messages.h"
#include "filelock/file_lock.h"
#include "platform/folders.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

std::span<std::int16_t> OwnLinkWords(CTavroApp& app) {
  // An own station outside 1..kLinkStations is clamped, so station 0 reads the first station's
  // words rather than memory before the table.
  const int own = std::clamp<int>(app.work.own_station, 1, plctools::kLinkStations);
  return {
      app.link_table.data() + static_cast<std::size_t>(own - 1) * plctools::kLinkWordsPerStation,
      static_cast<std::size_t>(plctools::kLinkWordsPerStation)};
}

bool RelayOn(std::span<const std::int16_t> words, std::int16_t word, std::uint16_t mask) {
  // A word index outside the slice reads as off; any bit of mask set counts as on.
  if (word < 0 || static_cast<std::size_t>(word) >= words.size()) return false;
  return (static_cast<std::uint16_t>(words[static_cast<std::size_t>(word)]) & mask) != 0;
}

bool EventOn(const sheetlink::EventTable& events, int number) {
  return number >= 0 && number < sheetlink::kEventCount && events.state[number] != 0;
}

sheetlink::EventTable ReadEventTable() {
  sheetlink::EventTable events{};
  SheetReadEvents(&events);
  return events;
}

bool StationAnswers(const plctools::PlcWorkBlock& work, int station) {
  return station >= 0 && station < plctools::kStations &&
         work.station_state[station] == plctools::kStationAnswers;
}

void ProbeKeepingState(CTavroApp& app, const StationLine& line, std::int16_t station) {
  plctools::PlcWorkBlock& work = *line.work();
  if (station < 0 || station >= plctools::kStations) return;
  // The probe only refreshes what the station says of itself; whether the
  // events go on writing to it stays as it was.
  const std::int16_t before = work.station_state[station];
  // Threaded lines probe with their own work block and record; others go through the application's
  // probe.
  if (line.through_thread()) {
    PlcCheckStation(&work, line.record(), station);
  } else {
    app.ProbeStation(station);
  }
  work.station_state[station] = before;
}

void ReportEventWriteError(CTavroApp& app, int code, const StationLine* line) {
  plctools::PlcWorkBlock& work = line != nullptr ? *line->work() : app.work;
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  // When no error text is produced, nothing is shown and the station is not probed.
  if (commonlib_K_neterr(work.node, work.command, static_cast<std::int16_t>(code),
                         app.settings.language, text) == 0) {
    return;
  }
  SheetShowError(sheetlink::kShowTextOnly, text);
  const std::int16_t node = work.node;
  if (line != nullptr) {
    ProbeKeepingState(app, *line, node);
    return;
  }
  // Without a line the main work block is probed, with its station state restored as
  // ProbeKeepingState does.
  if (node < 0 || node >= plctools::kStations) return;
  const std::int16_t before = work.station_state[node];
  app.ProbeStation(node);
  work.station_state[node] = before;
}

std::string WorkFile(CTavroApp& app, const char* name) {
  return platform::resolve_file_ci(app.settings.work_folder, name).string();
}

std::optional<std::string> ReadGuardedFile(const std::string& path, const char* lock) {
  // With no lock name the file is read unguarded; a lock that cannot be taken gives nullopt, like
  // a failed read.
  if (lock == nullptr) return read_whole_file(path);
  filelock::FileLock guard(lock, filelock::Side::read);
  if (!guard) return std::nullopt;
  return read_whole_file(path);
}

void ShowVersionBox(CTavroApp& app, const std::string& file_version, const std::string& caption) {
  app.CloseMessageWindows();
  char text[256];
  std::snprintf(text, sizeof text, kVersionErrorFormat, kVersionText, file_version.c_str());
  app.environment().error_box(text, caption);
}

void ShowReadError(CTavroApp& app, const std::string& text, const std::string& caption) {
  app.CloseMessageWindows();
  app.environment().error_box(text, caption);
}

namespace {

// The relay is written on its station's line: on the Ethernet unit ports
// through that station's unit only (a unit that is not connected is a
// failed write, said and tried again), elsewhere on the task's record.
bool WriteRelay(CTavroApp& app, const InformingEntry& entry, plclink::OpenRecord& open,
                std::int16_t value) {
  const StationLine line(app, entry.relay_station, &open, "Informing WriteRelay");
  if (line.record() == nullptr) {
    line.ShowMissing(app, entry.relay_station);
    return false;
  }
  const int code = PlcWriteBit(line.work(), line.record(), entry.relay_station, entry.relay_kind, -1,
                               entry.relay_number, value);
  if (code == 0) return true;
  ReportEventWriteError(app, code, &line);
  return false;
}

}  // namespace

void ThreadModeEventPause(CTavroApp& app) {
  if (app.settings.ether_thread_mode != 0) app.environment().sleep(kThreadModeEventPauseMs);
}

bool InformStep(CTavroApp& app, std::span<const InformingEntry* const> entries,
                std::span<std::int16_t> states, const sheetlink::EventTable& snapshot,
                plclink::OpenRecord& open, const InformingRules& rules) {
  using namespace informing;
  bool written = false;
  for (std::size_t i = 0; i < entries.size() && i < states.size(); ++i) {
    const InformingEntry& entry = *entries[i];
    std::int16_t& state = states[i];
    if (state == kDone && rules.consume_event && entry.trigger_kind == kTriggerEvent) {
      SheetSetEvent(entry.word, 0);
    }
    if (state == kDone && entry.event_flag == 1 && entry.event_number >= 0 &&
        static_cast<std::uint16_t>(entry.event_number) != 0xFFFF) {
      if (rules.thread_mode_pause) ThreadModeEventPause(app);
      SheetSetEvent(entry.event_number, 1);
    }
    // Entries without a relay, or whose relay station does not answer, keep their state and are
    // looked at again next pass.
    if (entry.relay_flag != 1 || !StationAnswers(app.work, entry.relay_station)) continue;
    bool due = false;
    if (entry.trigger_kind == kTriggerEvent) {
      // With event_relay_any_state any state but idle or requested qualifies, without it only done
      // or write-failed; either way the trigger event must still be on in the snapshot.
      const bool live_state = rules.event_relay_any_state ? state != kIdle && state != kRequested
                                                          : state == kDone || state == kWriteFailed;
      due = EventOn(snapshot, entry.word) && live_state;
    } else {
      due = state == kDone || state == kWriteFailed;
    }
    if (!due) continue;
    // A failed write leaves write-failed, which both due checks accept, so the relay is retried
    // next pass.
    if (WriteRelay(app, entry, open, 1)) {
      state = kDone;
      written = true;
    } else {
      state = kWriteFailed;
    }
  }
  // The PLC sees the relay on for at least the pulse width.
  if (written) app.environment().sleep(static_cast<std::uint32_t>(app.settings.pulse_width) * 100);
  return written;
}

ResetOutcome ResetStep(CTavroApp& app, std::span<const InformingEntry* const> entries,
                       std::span<std::int16_t> states, plclink::OpenRecord& open, bool refresh) {
  using namespace informing;
  ResetOutcome outcome;
  const std::int16_t own_index = static_cast<std::int16_t>(app.work.own_station - 1);
  if (refresh) {
    const int kind = app.MainTask.port_kind;
    if (kind == plclink::kPortBoardH || kind == plclink::kPortBoardP) {
      // If reading the whole own link area fails, no state changes and refreshed reports false.
      if (PlcReadLinkArea(&app.work, app.link_table.data(), &open, own_index) != 0) {
        outcome.refreshed = false;
        return outcome;
      }
    } else {
      plctools::PlcLinkWordList list{};
      // Other ports read back only the words of relay-triggered entries that are done, skipping
      // the read when there are none.
      for (std::size_t i = 0; i < entries.size() && i < states.size(); ++i) {
        if (entries[i]->trigger_kind == kTriggerRelay && states[i] == kDone) {
          PlcAddLinkWord(app.link_table.data(), &list, entries[i]->word);
        }
      }
      if (list.count > 0) PlcReadLinkWords(&app.work, &open, own_index, &list);
    }
  }
  const std::span<const std::int16_t> words = OwnLinkWords(app);
  for (std::size_t i = 0; i < entries.size() && i < states.size(); ++i) {
    const InformingEntry& entry = *entries[i];
    std::int16_t& state = states[i];
    if (state != kDone && state != kWaitTrigger) continue;
    if (entry.relay_flag != 1) {
      state = kIdle;
      continue;
    }
    // While the trigger bit is on the entry waits; once it is off and the station answers, only a
    // successful off write returns it to idle. A silent station leaves the state as it was.
    if (RelayOn(words, entry.word, entry.mask)) {
      state = kWaitTrigger;
      outcome.waiting = true;
    } else if (StationAnswers(app.work, entry.relay_station)) {
      if (WriteRelay(app, entry, open, 0)) {
        state = kIdle;
        outcome.relay_off = true;
      } else {
        state = kWaitTrigger;
        outcome.waiting = true;
      }
    }
  }
  return outcome;
}

}  // namespace tavro
