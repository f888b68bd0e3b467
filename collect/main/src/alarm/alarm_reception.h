// The alarm reception of the Ethernet units: units that call in are taken
// on listening alarm slots (one task per receive port), identified by their
// address, asked what they want (a request of three words in the unit),
// and either served once and let go, or kept connected and collected until
// their event goes off or their time limit passes. In server mode the
// callers are data-logger units, which are listed in commonlib's shared
// data-logger list once they are accepted. The context runs on the main
// loop every 500 ms.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarm/unit_request.h"
#include "collection/collector.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "settingsfiles/datalogger_file.h"
#include "settingsfiles/ether_file.h"

namespace tavro {

class CTavroApp;

// The open state of a slot.
namespace slot_state {
inline constexpr std::int16_t kOpen = 0;
inline constexpr std::int16_t kNotReady = 1;  // its port is taken for now: opened again each step
inline constexpr std::int16_t kClosed = 2;
}  // namespace slot_state

// Message.log codes of the reception.
namespace alarm_log {
inline constexpr int kDluStoreFailed = 300;
inline constexpr int kCallEvent = 310;
}  // namespace alarm_log

inline constexpr int kAlarmSlotMax = settingsfiles::kEtherStationMax;
// A caller refused again and again (a peer that retries every second) is
// written to Message.log at most this often, so that it cannot push the
// rest of the log out; the addresses remembered for it are kept below a
// bound.
inline constexpr std::uint32_t kRefusalLogIntervalMs = 60000;
inline constexpr std::size_t kRefusalAddressesMax = 256;
// The pause between two probes of a unit that has not answered yet.
inline constexpr std::uint32_t kAnswerProbeMs = 500;
// Server mode: the request sits in the special data registers from 90000
// on; the slot's address word while the caller is unknown.
inline constexpr std::int32_t kServerRequestBase = 90000;
inline constexpr std::uint32_t kServerAddressWord = 5;

struct AlarmSlot {
  plclink::OpenRecord record{};
  // How many following slots listen on the same port.
  std::int16_t same_port = 0;
  std::int16_t accepted = 0;
  std::int16_t open_state = slot_state::kClosed;
  // The station (server mode: the data-logger unit number) of the caller.
  std::int16_t station = -1;
  // The record as it listens, before any caller filled it.
  plclink::OpenRecord listener{};
};

// What the reception knows of a caller's unit, from the Ethernet station
// list or, in server mode, the data-logger list.
struct CallerUnit {
  std::int16_t station = -1;
  settingsfiles::SettingTrigger contact{};  // flag 1: the notify contact is pulsed
  std::int16_t keep_event = -1;             // the reception event (V), -1 none
  std::int16_t keep_minutes = 0;            // the reception time limit, 0 none
  std::int16_t answer_wait = 0;             // seconds
};

class AlarmReceptionContext {
 public:
  explicit AlarmReceptionContext(CTavroApp& app) : app_(app) {}

  // Opens one slot per receive port: 0, or the first failing code (the
  // slots opened before it are closed again).
  int OpenAlarmSlots();
  // The main loop's step.
  void AlarmContextStep();
  // Closes every slot.
  void CloseAlarmSlots();
  // Takes every slot as closed and gives the records that close them.
  std::vector<plclink::OpenRecord> TakeSlotsToClose();

  void AcceptPass();
  // 0 open, 1 not ready, 2 closed.
  std::int16_t ReopenSlot(AlarmSlot& slot);
  // 1 the unit is kept, 0 not (the slot is then reopened).
  int AcceptUnit(AlarmSlot& slot);
  int AcceptServerUnit(AlarmSlot& slot);
  // The configured unit the caller's address belongs to; false refuses it.
  bool IdentifyUnit(AlarmSlot& slot, CallerUnit& unit);
  int ServeUnitRequest(AlarmSlot& slot, const CallerUnit& unit);
  // The three request words of the caller; false when they cannot be read.
  bool ReadUnitRequest(AlarmSlot& slot, std::int16_t (&words)[kRequestWords]);
  int WaitForAnswer(AlarmSlot& slot, std::int16_t station, int wait_seconds);
  int PulseNotifyContact(AlarmSlot& slot, const CallerUnit& unit, bool on);
  void SuperviseKeptUnits();
  void ReleaseUnit(AlarmSlot& slot, const CallerUnit& unit);
  void DropSilentUnits();
  // The Ethernet-thread mode: the kept units' values, one collection step
  // per held station, with the final-cycle hand-shake of a release.
  void CollectKeptUnits();

  // The record of the slot whose accepted caller is `station`, else null:
  // the caller is reached only through the connection that took its call.
  plclink::OpenRecord* CallerRecord(std::int16_t station);

  int slot_count() const { return static_cast<int>(slots_.size()); }
  std::vector<AlarmSlot>& slots() { return slots_; }
  plctools::PlcWorkBlock& work() { return *work_; }

  // The hand-shake and publication flags of the context's own collection
  // (the Ethernet-thread mode).
  std::atomic<std::int16_t> full_publication{0};
  std::atomic<std::int16_t> change_pending{0};
  std::atomic<std::int16_t> restart{0};
  std::atomic<std::int16_t> final_cycle_wanted{0};
  std::atomic<std::int16_t> final_cycle_published{0};
  std::atomic<std::int16_t> handshake_entered{0};
  std::atomic<std::int16_t> cycle_finished{0};
  std::atomic<std::int16_t> cycle_done{0};
  std::int16_t current_station = -1;
  std::int16_t last_released = -1;

 private:
  bool thread_mode() const;
  bool server_mode() const;
  std::vector<std::uint16_t> ReceivePorts() const;
  // The caller's unit again, by the slot's station.
  bool UnitOfSlot(const AlarmSlot& slot, CallerUnit& unit) const;
  bool FinalCycleDone();
  // An accepted caller stays: its station is collected from now on.
  void KeepUnit(std::int16_t station);
  void SetEvent(std::int16_t event, std::int16_t state);
  void LogCall(const AlarmSlot& slot, const char* what, int value, const char* more = "");
  // A refused caller, once a minute per address at most; the next line
  // says how many refusals were left out.
  void LogRefusal(const AlarmSlot& slot, const char* what, int value);
  void ShowCodeText(int code);
  void ShowNetError(int code);
  std::int16_t ProbeStation(AlarmSlot& slot, std::int16_t station);
  std::int16_t& StateWord(std::int16_t station);
  void SetStateWords(std::int16_t station, std::int16_t state);
  std::uint32_t now() const;
  // Stops the collection of a station that is let go.
  void LetStationGo(std::int16_t station);
  int CollectionStep(AlarmSlot& slot);

  // The collection of each kept station (the Ethernet-thread mode).
  struct StationCollection {
    CollectionState state;
    ReadListCaches caches;
  };
  std::map<std::int16_t, std::unique_ptr<StationCollection>> collections_;

  CTavroApp& app_;
  std::vector<AlarmSlot> slots_;
  struct Refusals {
    std::uint32_t logged_at = 0;
    int left_out = 0;
  };
  std::map<std::string, Refusals> refusals_;
  // The template of the slots and the work block: the application's, or
  // private copies in the Ethernet-thread mode.
  plclink::OpenRecord private_task_{};
  plctools::PlcWorkBlock private_work_{};
  plclink::OpenRecord* template_ = nullptr;
  plctools::PlcWorkBlock* work_ = nullptr;
};

}  // namespace tavro
