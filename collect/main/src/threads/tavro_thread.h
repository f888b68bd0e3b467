// The polling threads of the Ethernet-thread mode: one per connected
// Ethernet unit, each collecting its own station. A thread runs its loop
// until it is stopped: on each turn it advances its two tick timers and
// runs one step behind the "TAVRO Alarm Start" gate. The main loop pauses
// the threads before it rebuilds the tables (the thread acknowledges at the
// start of a turn and waits, without spinning, until it may run again) and
// holds them while it touches their display records (they wait at the
// start of their next step).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "collection/collector.h"
#include "ether/unit_connections.h"
#include "plclink/records.h"
#include "plctools/records.h"
#include "readlists/read_lists.h"

namespace tavro {

class CTavroApp;

// ThreadRunState.
namespace run_state {
inline constexpr std::int32_t kRunRequested = 0;
inline constexpr std::int32_t kRunning = -1;
inline constexpr std::int32_t kPauseRequested = 1;
inline constexpr std::int32_t kPaused = 2;
}  // namespace run_state

// How long a thread waits for the gate before it tries again, and its pace.
inline constexpr std::uint32_t kGateWaitMs = 1000;
inline constexpr std::uint32_t kThreadStepPauseMs = 100;
// How long a thread whose unit was let go lets the others settle before its
// last cycle.
inline constexpr std::uint32_t kLastCycleSettleMs = 1000;

class CTavroThread {
 public:
  // The thread serves connection `connection_index` (its index into the
  // request flags) whose unit is `station`. Its open record and work block
  // are private copies of the application's, made here.
  CTavroThread(CTavroApp& app, int connection_index, std::int16_t station);
  virtual ~CTavroThread();
  CTavroThread(const CTavroThread&) = delete;
  CTavroThread& operator=(const CTavroThread&) = delete;

  // Starts the loop in a thread of its own; false when it cannot be made.
  bool Start();
  // Asks the loop to end and waits for it at most `timeout_ms`; true when
  // it ended (the thread is then joined).
  bool Delete(std::uint32_t timeout_ms);

  // The polling loop: returns 0 when the thread is stopped.
  virtual int InitInstance();
  virtual void PollingStep() = 0;

  // The next publication sends every record of the station.
  void SetFullPublication(std::int16_t value) { collection.all_new = value; }

  // The main loop's side of the pause: request it, and wait (bounded) for
  // the thread to acknowledge it or to end.
  void RequestPause();
  void RequestRun();
  bool WaitPaused(std::uint32_t timeout_ms);
  // Running again with its first cycle published, or ended.
  bool WaitRunning(std::uint32_t timeout_ms, bool cycle_published);

  // Held: the thread runs no step from the next one on until released.
  // Waits (bounded) until a step in progress has ended; false when it did
  // not end in time (the thread is held all the same).
  bool Hold(std::uint32_t timeout_ms);
  void Release();

  void Stop();
  bool ended() const { return ended_.load() != 0; }
  int connection_index() const { return connection_index_; }
  std::int16_t station() const { return station_; }
  std::uint64_t steps() const { return steps_.load(); }

  std::atomic<std::int32_t> ThreadRunState{run_state::kRunRequested};
  std::atomic<std::int16_t> stop_flag{0};
  std::atomic<std::int16_t> stopped_on_request{0};
  std::atomic<std::int16_t> disconnected{0};
  std::atomic<std::int16_t> change_pending{0};
  // The disconnect hand-shake of the unit connections.
  std::atomic<std::int32_t> final_cycle_wanted{0};
  std::atomic<std::int32_t> final_cycle_published{0};
  std::atomic<std::int32_t> handshake_entered{0};
  std::atomic<std::int32_t> cycle_finished{0};

  CollectionState collection;
  ReadListCaches caches;
  plclink::OpenRecord private_open{};
  plctools::PlcWorkBlock private_work{};

 protected:
  // The two tick timers: collection and link synchronisation.
  void UpdateTickTimers();
  // One collection step of the thread's station.
  int RunCollectionStep();

  CTavroApp& app_;

 private:
  void run_loop();
  void acknowledge_pause();
  // Sets the run state and wakes whoever waits for it.
  void set_run_state(std::int32_t state);
  void gated_step();
  void wait_while_held();
  void pause(std::uint32_t ms);

  int connection_index_;
  std::int16_t station_;
  std::uint32_t last_tick_[2]{};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int holds_ = 0;
  bool in_step_ = false;
  std::atomic<std::int16_t> ended_{0};
  std::atomic<std::uint64_t> steps_{0};
};

class CEtherThread : public CTavroThread {
 public:
  CEtherThread(CTavroApp& app, int connection_index, std::int16_t station);
  ~CEtherThread() override;

  int InitInstance() override;
  void PollingStep() override;

  // After its unit was let go: one state-item collection and one step, then
  // the thread publishes a last cycle and ends.
  void LastCycleAfterDisconnect();

  // The connect-all queue as this thread sees it, and the station whose
  // second trigger went off.
  ConnectQueue queue;
  std::int16_t disconnect_station = -1;

 private:
  void FinalCycleCollection();
  void LastCycle();
};

}  // namespace tavro
