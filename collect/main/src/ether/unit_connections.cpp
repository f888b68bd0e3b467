/*
 * Manages the Ethernet units of the station list. Each unit is connected when one of its trigger
 * events is on, announced by an event and a contact written to it, and disconnected after a
 * one-shot cycle, a silent station, an expired time limit or its second trigger going off. The
 * main loop calls Step once a pass. Without the Ethernet-thread mode the main task and the shared
 * work block serve every unit. In that mode Step only starts one polling thread per call and
 * removes ended ones, and the thread checks work through the thread's own record and work block
 * (UnitSide). Each unit's entry moves from not connected to connected, possibly contact pending,
 * then announced, and back to not connected, and connected_count follows every open and close.
 */
#include "ether/unit_connections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "commonlib/dlu_entry.h"
#include "commonlib/library.h"
#include "commonlib/messages.h"
#include "platform/text.h"
#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"
#include "threads/tavro_thread.h"

namespace tavro {

namespace {

// The width a progress message has for a unit name and the text after it.
constexpr std::size_t kMessageChars = 78;
// Passed as the bank of every contact write.
constexpr std::int16_t kNoBank = -1;
// Connection types the unit understands: 1 stays, any other is 2.
constexpr std::int16_t kConnectionDirect = 1;
constexpr std::int16_t kConnectionOther = 2;
// Unit-kind words of the server mode: a unit the server data marks as an
// Ethernet type, and any other.
constexpr std::int16_t kServerUnitEthernet = 2;
constexpr std::int16_t kServerUnitOther = 3;
constexpr std::int16_t kEthernetTypeMark = 1;
// The width of the server's address field; CurrentAddress adds one byte for the terminator.
constexpr std::size_t kServerAddressChars = sizeof(commonlib::DluEntry::ip_address);

// A trigger or event setting is active only when its flag is exactly 1.
bool enabled(const settingsfiles::SettingTrigger& trigger) { return trigger.flag == 1; }

template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // The field is zeroed and at most N - 1 bytes are copied, so it always ends with a terminator
  // and a longer text is cut.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N - 1, text.size()));
}

}  // namespace

// ------------------------------------------------------------ helpers

void EventRelays::read() { SheetReadEvents(&table); }

bool EventRelays::on(int event) const {
  // An event number outside the table counts as off, so -1 never indexes it.
  return event >= 0 && event < sheetlink::kEventCount && table.state[event] != 0;
}

std::string unit_task_name(int station) {
  char text[32];
  // Station 7 gives the main task name followed by " [07]".
  std::snprintf(text, sizeof text, "%s [%02d]", kMainTaskName, station);
  return text;
}

std::string cut_unit_name(const std::string& name, std::size_t tail_chars) {
  // With a tail of 20 characters the room is 58; a 60-byte name is cut to 58 bytes.
  const std::size_t room = kMessageChars > tail_chars ? kMessageChars - tail_chars : 0;
  if (name.size() <= room) return name;
  std::string cut = name.substr(0, room);
  // Whether the last byte is a lead byte depends on the bytes before it.
  std::size_t i = 0;
  while (i < cut.size()) {
    // Walks from the start, a lead byte and its follower as one pair. If the cut leaves a lead
    // byte last, without its second byte, it becomes a space.
    if (platform::is_cp932_lead_byte(static_cast<unsigned char>(cut[i]))) {
      if (i + 1 == cut.size()) {
        cut[i] = ' ';
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return cut;
}

std::uint32_t EtherUnitManager::now() const {
  // 0 stands for "not set" in the unit states.
  const std::uint32_t tick = app_.environment().tick();
  // The last_failed and connect_time checks compare against 0, so a tick that wraps to 0 is taken
  // as 1.
  return tick == 0 ? 1 : tick;
}

const EtherList* EtherUnitManager::list() const {
  // The server mode uses the server's unit list, else the station list; either may be null, and
  // Step then does nothing.
  return app_.settings.server_mode != 0 ? app_.server_units.get() : app_.ether_list.get();
}

const std::vector<UnitRecord>& EtherUnitManager::units() const {
  // Without a list the loops over the units run zero times.
  static const std::vector<UnitRecord> none;
  const EtherList* l = list();
  return l != nullptr ? l->stations : none;
}

const UnitGeneral& EtherUnitManager::general() const {
  static const UnitGeneral none{};
  const EtherList* l = list();
  return l != nullptr ? l->general : none;
}

void EtherUnitManager::ShowProgress(const std::string& text) {
  SheetShowMessage(sheetlink::kShowTextOnly, text.c_str());
}

void EtherUnitManager::CloseProgress() { SheetShowMessage(sheetlink::kShowClose, nullptr); }

// ------------------------------------------------------------ main loop

void EtherUnitManager::Step() {
  if (list() == nullptr) return;
  const bool threads = app_.settings.ether_thread_mode != 0;
  const UnitGeneral& g = general();
  EventRelays events;
  events.read();
  // 2.
  if (!threads && app_.connected_count.load() > 0) {
    UnitSide side{&app_.MainTask, &app_.work, nullptr};
    for (std::size_t i = 0; i < units().size(); ++i) {
      if (app_.UnitStateOf(units()[i].station).state.load() == unit_state::kAnnounced) {
        DisconnectCheck(side, static_cast<int>(i), events);
      }
    }
  }
  // 3.
  if (g.max_units > 0) {
    ConnectRequestQueue(queue, events);
  }
  // 4.
  if (app_.connected_count.load() < g.max_units) {
    // Read again, because the queue may have just set a trigger event.
    events.read();
    ConnectPass(events);
  }
  // 5.
  if (threads) RemoveEndedThreads();
}

void EtherUnitManager::ConnectPass(const EventRelays& events) {
  const bool threads = app_.settings.ether_thread_mode != 0;
  const UnitGeneral& g = general();
  UnitSide side{&app_.MainTask, &app_.work, nullptr};
  // The loop stops as soon as connected_count reaches max_units.
  for (std::size_t i = 0; i < units().size() && app_.connected_count.load() < g.max_units; ++i) {
    const UnitRecord& unit = units()[i];
    if (app_.UnitStateOf(unit.station).state.load() != unit_state::kNotConnected) continue;
    const int trigger = ConnectCondition(unit, events);
    if (trigger == 0) continue;
    if (threads) {
      // A station that already has a thread is skipped, even while that thread is ending.
      const bool served = std::any_of(app_.EtherThreadList.begin(), app_.EtherThreadList.end(),
                                      [&](const auto& t) { return t->station() == unit.station; });
      if (served) continue;
      auto thread = std::make_unique<CEtherThread>(app_, static_cast<int>(i), unit.station);
      // A thread that fails to start is destroyed here, and a later step tries again.
      if (thread->Start()) {
        std::lock_guard lock(app_.ether_threads_lock);
        app_.EtherThreadList.push_back(std::move(thread));
      }
      // One new thread per step; it makes the attempt itself.
      return;
    }
    ConnectAttempt(side, static_cast<int>(i), trigger);
  }
  if (!threads) {
    // Runs for every unit each pass, so a connected or contact-pending unit has its announcement
    // tried again.
    for (std::size_t i = 0; i < units().size(); ++i) InformConnected(side, static_cast<int>(i));
  }
}

void EtherUnitManager::RemoveEndedThreads() {
  auto& list = app_.EtherThreadList;
  // A thread counts as ended only when it was asked to stop and has also ended.
  const auto ended = [](const std::unique_ptr<CEtherThread>& t) { return t->stop_flag.load() != 0 && t->ended(); };
  std::vector<std::unique_ptr<CEtherThread>> gone;
  {
    std::lock_guard lock(app_.ether_threads_lock);
    // Running threads stay at the front in their order; the ended ones are moved to the back.
    const auto removed = std::stable_partition(list.begin(), list.end(), [&](const auto& t) { return !ended(t); });
    if (removed == list.end()) return;
    std::move(removed, list.end(), std::back_inserter(gone));
    list.erase(removed, list.end());
  }
  // Ended threads are joined outside the lock.
  gone.clear();
  // While operating, the removal is reported as a connection change to the spreadsheet side.
  if (app_.operating.load() != 0) app_.single_change_pending = 1;
}

// ------------------------------------------------------------ a thread's checks

void EtherUnitManager::ThreadConnectCheck(CEtherThread& thread) {
  const int index = thread.connection_index();
  // connection_index is the unit's index in units(); an index out of range does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= units().size()) return;
  const UnitRecord& unit = units()[static_cast<std::size_t>(index)];
  UnitSide side{&thread.private_open, &thread.private_work, &thread};
  EventRelays events;
  events.read();
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  if (state.state.load() == unit_state::kNotConnected) {
    const int trigger = ConnectCondition(unit, events);
    if (trigger != 0) ConnectAttempt(side, index, trigger);
  }
  // Runs even when no attempt was made or it failed; InformConnected acts only on connected and
  // contact-pending units.
  InformConnected(side, index);
}

void EtherUnitManager::ThreadDisconnectCheck(CEtherThread& thread) {
  const int index = thread.connection_index();
  if (index < 0 || static_cast<std::size_t>(index) >= units().size()) return;
  const UnitRecord& unit = units()[static_cast<std::size_t>(index)];
  if (app_.UnitStateOf(unit.station).state.load() != unit_state::kAnnounced) return;
  EventRelays events;
  events.read();
  DisconnectCheck(UnitSide{&thread.private_open, &thread.private_work, &thread}, index, events);
}

void EtherUnitManager::CloseThreadUnit(CEtherThread& thread) {
  const int index = thread.connection_index();
  if (index < 0 || static_cast<std::size_t>(index) >= units().size()) return;
  const UnitRecord& unit = units()[static_cast<std::size_t>(index)];
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  const std::int16_t now_state = state.state.load();
  // Only an open unit is closed, so a unit closed before does not lower connected_count twice.
  if (now_state != unit_state::kConnected && now_state != unit_state::kAnnounced &&
      now_state != unit_state::kContactPending) {
    return;
  }
  UnitSide side{&thread.private_open, &thread.private_work, &thread};
  FillRecord(side, index);
  // The task number stored when the unit connected goes with the close.
  thread.private_open.task_number = app_.unit_task[static_cast<std::size_t>(index)];
  PlcClose(&thread.private_open);
  state.connected_by = connected_by::kNone;
  state.state = unit_state::kNotConnected;
  state.connect_time = 0;
  app_.connected_count.fetch_sub(1);
}

// Resets the state of every unit connected by a trigger and returns main-task records for them; no
// close is called here. The loop stops after as many units as were connected when it began.
std::vector<plclink::OpenRecord> EtherUnitManager::TakeUnitsToClose() {
  std::vector<plclink::OpenRecord> records;
  int closed = 0;
  const int connected = app_.connected_count.load();
  for (std::size_t i = 0; i < units().size() && closed < connected; ++i) {
    const UnitRecord& unit = units()[i];
    UnitStateEntry& state = app_.UnitStateOf(unit.station);
    const std::int16_t by = state.connected_by.load();
    if (by != connected_by::kFirstTrigger && by != connected_by::kSecondTrigger) continue;
    // Each record starts as a copy of the main task.
    plclink::OpenRecord& record = records.emplace_back(app_.MainTask);
    FillRecord(UnitSide{&record, &app_.work, nullptr}, static_cast<int>(i));
    record.task_number = app_.unit_task[i];
    state.connected_by = connected_by::kNone;
    state.state = unit_state::kNotConnected;
    state.connect_time = 0;
    app_.connected_count.fetch_sub(1);
    ++closed;
  }
  return records;
}

plclink::OpenRecord* EtherUnitManager::ConnectedRecord(std::int16_t station) {
  // Only the main task has such records; in the thread mode, and for an unknown or unconnected
  // station, the answer is null.
  if (app_.settings.ether_thread_mode != 0) return nullptr;
  const std::vector<UnitRecord>& all = units();
  const auto unit = std::ranges::find(all, station, &UnitRecord::station);
  if (unit == all.end() || app_.UnitStateOf(station).connected_by.load() == connected_by::kNone) return nullptr;
  const auto i = static_cast<std::size_t>(unit - all.begin());
  // Grown to the station maximum on first use, one record per unit index.
  if (unit_records_.size() < settingsfiles::kEtherStationMax) unit_records_.resize(settingsfiles::kEtherStationMax);
  plclink::OpenRecord& record = unit_records_[i];
  // The main task as it is when it serves this unit (AimAtUnit), in a
  // record of the unit's own.
  record = app_.MainTask;
  FillRecord(UnitSide{&record, &app_.work, nullptr}, static_cast<int>(i));
  record.task_number = app_.unit_task[i];
  return &record;
}

// ------------------------------------------------------------ connecting

int EtherUnitManager::ConnectCondition(const UnitRecord& unit, const EventRelays& events) {
  int trigger = 0;
  std::int16_t event = -1;
  // When both triggers are on, the first wins.
  if (enabled(unit.first_trigger) && events.on(unit.first_trigger.number)) {
    trigger = connected_by::kFirstTrigger;
    event = unit.first_trigger.number;
  } else if (enabled(unit.second_trigger) && events.on(unit.second_trigger.number)) {
    trigger = connected_by::kSecondTrigger;
    event = unit.second_trigger.number;
  }
  if (trigger == 0) return 0;
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  // A unit already connected by a trigger gets its event reset and an error message, and no
  // attempt.
  if (state.connected_by.load() != connected_by::kNone) {
    SheetSetEvent(event, 0);
    SheetShowError(sheetlink::kShowTextOnly,
                   with_number(app_.Message(msg::kUnitAlreadyConnected), unit.station).c_str());
    return 0;
  }
  const UnitGeneral& g = general();
  // With a retry interval of 5, a failed unit waits 5000 ms after its last failure; an interval of
  // 0 tries again at once.
  if (state.failed.load() > 0 && g.retry_interval != 0) {
    const std::uint32_t waited = now() - state.last_failed.load();
    if (waited < static_cast<std::uint32_t>(g.retry_interval) * 1000u) return 0;
  }
  return trigger;
}

int EtherUnitManager::ConnectAttempt(UnitSide side, int unit_index, int trigger) {
  const UnitRecord& unit = units()[static_cast<std::size_t>(unit_index)];
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  // Only the main task shows progress; a thread connects without a message.
  const bool manager = side.thread == nullptr;
  // 1.
  if (manager) {
    char station[32];
    std::snprintf(station, sizeof station, " %d : ", unit.station);
    char attempt[32];
    // The attempt number is the failures so far plus one, so the third attempt follows two
    // failures.
    std::snprintf(attempt, sizeof attempt, " ( %d", state.failed.load() + 1);
    ShowProgress(app_.Message(msg::kUnitProgress) + station + app_.Message(msg::kUnitConnecting) + attempt +
                 app_.Message(msg::kUnitAttempt));
  }
  // 2.
  if (OpenUnit(side, unit_index) == 1) {
    // ConnectAttempt takes the task number from the record the open filled and keeps it per unit
    // for later closes.
    app_.unit_task[static_cast<std::size_t>(unit_index)] = side.record->task_number;
    if (side.thread != nullptr) {
      CEtherThread& t = *side.thread;
      // The thread's next cycle publishes every record and starts afresh, and any final cycle
      // asked for before is dropped.
      t.SetFullPublication(1);
      if (app_.operating.load() != 0) t.change_pending = 1;
      t.collection.restart = 1;
      t.final_cycle_wanted = 0;
    } else {
      // The main collection's next publication sends every record.
      app_.collection.all_new = 1;
      if (app_.operating.load() != 0) app_.single_change_pending = 1;
      app_.callPassActive = 0;
    }
    app_.connected_count.fetch_add(1);
    // connect_time stays 0 without a time limit, and DisconnectCheck then never lets the limit
    // expire.
    state.connect_time = unit.time_limit > 0 ? now() : 0;
    state.connected_by = static_cast<std::int16_t>(trigger);
    state.state = unit_state::kConnected;
    state.failed = 0;
    state.last_failed = 0;
    if (manager) CloseProgress();
    return 1;
  }
  // 3.
  const UnitGeneral& g = general();
  // With a retry count of 3, the first three failures are counted and tried again; the fourth
  // resets the count and turns the trigger event off, so there are no more attempts until the
  // event is set again. A count of 0 gives up at the first failure.
  if (g.retry_count != 0 && state.failed.load() < g.retry_count) {
    state.last_failed = now();
    state.failed.fetch_add(1);
  } else {
    state.last_failed = 0;
    state.failed = 0;
    if (manager) CloseProgress();
    const auto& t = trigger == connected_by::kFirstTrigger ? unit.first_trigger : unit.second_trigger;
    SheetSetEvent(t.number, 0);
  }
  return 0;
}

std::string EtherUnitManager::CurrentAddress(const UnitRecord& unit) const {
  // Outside the server mode the unit's configured address is used; the server mode asks for the
  // address the station called in from, which may be empty.
  if (app_.settings.server_mode == 0) return ip_text(unit);
  char address[kServerAddressChars + 1] = {};
  commonlib_GetIPAddr(unit.station, address);
  // strnlen keeps the copy within the field even without a terminator.
  return std::string(address, strnlen(address, kServerAddressChars));
}

std::int16_t EtherUnitManager::UnitKind(const UnitRecord& unit) const {
  // Outside the server mode every unit has the unit kind of the settings.
  if (app_.settings.server_mode == 0) return app_.settings.ether_unit;
  settingsfiles::DataLoggerUnitRecord server{};
  // A station the server data does not hold counts as another kind.
  const bool ethernet = app_.FindDataloggerUnit(unit.station, server) && server.ether_type == kEthernetTypeMark;
  return ethernet ? kServerUnitEthernet : kServerUnitOther;
}

void EtherUnitManager::FillRecord(UnitSide side, int unit_index) {
  const auto i = static_cast<std::size_t>(unit_index);
  // Uses the address stored by the last successful OpenUnit for this unit.
  FillRecord(side, units()[i], addresses_[i]);
}

void EtherUnitManager::FillRecord(UnitSide side, const UnitRecord& unit, const std::string& address) {
  plclink::OpenRecord& r = *side.record;
  // Callers that close the unit set the task number afterwards from unit_task.
  r.task_number = 0;
  put_text(r.task_name, unit_task_name(unit.station));
  r.port_kind = plclink::kPortEthernet17;
  put_text(r.text2, field_text(unit.unit_name));
  r.connect_time = unit.contact_time;
  r.unit_word = unit.port;
  r.line_word2 = static_cast<std::uint16_t>(unit.pc_port);
  r.line_word3 = unit.station;
  // Any connection type other than 1 is sent as 2.
  r.line_word4 = unit.connection_type == kConnectionDirect ? kConnectionDirect : kConnectionOther;
  // A negative address word gives a timeout of 0.
  r.timeout = static_cast<std::uint32_t>(std::max<std::int16_t>(unit.address_word, 0));
  r.port_number = unit.own_station;
  put_text(r.unit_name, address);
  r.unit_kind = UnitKind(unit);
}

void EtherUnitManager::AimAtUnit(UnitSide side, int unit_index) {
  // A thread's record serves its unit alone; the main task serves each
  // connected unit in turn.
  if (side.thread != nullptr) return;
  FillRecord(side, unit_index);
  side.record->task_number = app_.unit_task[static_cast<std::size_t>(unit_index)];
}

int EtherUnitManager::OpenUnit(UnitSide side, int unit_index) {
  const UnitRecord& unit = units()[static_cast<std::size_t>(unit_index)];
  // 1. A unit of the server mode that has not called in has no address to
  // be reached at.
  const std::string address = CurrentAddress(unit);
  // An empty address means an error message and no open.
  if (address.empty()) {
    SheetShowError(sheetlink::kShowWithOk, with_number(app_.Message(msg::kStationSilent), unit.station).c_str());
    return 0;
  }
  FillRecord(side, unit, address);
  // 2.
  const int code = PlcOpen(app_.frame_id(), side.work, side.record);
  if (code != 0) {
    char text[512] = {};
    QorGetErrMsg(code, text);
    // When no text is found for the code, the number itself is shown.
    if (text[0] == '\0') std::snprintf(text, sizeof text, "%d", code);
    SheetShowError(sheetlink::kShowWithOk, text);
    return 0;
  }
  // 3.
  const std::int16_t station = unit.station;
  int checked = PlcCheckStation(side.work, side.record, station);
  // The station is checked a second time only when the main task's port is of kind
  // kPortEthernet17.
  if (checked != 0 && app_.MainTask.port_kind == plclink::kPortEthernet17) {
    checked = PlcCheckStation(side.work, side.record, station);
  }
  char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
  if (checked != 0) {
    commonlib_K_neterr(side.work->node, side.work->command, static_cast<std::int16_t>(checked),
                       app_.settings.language, text);
  }
  // 4.
  const auto s = static_cast<std::size_t>(station);
  // Success needs both a zero check result and the work block marking the station as answering;
  // the main work block is marked too, and the address is remembered for FillRecord.
  if (s < plctools::kStations && checked == 0 && side.work->station_state[s] == plctools::kStationAnswers) {
    app_.work.station_state[s] = plctools::kStationAnswers;
    addresses_[static_cast<std::size_t>(unit_index)] = address;
    return 1;
  }
  if (text[0] != '\0') SheetShowError(sheetlink::kShowWithOk, text);
  // A unit that opened but failed its check is closed again.
  PlcClose(side.record);
  return 0;
}

void EtherUnitManager::InformConnected(UnitSide side, int unit_index) {
  const UnitRecord& unit = units()[static_cast<std::size_t>(unit_index)];
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  const std::int16_t now_state = state.state.load();
  // 1.
  if (enabled(unit.connected_event) && now_state == unit_state::kConnected) {
    SheetSetEvent(unit.connected_event.number, 1);
  }
  // 2.
  if (enabled(unit.notify_contact) &&
      (now_state == unit_state::kConnected || now_state == unit_state::kContactPending)) {
    AimAtUnit(side, unit_index);
    const int code = PlcWriteBit(side.work, side.record, unit.station, unit.notify_contact.kind, kNoBank,
                                 unit.notify_contact.number, 1);
    if (code != 0) {
      char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
      if (commonlib_K_neterr(side.work->node, side.work->command, static_cast<std::int16_t>(code),
                             app_.settings.language, text) != 0 &&
          text[0] != '\0') {
        SheetShowError(sheetlink::kShowTextOnly, text);
      }
      if (side.thread != nullptr) {
        side.work->station_state[side.work->node] = plctools::kStationSilent;
      } else {
        app_.ProbeStation(side.work->node);
      }
      state.state = unit_state::kContactPending;
      return;
    }
  }
  // 3. A contact written again completes the announcement too.
  if (now_state == unit_state::kConnected || now_state == unit_state::kContactPending) {
    // Reached after a successful write, or when no contact is configured.
    state.state = unit_state::kAnnounced;
  }
  if (side.thread != nullptr && state.state.load() == unit_state::kAnnounced) {
    // Only a thread records the announcement in unit_announced.
    app_.unit_announced[static_cast<std::size_t>(unit_index)] = 1;
  }
}

// ------------------------------------------------------------ disconnecting

bool EtherUnitManager::FinalCycleDone(UnitSide side) {
  CEtherThread* t = side.thread;
  if (t == nullptr) return app_.SingleConnectionFinalCycleDone();
  // A connection change shown to the spreadsheet side first: the next
  // check starts the hand-shake.
  if (t->change_pending.exchange(0) != 0) return false;
  t->SetFullPublication(1);
  // The first call asks for a final cycle; later calls return false until the thread reports it
  // published. Both flags are then cleared, so one call asks and at least one more sees it done.
  if (t->final_cycle_wanted.load() == 0) {
    t->final_cycle_wanted = 1;
    return false;
  }
  if (t->final_cycle_published.load() == 0) return false;
  t->final_cycle_wanted = 0;
  t->final_cycle_published = 0;
  return true;
}

void EtherUnitManager::DisconnectCheck(UnitSide side, int unit_index, const EventRelays& events) {
  const UnitRecord& unit = units()[static_cast<std::size_t>(unit_index)];
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  if (state.state.load() != unit_state::kAnnounced) return;
  const auto s = static_cast<std::size_t>(unit.station);
  // A unit connected by its first trigger is a one-shot read.
  if (state.connected_by.load() == connected_by::kFirstTrigger) {
    // A one-shot read: one complete, published cycle, then the unit goes.
    if (FinalCycleDone(side)) {
      Disconnect(side, unit_index);
      SheetSetEvent(unit.first_trigger.number, 0);
    }
    return;
  }
  if (state.connected_by.load() != connected_by::kSecondTrigger) return;
  // The main task keeps one remembered station and each thread its own. It is set once the second
  // trigger's event goes off, so the disconnect goes on even if the event comes back on before the
  // final cycle is done.
  std::int16_t& remembered = side.thread != nullptr ? side.thread->disconnect_station : disconnect_station;
  // A silent station is disconnected at once, without a final cycle.
  if (s < plctools::kStations && side.work->station_state[s] == plctools::kStationSilent) {
    Disconnect(side, unit_index);
    SheetSetEvent(unit.second_trigger.number, 0);
    if (remembered == unit.station) remembered = -1;
    return;
  }
  const std::uint32_t since = state.connect_time.load();
  // A time limit of 10 minutes expires 600000 ms after the connection; a connect_time of 0 never
  // expires.
  const bool expired = unit.time_limit > 0 && since != 0 &&
                       now() - since > static_cast<std::uint32_t>(unit.time_limit) * 60000u;
  if (!events.on(unit.second_trigger.number)) remembered = unit.station;
  if (!expired && remembered != unit.station) return;
  if (FinalCycleDone(side)) {
    Disconnect(side, unit_index);
    SheetSetEvent(unit.second_trigger.number, 0);
    if (remembered == unit.station) remembered = -1;
  }
}

std::string EtherUnitManager::DisconnectText(const UnitRecord& unit) {
  const std::string tail = app_.Message(msg::kUnitDisconnecting);
  const std::string name = field_text(unit.unit_name);
  // A unit without a name is shown by its station number; a named one by its name, cut to leave
  // room for the text after it.
  if (name.empty()) {
    char station[32];
    std::snprintf(station, sizeof station, " %d : ", unit.station);
    return app_.Message(msg::kUnitProgress) + station + tail;
  }
  return cut_unit_name(name, tail.size()) + " : " + tail;
}

void EtherUnitManager::Disconnect(UnitSide side, int unit_index) {
  const UnitRecord& unit = units()[static_cast<std::size_t>(unit_index)];
  UnitStateEntry& state = app_.UnitStateOf(unit.station);
  const auto s = static_cast<std::size_t>(unit.station);
  const bool manager = side.thread == nullptr;
  AimAtUnit(side, unit_index);
  PlcSelectStation(side.record, unit.station);
  // The contact is reset, and progress shown, only while the station still answers.
  const bool answers = s < plctools::kStations && side.work->station_state[s] == plctools::kStationAnswers;
  if (manager && answers) ShowProgress(DisconnectText(unit));
  if (answers && enabled(unit.notify_contact)) {
    const int code = PlcWriteBit(side.work, side.record, unit.station, unit.notify_contact.kind, kNoBank,
                                 unit.notify_contact.number, 0);
    if (code != 0) {
      char text[COMMONLIB_NETERR_TEXT_SIZE] = {};
      commonlib_K_neterr(side.work->node, side.work->command, static_cast<std::int16_t>(code),
                         app_.settings.language, text);
      if (text[0] != '\0') SheetShowError(sheetlink::kShowTextOnly, text);
    }
  }
  state.connected_by = connected_by::kNone;
  state.state = unit_state::kNotConnected;
  state.connect_time = 0;
  // AimAtUnit fills nothing for a thread's record, so the close gets the unit's fields and task
  // number here.
  FillRecord(side, unit_index);
  side.record->task_number = app_.unit_task[static_cast<std::size_t>(unit_index)];
  PlcClose(side.record);
  if (s < plctools::kStations) {
    // Both the side's work block and the main one mark the station silent.
    side.work->station_state[s] = plctools::kStationSilent;
    app_.work.station_state[s] = plctools::kStationSilent;
  }
  app_.connected_count.fetch_sub(1);
  if (app_.operating.load() != 0) {
    if (manager) {
      app_.single_change_pending = 1;
    } else {
      side.thread->change_pending = 1;
    }
  }
  if (!manager) {
    side.thread->LastCycleAfterDisconnect();
  } else if (answers) {
    CloseProgress();
  }
}

// ------------------------------------------------------------ connect-all

void EtherUnitManager::ConnectRequestQueue(ConnectQueue& q, const EventRelays& events) {
  const UnitGeneral& g = general();
  // 1.
  if (enabled(g.hold) && events.on(g.hold.number)) return;
  // 2.
  if (enabled(g.cancel) && events.on(g.cancel.number)) {
    // Cancel empties the queue and turns off the connect-all and cancel events.
    q.clear();
    if (enabled(g.connect_all) && events.on(g.connect_all.number)) SheetSetEvent(g.connect_all.number, 0);
    SheetSetEvent(g.cancel.number, 0);
    return;
  }
  // 3.
  if (!enabled(g.connect_all)) return;
  if (events.on(g.connect_all.number)) {
    q.clear();
    std::size_t n = 0;
    for (const UnitRecord& unit : units()) {
      // Every unit with an active first trigger is queued in list order; units beyond the queue's
      // slots are left out.
      if (enabled(unit.first_trigger) && n < q.events.size()) q.events[n++] = unit.first_trigger.number;
    }
    q.head = q.events[0];
    SheetSetEvent(g.connect_all.number, 0);
  }
  // The unit before has finished when the event at the head is off.
  if (q.events[0] == -1 || events.on(q.head)) return;
  const std::int16_t next = q.events[0];
  SheetSetEvent(next, 1);
  q.head = next;
  // The queue moves up one slot, and the last slot becomes empty.
  std::copy(q.events.begin() + 1, q.events.end(), q.events.begin());
  q.events.back() = -1;
}

}  // namespace tavro
