// Request transport: one request to a manager and its answer, the reply
// area, the task mutex, the manager's transaction lock, the manager's
// check of its clients, and QorAbort.
//
// Calling order of a command: QorWaitTaskMutex; for a multi-frame exchange
// QorInterSetEvent; per frame QorSendMessage and QorInterGetData; then
// QorInterEventSignal (only when it was taken) and QorReleaseTaskMutex.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::CopyDataRecord;
using plclink::OpenRecord;

// Sends one request (message kMsgCopyData, `descriptor` naming the record)
// to the manager endpoint `manager_window` with `sender_window` as sender,
// and turns the manager's answer into a result: MGR_SUCCESS gives 0; no
// manager or no answer -10006 (the manager's link data and routing text are
// then cleared); -10101 when the transaction lock of another task stayed
// taken past the record's limit; other answers pass through. Requests that
// carry a RequestRecord are first stamped with the record's settings.
PLCLINK_API std::int32_t QorSendMessage(OpenRecord* record, std::int32_t unused,
                                        std::uint32_t manager_window, std::uint32_t message,
                                        std::uint32_t sender_window,
                                        CopyDataRecord* descriptor);

// Reply area (9216 bytes of the TaskBlock). Lengths beyond the area are
// refused with -10028 and nothing is copied.
// Manager side: clears the area and stores `length` bytes; returns length.
PLCLINK_API std::int32_t QorInterSetData(std::int32_t task, std::int32_t length, const void* data);
// Copies `length` bytes of the area to `out`; returns length.
PLCLINK_API std::int32_t QorInterGetData(std::int32_t task, std::int32_t length, void* out);
// Manager side: the two parts of a PC-link answer, one after the other.
PLCLINK_API std::int32_t QorInterSetPcLink(std::int32_t task, std::int32_t length1,
                                           const void* data1, std::int32_t length2,
                                           const void* data2);
PLCLINK_API std::int32_t QorInterGetPcLink(std::int32_t task, std::int32_t length1, void* out1,
                                           std::int32_t length2, void* out2);

// Task mutex: 1 when it is owned (the wait has no limit), 0 when the task
// has no mutex in this process.
PLCLINK_API std::int32_t QorWaitTaskMutex(std::int32_t task);
PLCLINK_API std::int32_t QorReleaseTaskMutex(std::int32_t task);

// Transaction lock of the record's manager.
// Takes it (re-entrant): 0, or -10101 after 2000 ms when flag bit 0 is set.
PLCLINK_API std::int32_t QorInterSetEvent(OpenRecord* record);
// Waits until no other task holds it: 0 or -10101.
PLCLINK_API std::int32_t QorInterCheckEvent(OpenRecord* record);
// Gives up one level; 1.
PLCLINK_API std::int32_t QorInterEventSignal(OpenRecord* record);

// Manager side: 1 while the task's window is alive (or unknown), 0 when it
// is dead; with `flag` 0 a transaction lock the dead task held is freed.
PLCLINK_API std::int32_t ChkTaskHandle(std::int32_t task, std::int32_t flag);

// Ends a multi-frame answer that a station still holds for the task (by
// reading two of its relays, a command of its own); 0.
PLCLINK_API std::int32_t QorAbort(OpenRecord* record, std::int32_t station);

// Touch-panel debug replay.
// Loads the replay table for the touch-panel tools; the number of pairs
// loaded by this call.
PLCLINK_API std::int32_t QorLoadDataforSorvanel(OpenRecord* record);
// 1 and the reply line in `out` (2050 bytes) when the table answers
// `frame`, else 0.
PLCLINK_API std::int32_t QorSimulationforSorvanel(OpenRecord* record, const char* frame,
                                                  char* out);

// Kept for callers; does nothing.
PLCLINK_API std::int32_t QorPLCEventClear();
PLCLINK_API std::int32_t QorLogAllclrLogflag();
