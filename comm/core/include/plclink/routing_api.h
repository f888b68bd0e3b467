// Routing texts of tasks and managers, the link data (RD) areas, and the
// classification of link commands. The routing and link-data writers are
// called by the manager; QorAppSetLCData by the command side.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Records a task's routing frame as the task's and the manager's routing
// text, or clears both when the frame clears the route. 0, or -10028 when
// the frame does not fit the 120-byte areas (nothing is stored then).
PLCLINK_API std::int32_t QorInterSetLCTask(std::int32_t task, std::int32_t manager,
                                           const char* frame);
// Decides whether a routing frame must be sent before the task's next
// frame: 1 and the frame in `out` (at least 120 bytes), or 0.
PLCLINK_API std::int32_t QorInterCheckLC(std::int32_t task, std::int32_t manager, char* out);
// Copies the task's routing text (at most 120 bytes with its NUL); 0.
PLCLINK_API std::int32_t QorInterGetLC(std::int32_t task, char* out);
PLCLINK_API std::int32_t QorClrLCArea(std::int32_t manager);
PLCLINK_API std::int32_t QorTaskClrLCArea(std::int32_t task);
// Stores a routing frame (ending in check code and CR) as the record's
// task's routing text without those three characters; empty or null
// clears it. 0, -10007 for a record that is not open, -10028 when too long.
PLCLINK_API std::int32_t QorAppSetLCData(const OpenRecord* record, const char* frame);
// Kind (0, 1 for "#0C", 2 for "#LC") and number of a frame's link command.
PLCLINK_API std::int32_t AnalyseCmdLine(const char* frame, std::uint8_t* kind,
                                        std::uint8_t* number);

// Link data. With the global flag set, type 0 moves 1440 bytes and type 1
// 8640 bytes at station x 1440 of the GlobalBlock's area, type 2 8640 bytes
// at 720 + station x 1440; with the flag clear, type 0 moves the manager's
// 1440 bytes, type 1 its first and type 2 its second 720 bytes. Other types
// move nothing. A block that would lie outside its area is refused with
// -10028 and nothing is moved.
PLCLINK_API std::int32_t QorClrRDArea(std::int32_t manager);
PLCLINK_API std::int32_t QorSetRDManager(std::int32_t global_flag, std::int32_t manager,
                                         std::int32_t type, const void* data,
                                         std::int32_t station);
// With the global flag clear the second argument is the manager and
// `out_station` gets the station stored with its link data; with the flag
// set it is the station, which `out_station` gets back.
PLCLINK_API std::int32_t QorGetRDManager(std::int32_t global_flag, std::int32_t station_or_manager,
                                         std::int32_t type, void* out,
                                         std::int16_t* out_station);
