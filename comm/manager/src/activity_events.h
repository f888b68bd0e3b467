// The two named events through which a manager shows what it is doing, so
// that the client check and the requests keep out of each other's way:
//   "KELMQORCOMMNO<n>" is not set while requests are served;
//   "KELMTIMERNO<n>"   is not set while the client check scans.
// Both run in the manager's one thread; a request served inside another
// (a handler that waits in a loop of its own) only raises the busy count.
#pragma once

#include <string>

#include "platform/sync.h"

namespace commmanager {

class ActivityEvents {
 public:
  explicit ActivityEvents(int manager);

  // A request waits until no scan runs, then counts itself in.
  void request_begins();
  void request_ends();
  int busy_count() const { return busy_count_; }

  // A scan waits until no request is served. It does not start (false) while
  // a request of this thread is in progress: it would wait for itself.
  bool scan_begins();
  void scan_ends();

 private:
  int busy_count_ = 0;
  bool scanning_ = false;
  platform::NamedEvent busy_event_;
  platform::NamedEvent scan_event_;
};

// Counts a request in for its lifetime.
class RequestScope {
 public:
  explicit RequestScope(ActivityEvents& events) : events_(events) { events_.request_begins(); }
  ~RequestScope() { events_.request_ends(); }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  ActivityEvents& events_;
};

}  // namespace commmanager
