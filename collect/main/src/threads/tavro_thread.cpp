/*
 * Runs collection for one connection index on a thread of its own. Start launches run_loop, which
 * updates the tick timers and runs gated steps while running, and acknowledges a pause request by
 * resetting the cycle state. The main loop steers it with RequestPause, RequestRun, WaitPaused and
 * WaitRunning, and Hold/Release let another thread keep steps from starting. All of these share
 * mutex_ and changed_. CEtherThread's PollingStep adds connection checks, link sync, triggers and,
 * after a disconnect, a last cycle published while the other threads are held.
 */
#include "threads/tavro_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/tavro_app.h"
#include "loop/tick_timers.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plctools/plctools.h"

namespace tavro {

namespace {

constexpr int kCollectTimer = 0;
constexpr int kLinkSyncTimer = 1;

}  // namespace

CTavroThread::CTavroThread(CTavroApp& app, int connection_index, std::int16_t station)
    : app_(app), connection_index_(connection_index), station_(station) {
  private_work = app.work;
  private_open = app.MainTask;
  const std::uint32_t now = app.environment().tick();
  // Both timers count from construction.
  last_tick_[kCollectTimer] = now;
  last_tick_[kLinkSyncTimer] = now;
}

CTavroThread::~CTavroThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool CTavroThread::Start() {
  try {
    // InitInstance is virtual, so CEtherThread's override runs only if Start is called once the
    // derived object is fully built.
    thread_ = std::thread([this] { InitInstance(); });
  } catch (const std::system_error&) {
    // std::thread throws system_error when no thread can be started.
    return false;
  }
  return true;
}

void CTavroThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Setting the flag under the mutex before notifying keeps a waiter from checking its
    // predicate, missing the change and sleeping through the wake-up.
    stop_flag = 1;
  }
  changed_.notify_all();
}

bool CTavroThread::Delete(std::uint32_t timeout_ms) {
  Stop();
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
  // On timeout the thread is not joined and stays joinable, so the destructor joins it later.
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return ended_.load() != 0; })) {
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

int CTavroThread::InitInstance() {
  run_loop();
  return 0;
}

void CTavroThread::run_loop() {
  for (;;) {
    const bool stopping = app_.StopAllThreads.load() != 0 || stop_flag.load() != 0;
    const std::int32_t state = ThreadRunState.load();
    // Any state at or below kRunRequested counts as running; a run request turns into kRunning at
    // the first step.
    if (!stopping && state <= run_state::kRunRequested) {
      if (state == run_state::kRunRequested) ThreadRunState = run_state::kRunning;
      UpdateTickTimers();
      gated_step();
      continue;
    }
    // Checked before stopping, so a pending pause request is still acknowledged when the thread is
    // about to end.
    if (state == run_state::kPauseRequested) {
      acknowledge_pause();
      continue;
    }
    if (stopping) break;
    // Paused: wait for the main loop to let it run again, or to stop it.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(kGateWaitMs), [this] {
      return ThreadRunState.load() != run_state::kPaused || stop_flag.load() != 0 ||
             app_.StopAllThreads.load() != 0;
    });
  }
  {
    std::lock_guard lock(mutex_);
    // Every waiter (Delete, WaitPaused, WaitRunning, Hold) also ends its wait on ended_.
    ended_ = 1;
  }
  changed_.notify_all();
}

// The cycle starts afresh after a pause: its positions, its flags and the
// read-list caches, which the sheet just read may have made stale.
void CTavroThread::acknowledge_pause() {
  collection.clear_cursors();
  collection.cycle_published = 0;
  collection.restart = 0;
  collection.pass_complete = 0;
  stopped_on_request = 0;
  final_cycle_wanted = 0;
  final_cycle_published = 0;
  handshake_entered = 0;
  cycle_finished = 0;
  caches.clear();
  // Set last, so WaitPaused returns only after the cycle state has been reset.
  set_run_state(run_state::kPaused);
}

void CTavroThread::set_run_state(std::int32_t state) {
  {
    std::lock_guard lock(mutex_);
    ThreadRunState = state;
  }
  changed_.notify_all();
}

void CTavroThread::RequestPause() { set_run_state(run_state::kPauseRequested); }

void CTavroThread::RequestRun() { set_run_state(run_state::kRunRequested); }

bool CTavroThread::WaitPaused(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] {
    return ThreadRunState.load() == run_state::kPaused || ended_.load() != 0;
  });
}

bool CTavroThread::WaitRunning(std::uint32_t timeout_ms, bool cycle_published) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    // A true result can mean the thread ended rather than that it runs.
    if (ended_.load() != 0) return true;
    return ThreadRunState.load() == run_state::kRunning &&
           (!cycle_published || collection.cycle_published.load() != 0);
  });
}

bool CTavroThread::Hold(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  // The hold counts even when the wait times out, so each Hold needs a Release.
  ++holds_;
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [this] { return !in_step_ || ended_.load() != 0; });
}

void CTavroThread::Release() {
  {
    std::lock_guard lock(mutex_);
    // An unmatched Release leaves the count at zero.
    if (holds_ > 0) --holds_;
  }
  changed_.notify_all();
}

void CTavroThread::wait_while_held() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop request ends the wait even while holds remain.
    if (holds_ == 0 || stop_flag.load() != 0 || app_.StopAllThreads.load() != 0) break;
    changed_.wait_for(lock, std::chrono::milliseconds(kGateWaitMs));
  }
  // Set under the same lock, so any Hold made after this sees the step in progress and waits for
  // it to end.
  in_step_ = true;
}

void CTavroThread::pause(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  // Only a stop ends the wait early; other notifications on changed_ do not.
  changed_.wait_for(lock, std::chrono::milliseconds(ms),
                    [this] { return stop_flag.load() != 0 || app_.StopAllThreads.load() != 0; });
}

void CTavroThread::UpdateTickTimers() {
  const std::uint32_t now = app_.environment().tick();
  const auto index = static_cast<std::size_t>(connection_index_);
  // The flags are consumed with exchange(0) in PollingStep.
  if (take_expiry(last_tick_[kCollectTimer], now, app_.settings.display_period)) app_.CollectRequestFlags[index] = 1;
  if (take_expiry(last_tick_[kLinkSyncTimer], now, app_.settings.link_period)) app_.LinkSyncRequestFlags[index] = 1;
}

// A step never starts while another holder keeps the gate (the connections
// opening); a gate that stays taken only delays the step.
void CTavroThread::gated_step() {
  // The gate is only tested, then released at once: a holder can take it again while this step
  // runs.
  if (!app_.alarm_start_gate.try_lock_for(std::chrono::milliseconds(kGateWaitMs))) return;
  app_.alarm_start_gate.unlock();
  wait_while_held();
  PollingStep();
  ++steps_;
  {
    std::lock_guard lock(mutex_);
    in_step_ = false;
  }
  changed_.notify_all();
  pause(kThreadStepPauseMs);
}

int CTavroThread::RunCollectionStep() {
  const CollectorMode mode{.gather_stations = false, .use_flag_states = false, .thread_context = true};
  Collector collector(app_, mode, collection, PlcTarget{&private_work, &private_open, station_}, caches);
  // The callers below treat a result of 1 as a finished cycle.
  return collector.Step();
}

// ------------------------------------------------------------------ CEtherThread

CEtherThread::CEtherThread(CTavroApp& app, int connection_index, std::int16_t station)
    : CTavroThread(app, connection_index, station) {
  // The thread's own copy of the main task, under its program key.
  QorFileOpen(&private_open, "TAVRO");
  collection.all_new = 1;
}

CEtherThread::~CEtherThread() {
  // The loop calls this object's step: it ends before the object goes.
  Stop();
  // 0xFFFFFFFF ms makes the wait practically unbounded.
  Delete(0xFFFFFFFFu);
}

int CEtherThread::InitInstance() {
  const int result = CTavroThread::InitInstance();
  // However the thread was stopped, its unit's connection does not outlive it.
  app_.ether.CloseThreadUnit(*this);
  return result;
}

void CEtherThread::LastCycleAfterDisconnect() {
  RunCollectionStep();
  // Marks the thread disconnected, so its next PollingStep publishes a last cycle and stops.
  collection.restart = 1;
  disconnected = 1;
}

// With the final cycle wanted: steps until a cycle is complete, then, once
// link channel 1 has taken it, the cycle counts as published.
void CEtherThread::FinalCycleCollection() {
  if (final_cycle_published.load() != 0) return;
  if (app_.channels[kDisplayChannel].idle() && cycle_finished.load() != 0) {
    final_cycle_published = 1;
  } else if (RunCollectionStep() == 1) {
    cycle_finished = 1;
  }
}

void CEtherThread::LastCycle() {
  // The unit's entries now show it as not answering: one more cycle
  // publishes that. A cycle ends within as many steps as the station has
  // items; the bound only guards against a sheet changed meanwhile.
  constexpr int kLastCycleSteps = 4 * kItemMax;
  // With kItemMax 8192 the bound is 32768 steps.
  for (int i = 0; i < kLastCycleSteps; ++i) {
    if (RunCollectionStep() == 1) break;
  }
}

void CEtherThread::PollingStep() {
  // 1.
  if (app_.StopAllThreads.load() != 0 || stop_flag.load() != 0) {
    app_.ether.CloseThreadUnit(*this);
    stopped_on_request = 1;
    // The rest of the step is skipped.
    return;
  }
  // 2.
  if (!ethernet_unit_port(app_.MainTask.port_kind)) return;
  // 3.
  const int allowed = app_.ether.general().max_units;
  const auto index = static_cast<std::size_t>(connection_index());
  // 4.
  if (app_.connected_count.load() > 0 && index < app_.unit_announced.size() &&
      app_.unit_announced[index].load() == 0) {
    app_.ether.ThreadDisconnectCheck(*this);
  }
  if (allowed > 0) {
    EventRelays events;
    events.read();
    app_.ether.ConnectRequestQueue(queue, events);
  }
  // With allowed 4 and 4 connected, no connect check is made.
  if (disconnected.load() == 0 && app_.connected_count.load() < allowed) app_.ether.ThreadConnectCheck(*this);
  // 5.
  if (final_cycle_wanted.load() != 0 && handshake_entered.load() == 0) {
    // Runs once for each rise of final_cycle_wanted: it clears the cycle flags so that
    // FinalCycleCollection waits for a fresh cycle.
    handshake_entered = 1;
    cycle_finished = 0;
    collection.cycle_published = 0;
  } else if (final_cycle_wanted.load() == 0) {
    // Re-arms the reset for the next request.
    handshake_entered = 0;
  }
  // 6. The other threads wait while this one publishes its last cycle.
  std::vector<CEtherThread*> held;
  if (disconnected.load() != 0) {
    if (app_.operating.load() != 0) change_pending = 1;
    // Forces the collection at step 9.
    app_.CollectRequestFlags[index] = 1;
    {
      std::lock_guard lock(app_.ether_threads_lock);
      for (auto& other : app_.EtherThreadList) {
        // The list is copied under its lock, and Hold is called outside it, so a wait of up to
        // kThreadWaitMs never blocks the list.
        if (other.get() != this && other->disconnected.load() == 0) held.push_back(other.get());
      }
    }
    for (CEtherThread* other : held) other->Hold(kThreadWaitMs);
    app_.environment().sleep(kLastCycleSettleMs);
  }
  // 7.
  if (app_.LinkSyncRequestFlags[index].exchange(0) != 0 && disconnected.load() == 0) {
    PlcSyncLinkArea(&private_work, app_.link_table.data(), &private_open,
                    static_cast<std::int16_t>(private_work.own_station - 1));
  }
  // 8.
  app_.cTrigger.CheckTriggers();
  // 9.
  if (app_.CollectRequestFlags[index].exchange(0) != 0 || app_.collect_state().on == 0) {
    if (final_cycle_wanted.load() == 0) {
      RunCollectionStep();
    } else {
      FinalCycleCollection();
    }
  }
  // 10.
  if (disconnected.load() != 0) {
    LastCycle();
    // Held threads resume only after the last cycle, and stop_flag ends run_loop after this step.
    for (CEtherThread* other : held) other->Release();
    stop_flag = 1;
  }
}

}  // namespace tavro
