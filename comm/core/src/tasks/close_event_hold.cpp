/*
 * Holds a manager's close event for one scope: construction waits a bounded time for the event to
 * be set, then resets it, and destruction sets it again.
 */
#include "tasks/close_event_hold.h"

#include "plclink/object_names.h"
#include "tasks/manager_start.h"

namespace plclink {

CloseEventHold::CloseEventHold(int manager) {
  auto event = platform::NamedEvent::open_or_create(numbered_name(kCloseEventPrefix, manager),
                                                    /*manual_reset=*/true,
                                                    /*initially_set=*/true);
  if (!event) return;
  event_ = std::move(event.value());
  // The wait's result is not checked, so after a timeout the event is reset and held anyway.
  event_.wait(lifecycle_limits().close_event_wait_ms);
  event_.reset();
}

CloseEventHold::~CloseEventHold() {
  if (event_.valid()) event_.set();
}

}  // namespace plclink
