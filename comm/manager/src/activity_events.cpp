#include "activity_events.h"

#include "plclink/object_names.h"

namespace commmanager {
namespace {

// Opens the event (created set when it does not exist) and waits for it.
void wait_until_set(const std::string& name) {
  auto event = platform::NamedEvent::open_or_create(name, /*manual_reset=*/true,
                                                    /*initially_set=*/true);
  if (event) event->wait();
}

platform::NamedEvent create_unset(const std::string& name) {
  auto event = platform::NamedEvent::open_or_create(name, /*manual_reset=*/true,
                                                    /*initially_set=*/false);
  if (!event) return {};
  event->reset();
  return std::move(event.value());
}

}  // namespace

ActivityEvents::ActivityEvents(int manager)
    : busy_name_(plclink::numbered_name(plclink::kManagerBusyPrefix, manager)),
      scan_name_(plclink::numbered_name(plclink::kManagerTimerPrefix, manager)) {}

void ActivityEvents::request_begins() {
  if (!scan_event_.valid()) wait_until_set(scan_name_);
  if (busy_count_++ == 0) busy_event_ = create_unset(busy_name_);
}

void ActivityEvents::request_ends() {
  if (busy_count_ == 0 || --busy_count_ > 0) return;
  if (busy_event_.valid()) {
    busy_event_.set();
    busy_event_.close();
  }
}

bool ActivityEvents::scan_begins() {
  if (busy_count_ > 0) return false;
  wait_until_set(busy_name_);
  scan_event_ = create_unset(scan_name_);
  return true;
}

void ActivityEvents::scan_ends() {
  if (!scan_event_.valid()) return;
  scan_event_.set();
  scan_event_.close();
}

}  // namespace commmanager
