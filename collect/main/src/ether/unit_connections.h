// The Ethernet unit connections: a unit whose trigger event is set is
// connected, announced (connected event, notify contact), collected and
// let go again. The manager runs on the main loop every 500 ms. In the
// Ethernet-thread mode it only makes one polling thread per unit that asks
// to be connected and removes ended threads; the thread connects, watches
// and disconnects its own unit on its private record. Without that mode the
// manager does all of it on the main task, one unit at a time, and shows
// its progress.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plclink/records.h"
#include "plctools/records.h"
#include "settingsfiles/ether_file.h"
#include "sheetlink/records.h"
#include "units/unit_lists.h"

namespace tavro {

class CTavroApp;
class CEtherThread;

// connected-by.
namespace connected_by {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kFirstTrigger = 1;
inline constexpr std::int16_t kSecondTrigger = 2;
}  // namespace connected_by

// The connection state of a unit.
namespace unit_state {
inline constexpr std::int16_t kNotConnected = 0;
inline constexpr std::int16_t kConnected = 1;      // not yet announced
inline constexpr std::int16_t kAnnounced = 2;
inline constexpr std::int16_t kContactPending = 3;  // the notify contact is written again
}  // namespace unit_state

// The connection state of one station's unit. Each entry is written by the
// one context that serves the unit (its thread, or the main loop) and read
// by the others.
struct UnitStateEntry {
  // Tick (ms) of the connection when the unit has a time limit; 0 none.
  std::atomic<std::uint32_t> connect_time{0};
  std::atomic<std::int16_t> connected_by{connected_by::kNone};
  std::atomic<std::int16_t> state{unit_state::kNotConnected};
  // Tick (ms) of the last failed attempt, and how many failed in a row.
  std::atomic<std::uint32_t> last_failed{0};
  std::atomic<std::int16_t> failed{0};

  void clear() {
    connect_time = 0;
    connected_by = connected_by::kNone;
    state = unit_state::kNotConnected;
    last_failed = 0;
    failed = 0;
  }
};

using UnitRecord = settingsfiles::EtherStationRecord;
using UnitGeneral = settingsfiles::EtherGeneralRecord;

// The event relays as one reading.
class EventRelays {
 public:
  void read();
  bool on(int event) const;
  sheetlink::EventTable table{};
};

// The queue of the connect-all trigger: the first-trigger events of the
// units still to be read, one after another.
struct ConnectQueue {
  static constexpr int kSize = settingsfiles::kEtherStationMax;
  ConnectQueue() { clear(); }
  void clear() {
    events.fill(-1);
    head = -1;
  }
  std::array<std::int16_t, kSize> events;
  std::int16_t head;
};

// Whom a unit step works for: the main loop (on the main task and the
// application's work block and flags) or a polling thread (on its private
// record and work block and its own flags).
struct UnitSide {
  plclink::OpenRecord* record;
  plctools::PlcWorkBlock* work;
  CEtherThread* thread;  // null: the main loop
};

class EtherUnitManager {
 public:
  explicit EtherUnitManager(CTavroApp& app) : app_(app) {}

  // The main loop's step (port kinds 8 and 9).
  void Step();
  // The connect check of a polling thread (its step).
  void ThreadConnectCheck(CEtherThread& thread);
  // A polling thread's disconnect check of its own unit.
  void ThreadDisconnectCheck(CEtherThread& thread);
  // A thread's unit closes when the thread is stopped.
  void CloseThreadUnit(CEtherThread& thread);
  // Takes every connected unit of the main task as closed and gives the
  // records that close them, each the main task as it serves its unit.
  std::vector<plclink::OpenRecord> TakeUnitsToClose();
  // Without the thread mode: the record through which the main loop and
  // the worker reach `station`'s unit while it is connected, else null. The
  // main task serves each unit in turn, so an exchange through it would go
  // to whichever unit it last served.
  plclink::OpenRecord* ConnectedRecord(std::int16_t station);

  // The unit records and the general record (empty without a list).
  const std::vector<UnitRecord>& units() const;
  const UnitGeneral& general() const;

  // 0 no trigger, else the trigger that asks for the unit.
  int ConnectCondition(const UnitRecord& unit, const EventRelays& events);
  // 1 connected, 0 not.
  int ConnectAttempt(UnitSide side, int unit_index, int trigger);
  int OpenUnit(UnitSide side, int unit_index);
  void InformConnected(UnitSide side, int unit_index);
  void DisconnectCheck(UnitSide side, int unit_index, const EventRelays& events);
  void ConnectRequestQueue(ConnectQueue& queue, const EventRelays& events);

  ConnectQueue queue;
  // The station whose second trigger went off: its hand-shake goes on even
  // if the event comes back meanwhile.
  std::int16_t disconnect_station = -1;

 private:
  // The list the units come from: the Ethernet station list, or in the
  // server mode the one made from the data-logger list; null before either
  // was read.
  const EtherList* list() const;
  void ConnectPass(const EventRelays& events);
  void RemoveEndedThreads();
  // The address a unit is reached at now: in the server mode the one the
  // unit last called in from (empty when it never did).
  std::string CurrentAddress(const UnitRecord& unit) const;
  std::int16_t UnitKind(const UnitRecord& unit) const;
  // The record for the unit at `unit_index`, reached at the address it was
  // connected at.
  void FillRecord(UnitSide side, int unit_index);
  void FillRecord(UnitSide side, const UnitRecord& unit, const std::string& address);
  void AimAtUnit(UnitSide side, int unit_index);
  // The final-cycle hand-shake; true when the unit may go now.
  bool FinalCycleDone(UnitSide side);
  void Disconnect(UnitSide side, int unit_index);
  void ShowProgress(const std::string& text);
  void CloseProgress();
  std::string DisconnectText(const UnitRecord& unit);
  std::uint32_t now() const;

  CTavroApp& app_;
  // Per unit record: the address its connection was opened at. A
  // connected unit is served and closed there whatever callers report
  // meanwhile. Each entry is written by the one context serving the unit.
  std::array<std::string, settingsfiles::kEtherStationMax> addresses_;
  // Per unit record: the record ConnectedRecord hands out (made on first use).
  std::vector<plclink::OpenRecord> unit_records_;
};

// "TAVRO [%02d]": the task name of a unit's connection.
std::string unit_task_name(int station);
// The unit's name, cut so that the text with `tail` fits 78 characters; a
// lead byte of a double-byte character left at the end becomes a blank.
std::string cut_unit_name(const std::string& name, std::size_t tail_chars);

}  // namespace tavro
