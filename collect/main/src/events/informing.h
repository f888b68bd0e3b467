// What the event objects share: the own station's link words, the event
// table, a PLC write that failed, the version box of a settings file, and
// the informing hand-shake by which macro, file and application-start
// entries answer the PLC (an informing event, and an informing relay that
// stays on while the trigger relay does).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "events/event_readers.h"
#include "plclink/codes.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "requests/station_line.h"
#include "sheetlink/records.h"

namespace tavro {

class CTavroApp;

// Entry states of the hand-shake.
namespace informing {
inline constexpr std::int16_t kIdle = 0;
inline constexpr std::int16_t kDone = 1;         // action ran, or informing relay on
inline constexpr std::int16_t kWriteFailed = 2;  // the relay is written again at the next check
inline constexpr std::int16_t kWaitTrigger = 3;  // waiting for the trigger relay to go off
inline constexpr std::int16_t kRequested = 5;    // a macro with the spreadsheet side
}  // namespace informing

// The own station's 256 link words in the link table.
std::span<std::int16_t> OwnLinkWords(CTavroApp& app);
bool RelayOn(std::span<const std::int16_t> words, std::int16_t word, std::uint16_t mask);
bool EventOn(const sheetlink::EventTable& events, int number);
sheetlink::EventTable ReadEventTable();
bool StationAnswers(const plctools::PlcWorkBlock& work, int station);

// `station` probed again through `line` (a polling thread's record, or
// the station's record as ever), its state word in the line's work block
// kept as it was: whether the events go on using it does not change.
void ProbeKeepingState(CTavroApp& app, const StationLine& line, std::int16_t station);
// A failed PLC exchange of an event: the network-error text of the work
// block it went through to the error channel, and the station probed once
// more with its state word kept. Without a line: the application's block.
void ReportEventWriteError(CTavroApp& app, int code, const StationLine* line = nullptr);

// A settings file's path in the work folder, found without regard to case.
std::string WorkFile(CTavroApp& app, const char* name);
// The file's bytes read under the read side of `lock` (none: no lock);
// nullopt when it cannot be opened, or the lock is not had in time.
std::optional<std::string> ReadGuardedFile(const std::string& path, const char* lock);

// Both message windows closed and the version box with `caption`.
void ShowVersionBox(CTavroApp& app, const std::string& file_version, const std::string& caption);
// Both message windows closed and an error box.
void ShowReadError(CTavroApp& app, const std::string& text, const std::string& caption);

// The entries of a table as the hand-shake sees them.
template <typename Entry>
std::vector<const InformingEntry*> EntryPointers(const std::vector<Entry>& entries) {
  std::vector<const InformingEntry*> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) out.push_back(&entry);
  return out;
}

struct InformingRules {
  // Macros: a done event-triggered entry consumes its trigger event here.
  bool consume_event = false;
  // Files and application starts: an event-triggered relay is written in
  // any state but idle; macros only in states 1 and 2.
  bool event_relay_any_state = false;
  // Files: the Ethernet-thread mode's pause before an informing event.
  bool thread_mode_pause = false;
};

// In the Ethernet-thread mode, the pause before an event is set or cleared,
// so that the polling threads' spreadsheet side sees the change apart.
inline constexpr std::uint32_t kThreadModeEventPauseMs = 500;
void ThreadModeEventPause(CTavroApp& app);

// The informing step: events set, relays switched on (a failure leaves the
// entry in state 2); after any relay write succeeded, the PLUSTIME pause.
// True when a relay was switched on.
bool InformStep(CTavroApp& app, std::span<const InformingEntry* const> entries,
                std::span<std::int16_t> states, const sheetlink::EventTable& snapshot,
                plclink::OpenRecord& open, const InformingRules& rules);

struct ResetOutcome {
  bool refreshed = true;   // false: the link words could not be read; nothing reset
  bool waiting = false;    // a trigger relay is still on, or a relay write failed
  bool relay_off = false;  // an informing relay was switched off
};
// The reset step: the link words refreshed when `refresh` (a board reads
// its link area, other connections the trigger words of the relay-triggered
// entries in state 1), then entries in states 1 and 3 go back to idle once
// their trigger relay is off and their informing relay was switched off.
ResetOutcome ResetStep(CTavroApp& app, std::span<const InformingEntry* const> entries,
                       std::span<std::int16_t> states, plclink::OpenRecord& open, bool refresh);

}  // namespace tavro
