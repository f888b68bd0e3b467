// The manager's check whether a client task's program is still alive.
#pragma once

namespace plclink {

// True while the task's window (endpoint or liveness token) is alive or
// unknown. A dead one is forgotten; unless `keep_lock`, a transaction lock
// the task held is freed so that waiting tasks go on.
bool check_task_alive(int task, bool keep_lock);

}  // namespace plclink
