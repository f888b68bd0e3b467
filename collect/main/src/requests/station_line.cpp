#include "requests/station_line.h"

#include "app/tavro_app.h"
#include "threads/tavro_thread.h"

namespace tavro {

namespace {

constexpr std::int16_t kAllStations = 255;

}  // namespace

StationLine::StationLine(CTavroApp& app, std::int16_t station) : work_(&app.work) {
  // Station 255 is no station of its own: its writes go to each station
  // that answers, on that station's line; what else it needs (a formula)
  // takes the main task, as ever.
  if (station == kAllStations) {
    record_ = &app.MainTask;
    return;
  }
  const bool unit_threads = app.settings.ether_thread_mode != 0 && ethernet_unit_port(app.MainTask.port_kind);
  if (!unit_threads || app.alarm.CallerRecord(station) != nullptr) {
    record_ = app.StationRecord(station);
    if (record_ == nullptr) missing_ = Missing::unit_not_connected;
    return;
  }
  auto connected = [&] { return app.UnitStateOf(station).connected_by.load() != connected_by::kNone; };
  CEtherThread* thread = nullptr;
  for (const auto& t : app.EtherThreadList) {
    if (t->station() == station && t->stop_flag.load() == 0 && t->disconnected.load() == 0) thread = t.get();
  }
  if (thread == nullptr || !connected()) {
    missing_ = Missing::unit_not_connected;
    return;
  }
  held_ = thread;
  if (!thread->Hold(kThreadWaitMs)) {
    app.LogTimeOut("App ServeRequests");
    missing_ = Missing::thread_busy;
    return;
  }
  // Its last step may have let the unit go.
  if (!connected() || thread->disconnected.load() != 0) {
    missing_ = Missing::unit_not_connected;
    return;
  }
  record_ = &thread->private_open;
  work_ = &thread->private_work;
}

StationLine::~StationLine() {
  if (held_ != nullptr) held_->Release();
}

}  // namespace tavro
