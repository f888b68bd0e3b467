// One request to a manager and the turning of its answer into a result
// (the body of QorSendMessage).
#pragma once

#include <cstdint>

#include "plclink/records.h"

namespace plclink {

// How long a caller waits for a manager. A manager serves one request at a
// time to its end, and may spend on it what its port's rules let it: the
// connect, a frame's tries and re-sends with their waits and pauses, a
// modem's dial (transport/request_budget.h). A manager that takes longer
// than that and a margin has stopped; it must not hold its callers (and,
// behind the send mutex, every other task of the manager) for ever, and
// one that has not must not be taken for gone. Tests shorten the limits.
struct RequestLimits {
  bool line_time = true;            // count what the port's rules let the manager spend
  std::uint32_t margin_ms = 60000;  // opening a port, a modem's set-up, the machine's load
};
RequestLimits& request_limits();

// The longest wait for the answer to a request of `record`'s task whose
// own time-out override is `timeout_override` (seconds, 0: the port's).
std::uint32_t answer_wait_ms(const OpenRecord& record, std::int32_t timeout_override);

// The manager's own settings that answer_wait_ms() counts with, read from
// the settings file once; read again when this process starts a manager,
// which reads them then.
void reload_manager_rules();

// Sends one request and turns the manager's answer into a result; -10006
// when the manager is gone or gives no answer within answer_wait_ms().
int send_request(OpenRecord& record, std::uint32_t manager_window, std::uint32_t message,
                 std::uint32_t sender_window, CopyDataRecord& descriptor);

// Sends a request of `kind` for the record's task to its manager, with the
// task's window as sender; the task and manager numbers are filled in.
int send_task_request(OpenRecord& record, std::uint32_t kind, RequestRecord& request);

// Copies the record's per-request settings into a request header.
void stamp_request(const OpenRecord& record, RequestRecord& request);

// Forgets what the manager had set up on its line (link data and routing
// text), after it has gone.
void forget_manager_line_state(int manager);

}  // namespace plclink
