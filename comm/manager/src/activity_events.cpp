#include "activity_events.h"

#include "plclink/object_names.h"

namespace commmanager {
namespace {

// The event, set. One left behind by a manager that died while it was not
// set would otherwise hold this manager up for ever.
platform::NamedEvent open_set(const std::string& name) {
  auto event = platform::NamedEvent::open_or_create(name, /*manual_reset=*/true,
                                                    /*initially_set=*/true);
  if (!event) return {};
  event->set();
  return std::move(event.value());
}

}  // namespace

// Both events are held for the life of the manager: making and dropping
// named objects with every request would cost more than the request's own
// work on a fast line.
ActivityEvents::ActivityEvents(int manager)
    : busy_event_(open_set(plclink::numbered_name(plclink::kManagerBusyPrefix, manager))),
      scan_event_(open_set(plclink::numbered_name(plclink::kManagerTimerPrefix, manager))) {}

void ActivityEvents::request_begins() {
  if (!scanning_ && scan_event_.valid()) scan_event_.wait();
  if (busy_count_++ == 0 && busy_event_.valid()) busy_event_.reset();
}

void ActivityEvents::request_ends() {
  if (busy_count_ == 0 || --busy_count_ > 0) return;
  if (busy_event_.valid()) busy_event_.set();
}

bool ActivityEvents::scan_begins() {
  if (busy_count_ > 0) return false;
  if (busy_event_.valid()) busy_event_.wait();
  if (scan_event_.valid()) scan_event_.reset();
  scanning_ = true;
  return true;
}

void ActivityEvents::scan_ends() {
  if (!scanning_) return;
  scanning_ = false;
  if (scan_event_.valid()) scan_event_.set();
}

}  // namespace commmanager
