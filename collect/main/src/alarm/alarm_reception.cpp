/*
 * Takes calls from PLC units on the configured receive ports and serves them. OpenAlarmSlots opens
 * one listening slot per port from the alarm task record; in thread mode it works on private
 * copies of that record and of the work area. Each AlarmContextStep retries slots whose port was
 * taken and drops callers whose station went silent. It releases kept callers once their keep ends
 * and a final collection cycle is done, accepts new calls while there is room, and in thread mode
 * collects kept callers. Station state words, unit states, alarm_held and accepted_count are
 * shared with the application.
 */
#include "alarm/alarm_reception.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "commonlib/library.h"
#include "commonlib/messages.h"
#include "ether/unit_connections.h"
#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"
#include "units/unit_lists.h"

namespace tavro {

namespace {

// Passed as the bank argument of the PLC word and bit calls.
constexpr std::int16_t kNoBank = -1;
// line_word4 takes kConnectionDirect when a station's connection type is 1, and kConnectionOther
// for every other value.
constexpr std::int16_t kConnectionDirect = 1;
constexpr std::int16_t kConnectionOther = 2;

namespace alarm_msg {
inline constexpr int kWaitingForUnit = 44;    // carries the station (%d)
inline constexpr int kUnitNoAnswer = 45;      // carries the station (%d)
inline constexpr int kCallersDropped = 70;
inline constexpr int kRequestUnreadable = 72;
inline constexpr int kOneShotCall = 84;
inline constexpr int kKeptCall = 88;
}  // namespace alarm_msg

// Callers are stations 1 to kStations - 1. Station 0 marks a server-mode caller not yet named by
// its request, and -1 marks a reopened slot.
bool caller_station(int station) { return station >= 1 && station < plctools::kStations; }

// For example, task name ALARM and slot 3 give "ALARM [03]".
std::string slot_task_name(const plclink::OpenRecord& alarm_task, int slot) {
  char text[64];
  std::snprintf(text, sizeof text, "%s [%02d]", field_text(alarm_task.task_name).c_str(), slot);
  return text;
}

template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // The field is zero-filled first and at most N - 1 bytes are copied, so it always ends in a zero
  // byte and longer text is cut.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N - 1, text.size()));
}

}  // namespace

// ------------------------------------------------------------ helpers

bool AlarmReceptionContext::thread_mode() const { return app_.settings.ether_thread_mode != 0; }

// Server mode needs both the setting and a loaded data-logger list; without the list, the Ether
// list's ports and stations are used.
bool AlarmReceptionContext::server_mode() const {
  return app_.settings.server_mode != 0 && app_.datalogger_list != nullptr;
}

std::uint32_t AlarmReceptionContext::now() const {
  // 0 stands for "not set" in the unit states.
  const std::uint32_t tick = app_.environment().tick();
  return tick == 0 ? 1 : tick;
}

std::vector<std::uint16_t> AlarmReceptionContext::ReceivePorts() const {
  std::vector<std::uint16_t> ports;
  if (server_mode()) {
    const auto& g = app_.datalogger_list->general;
    // The count is clamped to 0..kAlarmSlotMax. With same_value every entry uses list[0], so a
    // count of 3 gives list[0]'s port three times. Zero ports are skipped, while repeated ports
    // stay.
    const int count = std::clamp<int>(g.list_count, 0, kAlarmSlotMax);
    for (int i = 0; i < count; ++i) {
      const auto port = static_cast<std::uint16_t>(g.same_value != 0 ? g.list[0] : g.list[i]);
      if (port != 0) ports.push_back(port);
    }
  } else if (app_.ether_list) {
    const auto& g = app_.ether_list->general;
    const int count = std::clamp<int>(g.receive_port_count, 0, settingsfiles::kEtherReceivePorts);
    for (int i = 0; i < count; ++i) {
      // An empty entry has no port to listen on.
      const auto port = static_cast<std::uint16_t>(g.receive_ports[i]);
      if (port != 0) ports.push_back(port);
    }
  }
  return ports;
}

std::int16_t& AlarmReceptionContext::StateWord(std::int16_t station) {
  // A station out of range gets a thread-local word that is reset to silent on each call, so reads
  // say silent and writes reach no table.
  static thread_local std::int16_t outside = plctools::kStationSilent;
  if (station < 0 || station >= plctools::kStations) {
    outside = plctools::kStationSilent;
    return outside;
  }
  return work_->station_state[station];
}

void AlarmReceptionContext::SetStateWords(std::int16_t station, std::int16_t state) {
  if (station < 0 || station >= plctools::kStations) return;
  work_->station_state[station] = state;
  // In thread mode work_ is a private copy of the application's work area, so both are written;
  // otherwise they are the same object.
  app_.work.station_state[station] = state;
}

void AlarmReceptionContext::SetEvent(std::int16_t event, std::int16_t state) {
  // Events outside 0..kUnitRequestLastEvent are ignored, so a keep event of -1 does nothing.
  if (event >= 0 && event <= kUnitRequestLastEvent) SheetSetEvent(event, state);
}

void AlarmReceptionContext::LogCall(const AlarmSlot& slot, const char* what, int value, const char* more) {
  char text[224];
  std::snprintf(text, sizeof text, "Alarm reception %s [%s] station %d: %s %d%s",
                field_text(slot.record.task_name).c_str(), field_text(slot.record.unit_name).c_str(),
                slot.station, what, value, more);
  app_.WriteMessageLog(text, alarm_log::kCallEvent);
}

// Logs at most one refusal per caller address in each kRefusalLogIntervalMs; later refusals are
// counted and reported with the next logged one. For example, refusals at ticks 1000 and 5000 from
// one address log the first and count the second, and the next one after the interval names 1 left
// out. Unsigned subtraction keeps this right across a tick wrap.
void AlarmReceptionContext::LogRefusal(const AlarmSlot& slot, const char* what, int value) {
  const std::uint32_t at = now();
  const std::string address = field_text(slot.record.unit_name);
  auto known = refusals_.find(address);
  if (known != refusals_.end() && at - known->second.logged_at < kRefusalLogIntervalMs) {
    ++known->second.left_out;
    return;
  }
  if (known == refusals_.end()) {
    // When the memory is full, addresses whose last log is older than the interval are removed
    // first; if none is that old, the first entry is removed.
    if (refusals_.size() >= kRefusalAddressesMax) {
      // Addresses quiet for a minute need no memory.
      std::erase_if(refusals_, [at](const auto& entry) { return at - entry.second.logged_at >= kRefusalLogIntervalMs; });
    }
    if (refusals_.size() >= kRefusalAddressesMax) refusals_.erase(refusals_.begin());
    known = refusals_.emplace(address, Refusals{}).first;
  }
  char more[64] = "";
  if (known->second.left_out > 0) {
    std::snprintf(more, sizeof more, " (and %d refusals not written in the minute before)", known->second.left_out);
  }
  known->second = Refusals{at, 0};
  LogCall(slot, what, value, more);
}

// Falls back to the bare code number when QorGetErrMsg gives no text.
void AlarmReceptionContext::ShowCodeText(int code) {
  char text[512] = {};
  QorGetErrMsg(code, text);
  if (text[0] == '\0') std::snprintf(text, sizeof text, "%d", code);
  SheetShowError(sheetlink::kShowWithOk, text);
}

void AlarmReceptionContext::ShowNetError(int code) {
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  // Shows nothing when commonlib_K_neterr fails or gives no text.
  if (commonlib_K_neterr(work_->node, work_->command, static_cast<std::int16_t>(code), app_.settings.language,
                         text) != 0 &&
      text[0] != '\0') {
    SheetShowError(sheetlink::kShowTextOnly, text);
  }
}

std::int16_t AlarmReceptionContext::ProbeStation(AlarmSlot& slot, std::int16_t station) {
  // The caller is reached through the slot that took its call.
  int code = PlcCheckStation(work_, &slot.record, station);
  // On the kPortEthernet17 port kind, a failed check is tried once more.
  if (code != 0 && app_.MainTask.port_kind == plclink::kPortEthernet17) {
    code = PlcCheckStation(work_, &slot.record, station);
  }
  // After a successful check, the state is whatever the station's word then holds; a failed check
  // makes it silent. Either result is written to both copies.
  const std::int16_t state = code == 0 ? StateWord(station) : plctools::kStationSilent;
  SetStateWords(station, state);
  return state;
}

// Fills unit from the data-logger record in server mode, else from the first Ether station record
// of the slot's station. Logger units get keep_minutes 0, and keep_event -1 unless their keep
// event is on.
bool AlarmReceptionContext::UnitOfSlot(const AlarmSlot& slot, CallerUnit& unit) const {
  if (!caller_station(slot.station)) return false;
  if (server_mode()) {
    settingsfiles::DataLoggerUnitRecord logger{};
    if (!app_.FindDataloggerUnit(slot.station, logger)) return false;
    unit.station = slot.station;
    unit.contact = {static_cast<std::int16_t>(logger.contact_flag), logger.contact_kind, logger.contact_number};
    unit.keep_event = logger.keep_event_on != 0 ? logger.keep_event : -1;
    unit.keep_minutes = 0;
    unit.answer_wait = logger.answer_wait;
    return true;
  }
  if (!app_.ether_list) return false;
  for (const auto& record : app_.ether_list->stations) {
    if (record.station != slot.station) continue;
    unit.station = record.station;
    unit.contact = record.notify_contact;
    unit.keep_event = record.reception_number;
    unit.keep_minutes = record.reception_time;
    unit.answer_wait = record.contact_time;
    return true;
  }
  return false;
}

plclink::OpenRecord* AlarmReceptionContext::CallerRecord(std::int16_t station) {
  // Returns the record of the accepted slot that now holds station, or nullptr.
  if (!caller_station(station)) return nullptr;
  for (AlarmSlot& slot : slots_) {
    if (slot.accepted != 0 && slot.station == station) return &slot.record;
  }
  return nullptr;
}

// ------------------------------------------------------------ the slots

int AlarmReceptionContext::OpenAlarmSlots() {
  // Closing first lets a second open start from no slots.
  CloseAlarmSlots();
  if (thread_mode()) {
    // Thread mode copies the alarm task and the work area here, so later changes to the
    // application's copies reach the slots only at the next open.
    private_task_ = app_.AlarmTask;
    private_work_ = app_.work;
    template_ = &private_task_;
    work_ = &private_work_;
  } else {
    template_ = &app_.AlarmTask;
    work_ = &app_.work;
  }
  const std::vector<std::uint16_t> ports = ReceivePorts();
  // At most kAlarmSlotMax slots are made, one per port in order.
  slots_.assign(std::min<std::size_t>(ports.size(), kAlarmSlotMax), AlarmSlot{});
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    AlarmSlot& slot = slots_[i];
    slot.record = *template_;
    // A record with task number 0 is never closed by TakeSlotsToClose or ReopenSlot.
    slot.record.task_number = 0;
    put_text(slot.record.task_name, slot_task_name(*template_, static_cast<int>(i) + 1));
    slot.record.line_word2 = ports[i];
    slot.record.unit_kind = app_.settings.ether_unit;
    // Counts how many later slots share this port; for example, ports 5000, 5000, 6000 give 1, 0,
    // 0.
    slot.same_port = static_cast<std::int16_t>(
        std::count(ports.begin() + static_cast<std::ptrdiff_t>(i) + 1, ports.end(), ports[i]));
    // Keeps the record as it is before opening, which ReopenSlot returns to.
    slot.listener = slot.record;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const int code = PlcOpen(app_.frame_id(), work_, &slots_[i].record);
    // All or nothing: on a failed open, the slots opened before are closed, all slots are dropped
    // and the code is returned. Otherwise 0 is returned, also when there are no ports.
    if (code != 0) {
      for (std::size_t j = 0; j < i; ++j) {
        PlcClose(&slots_[j].record);
        slots_[j].open_state = slot_state::kClosed;
      }
      slots_.clear();
      return code;
    }
    slots_[i].open_state = slot_state::kOpen;
  }
  return 0;
}

void AlarmReceptionContext::CloseAlarmSlots() {
  // The records are closed only after TakeSlotsToClose has freed the callers' units and dropped
  // every slot.
  for (plclink::OpenRecord& record : TakeSlotsToClose()) PlcClose(&record);
}

std::vector<plclink::OpenRecord> AlarmReceptionContext::TakeSlotsToClose() {
  std::vector<plclink::OpenRecord> records;
  for (AlarmSlot& slot : slots_) {
    // An accepted caller's unit is freed and removed from the count before its slot goes.
    if (slot.accepted != 0 && caller_station(slot.station)) {
      UnitStateEntry& state = app_.UnitStateOf(slot.station);
      state.connected_by = connected_by::kNone;
      state.connect_time = 0;
      LetStationGo(slot.station);
      app_.accepted_count.fetch_sub(1);
    }
    if (slot.record.task_number != 0) records.push_back(slot.record);
    slot.accepted = 0;
    slot.open_state = slot_state::kClosed;
  }
  slots_.clear();
  collections_.clear();
  return records;
}

// Returns the slot's new open state. A taken port gives kNotReady, which AlarmContextStep retries;
// any other failure is shown and leaves the slot closed until the next OpenAlarmSlots.
std::int16_t AlarmReceptionContext::ReopenSlot(AlarmSlot& slot) {
  if (slot.record.task_number != 0) PlcClose(&slot.record);
  // The slot listens again as it was opened: nothing of the last caller
  // stays in its record.
  slot.record = slot.listener;
  slot.record.unit_kind = app_.settings.ether_unit;
  slot.station = -1;
  const int code = PlcOpen(app_.frame_id(), work_, &slot.record);
  if (code == 0) return slot_state::kOpen;
  if (code == plclink::kErrEtherPortTaken) return slot_state::kNotReady;
  ShowCodeText(code);
  return slot_state::kClosed;
}

// ------------------------------------------------------------ the step

void AlarmReceptionContext::AlarmContextStep() {
  if (slots_.empty()) return;
  // 1.
  for (AlarmSlot& slot : slots_) {
    // Only slots whose port was taken are retried. The same error leaves them kNotReady for the
    // next step, while any other error closes them.
    if (slot.open_state != slot_state::kNotReady) continue;
    slot.record.unit_kind = app_.settings.ether_unit;
    const int code = PlcOpen(app_.frame_id(), work_, &slot.record);
    if (code == 0) {
      slot.open_state = slot_state::kOpen;
    } else if (code != plclink::kErrEtherPortTaken) {
      slot.open_state = slot_state::kClosed;
      ShowCodeText(code);
    }
  }
  // 2.
  if (app_.accepted_count.load() > 0) {
    // Silent callers go first, so supervision, and the count it checks again, see only the callers
    // still there.
    DropSilentUnits();
    if (app_.accepted_count.load() > 0) SuperviseKeptUnits();
  }
  // 3.
  if (app_.accepted_count.load() < slot_count()) AcceptPass();
  // 4.
  if (thread_mode() && app_.accepted_count.load() > 0) CollectKeptUnits();
}

// ------------------------------------------------------------ collection

void AlarmReceptionContext::LetStationGo(std::int16_t station) {
  if (!caller_station(station)) return;
  // Clears the hold that makes CollectKeptUnits serve the station, and drops its collection state.
  app_.alarm_held[static_cast<std::size_t>(station)] = 0;
  collections_.erase(station);
}

int AlarmReceptionContext::CollectionStep(AlarmSlot& slot) {
  // A station's collection state is made on its first step and marked all new.
  auto& collection = collections_[slot.station];
  if (!collection) {
    collection = std::make_unique<StationCollection>();
    collection->state.all_new = 1;
  }
  // These flags are taken, being set back to 0, by the first step after they are raised.
  if (full_publication.exchange(0) != 0) collection->state.all_new = 1;
  if (restart.exchange(0) != 0) collection->state.restart = 1;
  const CollectorMode mode{
      .gather_stations = false, .use_flag_states = false, .thread_context = true, .alarm_context = true};
  Collector collector(app_, mode, collection->state, PlcTarget{work_, &slot.record, slot.station},
                      collection->caches);
  const int done = collector.Step();
  // Collector::Step returning 1 marks the cycle done.
  if (done == 1) cycle_done = 1;
  return done;
}

void AlarmReceptionContext::CollectKeptUnits() {
  // The main loop's collection and link timers serve the kept callers.
  const bool collect_due = app_.TakeTimer(timer::kCollect);
  const bool link_due = app_.TakeTimer(timer::kLinkArea);
  // A release's final cycle starts from a cycle of its own.
  if (final_cycle_wanted.load() != 0 && handshake_entered.load() == 0) {
    // When a final cycle is wanted, the done flags and each station's cycle_published are reset
    // once. handshake_entered holds that until the wish is cleared, so the next final cycle resets
    // them again.
    handshake_entered = 1;
    app_.fileDone = 0;
    app_.macroDone = 0;
    app_.appStartDone = 0;
    cycle_finished = 0;
    for (auto& [station, collection] : collections_) collection->state.cycle_published = 0;
  } else if (final_cycle_wanted.load() == 0) {
    handshake_entered = 0;
  }
  const bool collect_off = app_.collect_state().on == 0;
  for (AlarmSlot& slot : slots_) {
    if (slot.accepted == 0 || !caller_station(slot.station)) continue;
    if (app_.alarm_held[static_cast<std::size_t>(slot.station)].load() == 0) continue;
    current_station = slot.station;
    if (link_due) {
      PlcSyncLinkArea(work_, app_.link_table.data(), &slot.record,
                      static_cast<std::int16_t>(work_->own_station - 1));
    }
    app_.cTrigger.CheckTriggers();
    // The link area syncs when its timer is due, and triggers are checked on every call.
    // Collecting needs its timer due, or collection switched off.
    if (!collect_due && !collect_off) continue;
    if (final_cycle_wanted.load() == 0) {
      CollectionStep(slot);
    } else if (final_cycle_published.load() == 0) {
      // During a final cycle, a station steps until Step returns 1. On a later call, with the
      // display channel idle, the cycle counts as published and FinalCycleDone may then answer
      // true.
      if (app_.channels[kDisplayChannel].idle() && cycle_finished.load() != 0) {
        final_cycle_published = 1;
      } else if (CollectionStep(slot) == 1) {
        cycle_finished = 1;
      }
    }
  }
}

void AlarmReceptionContext::AcceptPass() {
  for (AlarmSlot& slot : slots_) {
    if (app_.accepted_count.load() >= slot_count()) break;
    // Only open slots without a caller are polled, and only while there is room.
    if (slot.open_state != slot_state::kOpen || slot.accepted != 0) continue;
    const int code = app_.core().server_check(&slot.record);
    // A check result of 0 leaves the slot listening, and kMgrServerConnected accepts the caller.
    // Any other result is shown and the slot is reopened.
    if (code == 0) continue;
    if (code == plclink::kMgrServerConnected) {
      slot.accepted = static_cast<std::int16_t>(server_mode() ? AcceptServerUnit(slot) : AcceptUnit(slot));
      // A refused or failed caller is cut off by reopening its slot.
      if (slot.accepted == 0) slot.open_state = ReopenSlot(slot);
      continue;
    }
    ShowCodeText(code);
    slot.open_state = ReopenSlot(slot);
  }
}

// ------------------------------------------------------------ accepting

bool AlarmReceptionContext::IdentifyUnit(AlarmSlot& slot, CallerUnit& unit) {
  // The caller's address text is matched against each Ether station's ip_text, up to
  // kEtherStationMax records, and the first match wins.
  const std::string caller = field_text(slot.record.unit_name);
  const settingsfiles::EtherStationRecord* found = nullptr;
  if (app_.ether_list && !caller.empty()) {
    const auto& stations = app_.ether_list->stations;
    const std::size_t count = std::min<std::size_t>(stations.size(), settingsfiles::kEtherStationMax);
    for (std::size_t i = 0; i < count && found == nullptr; ++i) {
      if (ip_text(stations[i]) == caller) found = &stations[i];
    }
  }
  if (found == nullptr || !caller_station(found->station)) {
    // The port as the caller's socket has it, 0 to 65535.
    LogRefusal(slot, "refused: no unit has the address, port", static_cast<std::uint16_t>(slot.record.unit_word));
    return false;
  }
  slot.station = found->station;
  slot.record.line_word3 = found->station;
  slot.record.line_word4 = found->connection_type == kConnectionDirect ? kConnectionDirect : kConnectionOther;
  // A negative address word gives a timeout of 0.
  slot.record.timeout = static_cast<std::uint32_t>(std::max<std::int16_t>(found->address_word, 0));
  slot.record.connect_time = found->contact_time;
  unit.station = found->station;
  unit.contact = found->notify_contact;
  unit.keep_event = found->reception_number;
  unit.keep_minutes = found->reception_time;
  unit.answer_wait = found->contact_time;
  // The slot's fields are set before this check; a refusal here gets them reset when AcceptPass
  // reopens the slot from its listener record.
  if (app_.UnitStateOf(found->station).connected_by.load() != connected_by::kNone) {
    SheetShowError(sheetlink::kShowTextOnly,
                   with_number(app_.Message(msg::kUnitAlreadyConnected), found->station).c_str());
    return false;
  }
  return true;
}

void AlarmReceptionContext::KeepUnit(std::int16_t station) {
  // Thread mode raises the flags that CollectionStep takes and holds the station for
  // CollectKeptUnits. Otherwise the application's own collection is marked all new. Either way,
  // the call is counted and cycle_done cleared.
  if (thread_mode()) {
    full_publication = 1;
    if (app_.operating.load() != 0) change_pending = 1;
    restart = 1;
    app_.alarm_held[static_cast<std::size_t>(station)] = 1;
  } else {
    app_.collection.all_new = 1;
    if (app_.operating.load() != 0) app_.single_change_pending = 1;
  }
  app_.accepted_count.fetch_add(1);
  cycle_done = 0;
}

int AlarmReceptionContext::AcceptUnit(AlarmSlot& slot) {
  // 1.
  CallerUnit unit;
  if (!IdentifyUnit(slot, unit)) return 0;
  // 2.
  const int code = app_.core().server_connect(&slot.record);
  // Each failure returns 0, which makes AcceptPass reopen the slot.
  if (code != 0) {
    ShowCodeText(code);
    return 0;
  }
  // 3.
  PlcServerAttach(&slot.record);
  // 4.
  if (ServeUnitRequest(slot, unit) == 0) return 0;
  // 5.
  KeepUnit(unit.station);
  return 1;
}

bool AlarmReceptionContext::ReadUnitRequest(AlarmSlot& slot, std::int16_t (&words)[kRequestWords]) {
  const std::int16_t station = slot.station;
  // In server mode the caller is no station yet: the request names it.
  const bool unit_known = !server_mode();
  // Outside server mode, the station is marked answering for the read and marked silent again when
  // the read fails. In server mode the station is still 0, and its word is left alone.
  if (unit_known) SetStateWords(station, plctools::kStationAnswers);
  int code = 0;
  if (server_mode()) {
    const int number = kServerRequestBase + app_.datalogger_list->general.register_offset;
    // Reads from the special DT device at kServerRequestBase plus register_offset; for example, an
    // offset of 10 reads from the base plus 10.
    code = app_.core().read_request(&slot.record, station, plclink::kDeviceSpecialDT, number, kRequestWords, words);
  } else {
    const auto& g = app_.ether_list->general;
    code = PlcReadWords(work_, &slot.record, station, g.request_kind, g.request_number, kNoBank, kRequestWords,
                        words);
  }
  if (code == 0) return true;
  if (unit_known) SetStateWords(station, plctools::kStationSilent);
  SheetShowError(sheetlink::kShowTextOnly, app_.Message(alarm_msg::kRequestUnreadable).c_str());
  return false;
}

int AlarmReceptionContext::ServeUnitRequest(AlarmSlot& slot, const CallerUnit& unit) {
  const std::int16_t station = unit.station;
  // 1. A station in use by anyone else is not served.
  if (StateWord(station) != plctools::kStationSilent) {
    LogRefusal(slot, "refused: the station is in use, state", StateWord(station));
    return 0;
  }
  // 2.
  std::int16_t words[kRequestWords] = {};
  if (!ReadUnitRequest(slot, words)) return 0;
  const UnitRequest request = parse_unit_request(words, app_.alarm_reception_mode);
  if (!request.event) {
    SetStateWords(station, plctools::kStationSilent);
    LogRefusal(slot, "refused: no event relay in the request word", request.word);
    return 0;
  }
  UnitStateEntry& state = app_.UnitStateOf(station);
  // Set before the wait, so that IdentifyUnit in another slot refuses this unit in the meantime.
  state.connected_by = request.kind;
  const bool kept = request.kind == call_kind::kKept;
  SheetShowMessage(sheetlink::kShowWithOk,
                   app_.Message(kept ? alarm_msg::kKeptCall : alarm_msg::kOneShotCall).c_str());
  int result = 0;
  // The call is served only when the unit answers within answer_wait seconds and the contact pulse
  // succeeds; with no answer, no pulse is tried.
  const bool served = WaitForAnswer(slot, station, unit.answer_wait) == 1 && PulseNotifyContact(slot, unit, true) == 1;
  if (served) {
    SheetSetEvent(*request.event, 1);
    LogCall(slot, "event set, V", *request.event);
  }
  if (served && kept) {
    // 3. The unit stays for its time limit, or while its reception event
    // is on.
    if (unit.keep_minutes > 0) {
      // With a time limit, the keep starts now. Without one, the reception event is set, and
      // connect_time 0 leaves the keep to that event.
      state.connect_time = now();
    } else {
      SetEvent(unit.keep_event, 1);
      state.connect_time = 0;
    }
    result = 1;
  } else {
    // 4. A one-shot call, or one that could not be served, lets the unit go.
    if (served) {
      // A served one-shot call checks file events and then writes only the contact's 0.
      app_.cFile.CheckFileEvents(1);
      PulseNotifyContact(slot, unit, false);
    }
    state.connected_by = connected_by::kNone;
    state.connect_time = 0;
    SetStateWords(station, plctools::kStationSilent);
  }
  // 5.
  SheetShowMessage(sheetlink::kShowClose, nullptr);
  // The result is 1 only for a served kept call. The message shown before the wait is closed on
  // every path past the read.
  return result;
}

int AlarmReceptionContext::AcceptServerUnit(AlarmSlot& slot) {
  // The caller counts as station 0 until its request names its unit.
  slot.station = 0;
  slot.record.line_word3 = 0;
  slot.record.line_word4 = kConnectionOther;
  slot.record.timeout = kServerAddressWord;
  const int code = app_.core().server_connect(&slot.record);
  if (code != 0) {
    ShowCodeText(code);
    return 0;
  }
  std::int16_t words[kRequestWords] = {};
  if (!ReadUnitRequest(slot, words)) return 0;
  const UnitRequest request = parse_unit_request(words, app_.alarm_reception_mode);
  // Nothing of the caller is stored before its call is accepted: the unit
  // must be one of the list, free, and ask for a kept connection and an
  // event relay.
  settingsfiles::DataLoggerUnitRecord logger{};
  // Refusals come in this order: unknown unit, unit in use, one-shot call, no event relay.
  if (!caller_station(request.unit) || !app_.FindDataloggerUnit(request.unit, logger)) {
    LogRefusal(slot, "refused: no data-logger unit", request.unit);
    return 0;
  }
  if (StateWord(request.unit) != plctools::kStationSilent ||
      app_.UnitStateOf(request.unit).connected_by.load() != connected_by::kNone) {
    LogRefusal(slot, "refused: the unit is in use, unit", request.unit);
    return 0;
  }
  if (request.kind != call_kind::kKept) {
    LogRefusal(slot, "refused: a one-shot call, unit", request.unit);
    return 0;
  }
  if (!request.event) {
    LogRefusal(slot, "refused: no event relay in the request word", request.word);
    return 0;
  }
  commonlib::DluEntry entry{};
  entry.unit_no = request.unit;
  std::memcpy(entry.ip_address, slot.record.unit_name, sizeof entry.ip_address);
  entry.port = static_cast<std::uint16_t>(slot.record.unit_word);
  // The unit's address and port are stored; a failed store is only logged.
  if (commonlib_SetDluData(entry) == 0) app_.WriteMessageLog("commonlib_SetDluData Error", alarm_log::kDluStoreFailed);

  slot.station = request.unit;
  slot.record.line_word3 = request.unit;
  // From here on, the slot belongs to the named unit, which is marked answering and attached.
  SetStateWords(request.unit, plctools::kStationAnswers);
  PlcServerAttach(&slot.record);
  CallerUnit unit;
  UnitOfSlot(slot, unit);
  UnitStateEntry& state = app_.UnitStateOf(request.unit);
  state.connected_by = call_kind::kKept;
  SheetShowMessage(sheetlink::kShowWithOk, app_.Message(alarm_msg::kKeptCall).c_str());
  const bool served =
      WaitForAnswer(slot, request.unit, logger.answer_wait) == 1 && PulseNotifyContact(slot, unit, true) == 1;
  SheetShowMessage(sheetlink::kShowClose, nullptr);
  // An unserved call frees the unit, and returning 0 makes AcceptPass reopen the slot.
  if (!served) {
    state.connected_by = connected_by::kNone;
    SetStateWords(request.unit, plctools::kStationSilent);
    return 0;
  }
  SheetSetEvent(*request.event, 1);
  LogCall(slot, "event set, V", *request.event);
  // Without a reception event the keep gets a start time. Logger units have keep_minutes 0, so
  // SuperviseKeptUnits never finds that time expired, and the unit stays until its station goes
  // silent or the slots close.
  if (unit.keep_event >= 0) {
    SetEvent(unit.keep_event, 1);
    state.connect_time = 0;
  } else {
    state.connect_time = now();
  }
  KeepUnit(request.unit);
  return 1;
}

int AlarmReceptionContext::WaitForAnswer(AlarmSlot& slot, std::int16_t station, int wait_seconds) {
  const std::uint32_t start = app_.environment().tick();
  std::uint32_t slept = 0;
  // For example, take a wait of 2 s with pauses of 500 ms and a clock standing still. Probes run
  // after 0, 500, 1000, 1500, 2000 and 2500 ms of pauses, and the wait gives up after the last,
  // since only 2500 exceeds 2000. A negative wait counts as 0.
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(wait_seconds, 0)) * 1000u;
  for (;;) {
    if (ProbeStation(slot, station) == plctools::kStationAnswers) return 1;
    SheetShowMessage(sheetlink::kShowTextOnly,
                     with_number(app_.Message(alarm_msg::kWaitingForUnit), station).c_str());
    // The clock or the pauses taken, whichever says more: the wait ends
    // even when the clock stands still.
    const std::uint32_t waited = std::max(app_.environment().tick() - start, slept);
    if (waited > limit) {
      SheetShowMessage(sheetlink::kShowClose, nullptr);
      SheetShowError(sheetlink::kShowWithOk, with_number(app_.Message(alarm_msg::kUnitNoAnswer), station).c_str());
      return 0;
    }
    app_.environment().sleep(kAnswerProbeMs);
    slept += kAnswerProbeMs;
  }
}

int AlarmReceptionContext::PulseNotifyContact(AlarmSlot& slot, const CallerUnit& unit, bool on) {
  const std::int16_t station = unit.station;
  // Writes nothing and reports success unless the contact flag is 1 and the station answers.
  if (unit.contact.flag != 1 || StateWord(station) != plctools::kStationAnswers) return 1;
  int code = PlcWriteBit(work_, &slot.record, station, unit.contact.kind, kNoBank, unit.contact.number, 0);
  if (code == 0 && on) {
    // For on, the contact goes to 0 and then, after pulse_width tenths of a second, to 1; for
    // example, 5 gives 500 ms. For off, only the 0 is written.
    app_.environment().sleep(static_cast<std::uint32_t>(std::max<std::int16_t>(app_.settings.pulse_width, 0)) * 100u);
    code = PlcWriteBit(work_, &slot.record, station, unit.contact.kind, kNoBank, unit.contact.number, 1);
  }
  if (code == 0) return 1;
  // A failed write is shown and the station probed again, which can mark it silent for
  // DropSilentUnits.
  ShowNetError(code);
  ProbeStation(slot, station);
  return 0;
}

// ------------------------------------------------------------ kept units

bool AlarmReceptionContext::FinalCycleDone() {
  // Thread mode runs a handshake over several calls. A pending change restarts it, and the first
  // call asks for a final cycle. Only after CollectKeptUnits publishes that cycle does a call
  // clear both flags and return true.
  if (thread_mode()) {
    if (change_pending.exchange(0) != 0) return false;
    full_publication = 1;
    if (final_cycle_wanted.load() == 0) {
      final_cycle_wanted = 1;
      return false;
    }
    if (final_cycle_published.load() == 0) return false;
    final_cycle_wanted = 0;
    final_cycle_published = 0;
    return true;
  }
  return app_.SingleConnectionFinalCycleDone();
}

void AlarmReceptionContext::SuperviseKeptUnits() {
  for (AlarmSlot& slot : slots_) {
    if (slot.accepted == 0) continue;
    CallerUnit unit;
    if (!UnitOfSlot(slot, unit)) continue;
    UnitStateEntry& state = app_.UnitStateOf(unit.station);
    if (state.connected_by.load() != call_kind::kKept) continue;
    // An active reception event keeps the unit and clears its start time.
    if (unit.keep_event >= 0 && SheetGetEvent(unit.keep_event) != 0) {
      state.connect_time = 0;
      continue;
    }
    const std::uint32_t since = state.connect_time.load();
    // For example, keep_minutes 5 is 300000 ms: a keep started at tick 1000 expires once now()
    // passes 301000.
    const bool expired =
        since != 0 && unit.keep_minutes > 0 && now() - since > static_cast<std::uint32_t>(unit.keep_minutes) * 60000u;
    // Units whose start time is still within the limit stay. The rest are released only once
    // FinalCycleDone says so, and are otherwise checked again at the next step.
    if (since != 0 && !expired) continue;
    if (FinalCycleDone()) ReleaseUnit(slot, unit);
  }
}

void AlarmReceptionContext::ReleaseUnit(AlarmSlot& slot, const CallerUnit& unit) {
  const std::int16_t station = unit.station;
  char number[32];
  // For example, station 7 shows the progress text, then " 7 : ", then the disconnecting text.
  std::snprintf(number, sizeof number, " %d : ", station);
  SheetShowMessage(sheetlink::kShowTextOnly,
                   (app_.Message(msg::kUnitProgress) + number + app_.Message(msg::kUnitDisconnecting)).c_str());
  PulseNotifyContact(slot, unit, false);
  if (thread_mode()) {
    LetStationGo(station);
    full_publication = 1;
  } else {
    app_.collection.all_new = 1;
  }
  // The state word and the unit state change between HoldWorker and ReleaseWorker.
  app_.HoldWorker();
  SetStateWords(station, plctools::kStationSilent);
  UnitStateEntry& state = app_.UnitStateOf(station);
  state.connected_by = connected_by::kNone;
  state.connect_time = 0;
  app_.ReleaseWorker();
  slot.accepted = 0;
  slot.open_state = ReopenSlot(slot);
  app_.accepted_count.fetch_sub(1);
  last_released = station;
  SheetShowMessage(sheetlink::kShowClose, nullptr);
}

void AlarmReceptionContext::DropSilentUnits() {
  bool dropped = false;
  for (AlarmSlot& slot : slots_) {
    // A caller whose station word went silent, as after a failed probe or write, is dropped. One
    // notice covers all callers dropped in a step.
    if (slot.accepted == 0 || StateWord(slot.station) != plctools::kStationSilent) continue;
    CallerUnit unit;
    // The reception event of the caller's own unit goes off.
    if (UnitOfSlot(slot, unit)) SetEvent(unit.keep_event, 0);
    UnitStateEntry& state = app_.UnitStateOf(slot.station);
    state.connected_by = connected_by::kNone;
    state.connect_time = 0;
    LetStationGo(slot.station);
    slot.accepted = 0;
    slot.open_state = ReopenSlot(slot);
    app_.accepted_count.fetch_sub(1);
    dropped = true;
  }
  if (dropped) SheetShowError(sheetlink::kShowTextOnly, app_.Message(alarm_msg::kCallersDropped).c_str());
}

}  // namespace tavro
