/*
 * Sets spreadsheet events on edges of the own station's relays. CheckTriggers compares a copy of
 * the link words with the snapshot from its last pass. For each entry, it sets the entry's event
 * when the relay went on (condition 0) or off (any other condition). The first pass after
 * ResetTriggerSnapshot only takes the snapshot. lock_ guards entries_, snapshot_ and first_pass_,
 * so reading and checking may come from different threads.
 */
#include "events/triggers.h"

#include <algorithm>

#include "app/tavro_app.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "platform/text.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

void CTrigger::ResetTriggerSnapshot() {
  std::lock_guard guard(lock_);
  snapshot_.fill(0);
  first_pass_ = true;
}

std::size_t CTrigger::count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

int CTrigger::ReadTriggers() {
  // The new table starts from a fresh baseline, so its first check fires nothing.
  ResetTriggerSnapshot();
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  auto read = parse_event_triggers(
      read_whole_file(WorkFile(app_, settingsfiles::names::kEventTriggers)), modem);
  {
    std::lock_guard guard(lock_);
    // The entries are replaced even when the read failed.
    entries_ = std::move(read.entries);
  }
  if (read.code == kEventsRead) return 0;
  const std::string caption = app_.Message(msg::kTriggersCaption);
  if (read.code == kEventsVersion) {
    ShowVersionBox(app_, read.file_version, caption);
  } else {
    ShowReadError(
        app_,
        app_.Message(read.code == kEventsShort ? msg::kTriggersUnreadable : msg::kTriggersMissing),
        caption);
  }
  return read.code;
}

namespace {

bool bound_sheet_matches(const std::string& entry, const std::string& book,
                         const std::string& sheet) {
  // The match ignores case in code page 932: book Line1 with sheet Daily matches the entry daily
  // or LINE1_DAILY.
  return platform::iequals_cp932(entry, sheet) ||
         platform::iequals_cp932(entry, book + "_" + sheet);
}

}  // namespace

void CTrigger::CheckTriggers() {
  std::lock_guard guard(lock_);
  // Returning here keeps the old snapshot, so edges that happen while the link is down show at the
  // next pass.
  if (entries_.empty() || app_.IsMainLinkReady() == 0) return;
  std::array<std::int16_t, plctools::kLinkWordsPerStation> cur{};
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  std::copy(words.begin(), words.end(), cur.begin());
  if (first_pass_) {
    first_pass_ = false;
    snapshot_ = cur;
    return;
  }
  const bool opened = app_.sheet_opened.load() != 0;
  // With nothing changed and no sheet opened, no entry can fire.
  if (cur == snapshot_ && !opened) return;
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  const bool collecting = app_.collect_state().on == 1;
  for (const TriggerEntry& entry : entries_) {
    // Sheet-bound entries count only while collecting into the sheet they name.
    if (entry.sheet_flag == 1 &&
        !(collecting && bound_sheet_matches(entry.sheet_name, app_.book_name, app_.sheet_name))) {
      continue;
    }
    if (modem && entry.station != app_.work.own_station) continue;
    const bool was = RelayOn(snapshot_, entry.word, entry.mask);
    const bool now = RelayOn(cur, entry.word, entry.mask);
    bool fire = entry.condition == 0 ? !was && now : was && !now;
    // Right after a sheet opened, its bound entries fire on the relay's level instead of an edge,
    // so a relay already on (condition 0) or off sets the event at once.
    if (opened && entry.sheet_flag == 1) fire = entry.condition == 0 ? now : !now;
    if (fire) SheetSetEvent(entry.event, 1);
  }
  snapshot_ = cur;
  // This pass uses up the opened flag.
  app_.sheet_opened = 0;
}

}  // namespace tavro
