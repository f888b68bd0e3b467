// One request to a manager and the turning of its answer into a result
// (the body of QorSendMessage).
#pragma once

#include <cstdint>

#include "plclink/records.h"

namespace plclink {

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
