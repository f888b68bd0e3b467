/*
 * Runs the macro hand-shake. ReadMacros loads the macro table and resets every state.
 * CheckMacros(0) marks each idle entry whose trigger is on as requested (5) and lists its record
 * number for the spreadsheet side. MacrosDone turns requested entries into done ones, and
 * CheckMacros(1) answers with informing outputs and brings entries back to idle. The states and
 * pending arrays are indexed like entries_, and requested_ tells the reset step whether to read
 * the link words again.
 */
#include "events/macros.h"

#include <algorithm>

#include "app/tavro_app.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

using namespace informing;

namespace {
constexpr std::int16_t kPendingWithSheet = 2;
}  // namespace

bool CMacro::ReadMacros() {
  states.fill(0);
  pending.fill(0);
  // Each request slot starts at -1; detection overwrites only the slots of entries that fire.
  std::ranges::fill(app_.MacroRequestTable(), std::int16_t{-1});
  entries_.clear();
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  auto read = parse_macros(read_whole_file(WorkFile(app_, settingsfiles::names::kMacros)), modem);
  entries_ = std::move(read.entries);
  // A version mismatch gives a box and false; any other code but kEventsRead gives false without a
  // box, and the parsed entries are kept either way.
  if (read.code == kEventsVersion) {
    ShowVersionBox(app_, read.file_version, app_.Message(msg::kMacrosCaption));
    return false;
  }
  return read.code == kEventsRead;
}

int CMacro::DetectMacroTriggers() {
  requested_ = false;
  const sheetlink::EventTable events = ReadEventTable();
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  std::span<std::int16_t> requests = app_.MacroRequestTable();
  std::size_t next = 0;
  int result = 0;
  const int ready = app_.IsMainLinkReady();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const InformingEntry& entry = entries_[i];
    if (states[i] != kIdle) continue;
    bool fire = false;
    if (entry.trigger_kind == kTriggerRelay) {
      // A relay entry fires only when the own station number is entry.station + 1 and the main
      // link is ready both before the loop and at this check. Its relay must be on. When
      // relay_flag is 1 and relay_station is a valid index, that station must not be silent.
      fire = app_.work.own_station == entry.station + 1 && ready == 1 &&
             RelayOn(words, entry.word, entry.mask) &&
             (entry.relay_flag != 1 || entry.relay_station < 0 ||
              entry.relay_station >= plctools::kStations ||
              app_.work.station_state[entry.relay_station] != plctools::kStationSilent) &&
             app_.IsMainLinkReady() == 1;
    } else if (entry.trigger_kind == kTriggerEvent) {
      fire = EventOn(events, entry.word);
    }
    if (!fire) continue;
    // Records fill the request table in entry order; once it is full, later entries still go to
    // state 5 but their records are not listed.
    if (next < requests.size()) requests[next++] = entry.record;
    informing_ = true;
    states[i] = kRequested;
    pending[i] = kPendingWithSheet;
    // Only a relay trigger makes the next reset step read the link words again.
    if (entry.trigger_kind == kTriggerRelay) requested_ = true;
    result = 1;
  }
  return result;
}

int CMacro::CheckMacros(int mode) {
  if (mode == 0) return DetectMacroTriggers();
  const sheetlink::EventTable events = ReadEventTable();
  const auto pointers = EntryPointers(entries_);
  const std::span<std::int16_t> entry_states(states.data(), entries_.size());
  InformingRules rules;
  rules.consume_event = true;
  const bool informed = InformStep(app_, pointers, entry_states, events, app_.MainTask, rules);
  if (informed) informing_ = true;
  const ResetOutcome reset = ResetStep(app_, pointers, entry_states, app_.MainTask, requested_);
  // When the link words could not be read, 1 is returned as if nothing waited, and informing_ is
  // left as it was.
  if (!reset.refreshed) return 1;
  if (reset.relay_off) informing_ = false;
  const bool waiting =
      std::ranges::any_of(entry_states, [](std::int16_t s) { return s == kRequested; });
  // A relay switched on, a trigger relay still on, a failed write or a macro still requested all
  // give 0.
  return informed || reset.waiting || waiting ? 0 : 1;
}

void CMacro::MacrosDone() {
  for (std::size_t i = 0; i < states.size(); ++i) {
    // Every requested entry becomes done at once, and the informing step runs right away instead
    // of at the next check.
    if (states[i] == kRequested) {
      states[i] = kDone;
      pending[i] = 0;
    }
  }
  CheckMacros(1);
}

bool CMacro::RequestsComplete() const {
  // pending becomes 2 at detection and goes back to 0 only in MacrosDone, so this holds once every
  // requested macro ran.
  return std::ranges::none_of(pending, [](std::int16_t p) { return p != 0; });
}

}  // namespace tavro
