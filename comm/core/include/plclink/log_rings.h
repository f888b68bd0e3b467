// Communication log rings: every frame a manager sends or receives can be
// logged as a line into the ring of its task ("KELMQORLOGAREA" + task,
// 3000 records) and the device ring of its manager ("KELMQORDEVICELOG" +
// manager, 10000 records). The monitor maps the rings and polls the count,
// write position and flag kept in the TaskBlock and ManagerBlock.
//
// Handles are this process's 32-bit handles of a ring mapping; views are
// this process's addresses of the ring (log_ring_bytes() of its capacity).
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/log_record.h"

// ---- Task rings (task = TaskNumber 1 to 512) ------------------------------

// Creates or opens the task's ring (zeroed when new) and maps it; stores the
// mapping handle in *handle and returns the view, or null.
PLCLINK_API void* QorLogAreaAlloc(int task, std::uint32_t* handle);
// Unmaps a ring mapped by QorLogAreaAlloc or DevLogAreaAlloc, closes its
// handle and sets *handle to 0.
PLCLINK_API int QorLogAreaFree(int unused, std::uint32_t* handle, void* view);
PLCLINK_API int DevLogAreaFree(int unused, std::uint32_t* handle, void* view);
// Empties the ring seen through `view` (a view of this process): count and
// write position 0, every record zeroed.
PLCLINK_API int QorLogAreaClr(int task, void* view);

// Manager side: maps the task's ring and records it in the TaskBlock as the
// ring that this process writes; returns the view, or null.
PLCLINK_API void* QorcommLogAreaAlloc(int task);
// Manager side: unmaps the recorded ring and clears the view, handle, count
// and write position.
PLCLINK_API int QorcommLogAreaFree(int task);

// Appends a line to the recorded ring (a CR at its end is removed from
// `text` in place): 1, or 0 when this process has no ring recorded.
PLCLINK_API int QorLogAreaSetData(int task, char* text);
PLCLINK_API int QorLogSetFlag(int task);    // ring on
PLCLINK_API int QorLogResetFlag(int task);  // ring off
// Record n (1 = oldest to count = newest) of the recorded ring into `out`
// (at least 119 bytes): 0; n outside 1 to the count: out empty and n.
PLCLINK_API int QorLogAreaGetData(int task, int n, char* out);
PLCLINK_API int QorLogGetCounter(int task);
PLCLINK_API int QorLogGetWriteP(int task);
// 0 while the ring is off; else the flag byte, whose wrapped bit (0x80) is
// reported once.
PLCLINK_API int QorLogGetFg(int task);

// ---- Device rings (manager = ManagerIndex 1 to 84) ------------------------

PLCLINK_API void* DevLogAreaAlloc(int manager, std::uint32_t* handle);
PLCLINK_API int DevLogAreaClr(int manager, void* view);
PLCLINK_API void* QorcommDevLogAreaAlloc(int manager);
PLCLINK_API int QorcommDevLogAreaFree(int manager);
PLCLINK_API int DevLogAreaSetData(int manager, char* text);  // always 0
PLCLINK_API int DevLogSetFlag(int manager);
PLCLINK_API int DevLogResetFlag(int manager);
PLCLINK_API int DevClrLogflag(int manager);  // same as DevLogResetFlag
PLCLINK_API int DevLogAreaGetData(int manager, int n, char* out);
PLCLINK_API int DevLogGetCounter(int manager);
PLCLINK_API int DevLogGetWriteP(int manager);
PLCLINK_API int DevLogGetFg(int manager);

// The monitor calls this at start and end; the rings need nothing then.
PLCLINK_API int QorLogAllclrLogflag();

// ---- Log writers -----------------------------------------------------------

// Logs one frame of `length` bytes (kind flags: kLogSent, kLogBinary,
// kLogBinaryWhole, kLogDump) into the task's ring and the manager's device
// ring, where they are on, and, when `folder` names a folder, appends it
// with date and time to folder/file. A folder that does not exist is
// cleared in the caller's text (its first character set to 0), so that
// later calls with it write no file. Always 0.
PLCLINK_API int NewSendMonitor(int manager, int task, int unused, int kind_flags, int length,
                               const unsigned char* data, char* folder, const char* file);

// The older writer: the rings only, without the dump form.
PLCLINK_API int SendMonitor(int manager, int task, int unused, int kind_flags, int length,
                            const unsigned char* data);
