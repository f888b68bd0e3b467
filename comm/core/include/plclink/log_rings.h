// Communication log rings: every frame a manager sends or receives can be
// logged as a line into the ring of its task ("KELMQORLOGAREA" + task,
// 3000 records) and the device ring of its manager ("KELMQORDEVICELOG" +
// manager, 10000 records). The monitor maps the rings and polls the count,
// write position and flag kept in the TaskBlock and ManagerBlock.
//
// Task and manager numbers arrive as 32-bit values of which the low 16 bits
// count. Handles are this process's 32-bit handles of a ring mapping; views
// are this process's addresses of the ring (log_ring_bytes() of its
// capacity: every position the ring uses, 0 to N).
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/log_record.h"

// ---- Task rings (task = TaskNumber 1 to 512) ------------------------------

// Creates or opens the task's ring (zeroed when new) and maps it; stores the
// mapping handle in *handle and returns the view, or null.
PLCLINK_API void* QorLogAreaAlloc(std::int32_t task, std::uint32_t* handle);
// Unmaps a ring mapped by QorLogAreaAlloc or DevLogAreaAlloc, closes its
// handle and sets *handle to 0.
PLCLINK_API std::int32_t QorLogAreaFree(std::int32_t unused, std::uint32_t* handle, void* view);
PLCLINK_API std::int32_t DevLogAreaFree(std::int32_t unused, std::uint32_t* handle, void* view);
// Empties the ring seen through `view` (a view of this process): count and
// write position 0, every record zeroed.
PLCLINK_API std::int32_t QorLogAreaClr(std::int32_t task, void* view);

// Manager side: maps the task's ring and records it in the TaskBlock as the
// ring that this process writes; returns the view, or null.
PLCLINK_API void* QorcommLogAreaAlloc(std::int32_t task);
// Manager side: unmaps the recorded ring and clears the view, handle, count
// and write position.
PLCLINK_API std::int32_t QorcommLogAreaFree(std::int32_t task);

// Appends a line to the recorded ring (a CR at its end is removed from
// `text` in place): 1, or 0 when this process has no ring recorded.
PLCLINK_API std::int32_t QorLogAreaSetData(std::int32_t task, char* text);
PLCLINK_API std::int32_t QorLogSetFlag(std::int32_t task);    // ring on
PLCLINK_API std::int32_t QorLogResetFlag(std::int32_t task);  // ring off
// Record n (1 = oldest to count = newest) of the recorded ring into `out`
// (at least 119 bytes): 0; n outside 1 to the count: out empty and n.
PLCLINK_API std::int32_t QorLogAreaGetData(std::int32_t task, std::int32_t n, char* out);
// The reader's form, on the caller's own view (QorLogAreaAlloc): record n
// (1 = oldest to count = newest) as the ring stood when the caller read
// `count` and `write_position` (QorLogGetCounter, QorLogGetWriteP), so
// that a screen or a printout keeps one order while the manager writes on.
// 0 and the text in `out` (at least 119 bytes); n outside 1 to count: out
// empty and n; a view this process did not map for the task: -10028.
PLCLINK_API std::int32_t QorLogAreaGetViewData(std::int32_t task, const void* view,
                                               std::int32_t count, std::int32_t write_position,
                                               std::int32_t n, char* out);
PLCLINK_API std::int32_t QorLogGetCounter(std::int32_t task);
PLCLINK_API std::int32_t QorLogGetWriteP(std::int32_t task);
// 0 while the ring is off; else the flag byte, whose wrapped bit (0x80) is
// reported once.
PLCLINK_API std::int32_t QorLogGetFg(std::int32_t task);

// ---- Device rings (manager = ManagerIndex 1 to 84) ------------------------

PLCLINK_API void* DevLogAreaAlloc(std::int32_t manager, std::uint32_t* handle);
PLCLINK_API std::int32_t DevLogAreaClr(std::int32_t manager, void* view);
PLCLINK_API void* QorcommDevLogAreaAlloc(std::int32_t manager);
PLCLINK_API std::int32_t QorcommDevLogAreaFree(std::int32_t manager);
PLCLINK_API std::int32_t DevLogAreaSetData(std::int32_t manager, char* text);  // always 0
PLCLINK_API std::int32_t DevLogSetFlag(std::int32_t manager);
PLCLINK_API std::int32_t DevLogResetFlag(std::int32_t manager);
PLCLINK_API std::int32_t DevClrLogflag(std::int32_t manager);  // same as DevLogResetFlag
PLCLINK_API std::int32_t DevLogAreaGetData(std::int32_t manager, std::int32_t n, char* out);
PLCLINK_API std::int32_t DevLogAreaGetViewData(std::int32_t manager, const void* view,
                                               std::int32_t count, std::int32_t write_position,
                                               std::int32_t n, char* out);
PLCLINK_API std::int32_t DevLogGetCounter(std::int32_t manager);
PLCLINK_API std::int32_t DevLogGetWriteP(std::int32_t manager);
PLCLINK_API std::int32_t DevLogGetFg(std::int32_t manager);

// ---- Log writers -----------------------------------------------------------

// Logs one frame of `length` bytes (kind flags: kLogSent, kLogBinary,
// kLogBinaryWhole, kLogDump) into the task's ring and the manager's device
// ring, where they are on, and, when `folder` names a folder, appends it
// with date and time to folder/file. A folder that does not exist is
// cleared in the caller's text (its first character set to 0), so that
// later calls with it write no file. Always 0.
PLCLINK_API std::int32_t NewSendMonitor(std::int32_t manager, std::int32_t task,
                                        std::int32_t unused, std::int32_t kind_flags,
                                        std::int32_t length, const unsigned char* data,
                                        char* folder, const char* file);

// The older writer: the rings only, without the dump form.
PLCLINK_API std::int32_t SendMonitor(std::int32_t manager, std::int32_t task, std::int32_t unused,
                                     std::int32_t kind_flags, std::int32_t length,
                                     const unsigned char* data);
