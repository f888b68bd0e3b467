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
  last_tick_[kCollectTimer] = now;
  last_tick_[kLinkSyncTimer] = now;
}

CTavroThread::~CTavroThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool CTavroThread::Start() {
  try {
    thread_ = std::thread([this] { InitInstance(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CTavroThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_flag = 1;
  }
  changed_.notify_all();
}

bool CTavroThread::Delete(std::uint32_t timeout_ms) {
  Stop();
  if (!thread_.joinable()) return true;
  std::unique_lock lock(mutex_);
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
    if (!stopping && state <= run_state::kRunRequested) {
      if (state == run_state::kRunRequested) ThreadRunState = run_state::kRunning;
      UpdateTickTimers();
      gated_step();
      continue;
    }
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
    if (ended_.load() != 0) return true;
    return ThreadRunState.load() == run_state::kRunning &&
           (!cycle_published || collection.cycle_published.load() != 0);
  });
}

bool CTavroThread::Hold(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  ++holds_;
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [this] { return !in_step_ || ended_.load() != 0; });
}

void CTavroThread::Release() {
  {
    std::lock_guard lock(mutex_);
    if (holds_ > 0) --holds_;
  }
  changed_.notify_all();
}

void CTavroThread::wait_while_held() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (holds_ == 0 || stop_flag.load() != 0 || app_.StopAllThreads.load() != 0) break;
    changed_.wait_for(lock, std::chrono::milliseconds(kGateWaitMs));
  }
  in_step_ = true;
}

void CTavroThread::pause(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(ms),
                    [this] { return stop_flag.load() != 0 || app_.StopAllThreads.load() != 0; });
}

void CTavroThread::UpdateTickTimers() {
  const std::uint32_t now = app_.environment().tick();
  const auto index = static_cast<std::size_t>(connection_index_);
  if (take_expiry(last_tick_[kCollectTimer], now, app_.settings.display_period)) app_.CollectRequestFlags[index] = 1;
  if (take_expiry(last_tick_[kLinkSyncTimer], now, app_.settings.link_period)) app_.LinkSyncRequestFlags[index] = 1;
}

// A step never starts while another holder keeps the gate (the connections
// opening); a gate that stays taken only delays the step.
void CTavroThread::gated_step() {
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
  return collector.Step();
}

// ------------------------------------------------------------------ CEtherThread

CEtherThread::CEtherThread(CTavroApp& app, int connection_index, std::int16_t station)
    : CTavroThread(app, connection_index, station) {
  std::fill(std::begin(request_queue), std::end(request_queue), std::int16_t{-1});
  // The thread's own copy of the main task, under its program key.
  QorFileOpen(&private_open, "TAVRO");
  collection.all_new = 1;
}

CEtherThread::~CEtherThread() {
  // The loop calls this object's step: it ends before the object goes.
  Stop();
  Delete(0xFFFFFFFFu);
}

int CEtherThread::InitInstance() { return CTavroThread::InitInstance(); }

void CEtherThread::PollingStep() {
  // 1.
  if (app_.StopAllThreads.load() != 0 || stop_flag.load() != 0) {
    // [Later step] The unit's connection closes when its unit state is 1 or 2.
    stopped_on_request = 1;
    return;
  }
  // 2.
  if (!ethernet_unit_port(app_.MainTask.port_kind)) return;
  // 3. [Later step] The unit record of this connection (the data-logger list
  // in server mode, else W_ETHER.PLC) and the number of units allowed.
  // 4. [Later step] The disconnect check, the connection-request queue and
  // the connect check of the unit connections.
  // 5. [Later step] The disconnect hand-shake.
  // 6. [Later step] A disconnected unit holds the other threads for its last cycle.
  const auto index = static_cast<std::size_t>(connection_index());
  // 7.
  if (app_.LinkSyncRequestFlags[index].exchange(0) != 0 && disconnected.load() == 0) {
    PlcSyncLinkArea(&private_work, app_.link_table.data(), &private_open,
                    static_cast<std::int16_t>(private_work.own_station - 1));
  }
  // 8.
  app_.cTrigger.CheckTriggers();
  // 9.
  if (app_.CollectRequestFlags[index].exchange(0) != 0 || app_.collect_state().on == 0) {
    // [Later step] With the final cycle wanted, the disconnect hand-shake.
    if (final_cycle_wanted.load() == 0) RunCollectionStep();
  }
  // 10. [Later step] A disconnected unit's last cycle, then the thread stops.
}

}  // namespace tavro
