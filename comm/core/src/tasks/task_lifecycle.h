// The life of a task: its settings are read (open_task_settings), it is
// started on the manager of its port (start_task), used, and closed
// (close_task). The Ethernet server mode adds two requests.
#pragma once

#include <cstdint>
#include <string_view>

#include "plclink/records.h"

namespace plclink {

// Fills the record's open data from the settings of program `key`: 0, or
// -10051 when the settings file can be neither read nor created. The file
// is never deleted or replaced.
int open_task_settings(OpenRecord& record, std::string_view key);

// Starts a task on the manager of the record's port, starting the manager
// when it does not run (or runs no more); `window` (0: none) becomes the
// task window. 0 with the task number and manager in the record, or an
// error (-10009, -10002, -10003, -10005, -10044 to -10047, the manager's
// refusal of the open, modem dial errors).
int start_task(std::uint32_t window, OpenRecord& record);

// Closes the record's task: the result of the close request, or -10007
// when the task is not open. Whatever the manager answers, the task is
// gone afterwards and any transaction lock it held is free.
int close_task(OpenRecord& record);

// Ethernet server mode: asks whether a unit has connected (10001, then
// the unit's port and address are in the record) / accepts it.
int check_server(OpenRecord& record);
int connect_server(OpenRecord& record);

}  // namespace plclink
