// The life of a task: QorFileOpen fills an OpenRecord from the settings of
// a program, QorStart opens the task on the manager process of its port
// (starting that process when it does not run), QorClose ends it; the
// manager process ends by itself after its last task.
//
// A task's window is an endpoint id or liveness token of the calling
// program (0: none); the manager watches it to notice a program that died.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Reads the settings of program `key` into the record (open data, bytes
// 104 to 303; the port kind is kept until the settings set it): 0, or
// -10051 when the settings file can be neither read nor created.
PLCLINK_API std::int32_t QorFileOpen(OpenRecord* record, const char* key);

// Starts a task for the record: 0 and the task number and manager index in
// the record, or -10009 (window not alive), -10002 (no manager for the
// port), -10003 (manager or task numbers full), -10005 (manager could not
// be started), -10044 to -10047 (Ethernet destination conflicts), the
// manager's refusal of the open, or a modem dial error (the task is then
// closed again). Stored in the record too.
PLCLINK_API std::int32_t QorStart(std::uint32_t window, OpenRecord* record);

// Ends the record's task: the close request's result (the task is gone and
// its locks free whatever it is), or -10007 when the task is not open.
PLCLINK_API std::int32_t QorClose(OpenRecord* record);

// Ethernet server mode: 10001 when a unit has connected (its port and
// address are then in the record's unit word and unit name), else the
// manager's answer.
PLCLINK_API std::int32_t QorServerCheck(OpenRecord* record);
// Accepts the unit for the record: the manager's answer.
PLCLINK_API std::int32_t QorServerConnect(OpenRecord* record);
