#include "requests/station_line.h"

#include "app/tavro_app.h"
#include "app/texts.h"
#include "sheetlink/sheetlink.h"
#include "threads/tavro_thread.h"

namespace tavro {

namespace {

constexpr std::int16_t kAllStations = 255;

}  // namespace

StationLine::StationLine(CTavroApp& app, std::int16_t station, plclink::OpenRecord* task, const char* place)
    : work_(&app.work) {
  const bool units = ethernet_unit_port(app.MainTask.port_kind);
  // Off the Ethernet unit ports an event keeps its task's record. Station
  // 255 is no station of its own: its writes go to each station that
  // answers, on that station's line; what else it needs (a formula) takes
  // the task's record (a request's: the main task), as ever.
  if ((task != nullptr && !units) || station == kAllStations) {
    record_ = task != nullptr ? task : &app.MainTask;
    return;
  }
  const bool unit_threads = app.settings.ether_thread_mode != 0 && units;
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
    app.LogTimeOut(place);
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

void StationLine::ShowMissing(CTavroApp& app, std::int16_t station) const {
  switch (missing_) {
    case Missing::none: return;
    case Missing::unit_not_connected:
      SheetShowError(sheetlink::kShowTextOnly, with_number(app.Message(msg::kUnitNotConnected), station).c_str());
      return;
    case Missing::thread_busy: SheetShowError(sheetlink::kShowTextOnly, app.Message(msg::kTimedOut).c_str()); return;
  }
}

}  // namespace tavro
