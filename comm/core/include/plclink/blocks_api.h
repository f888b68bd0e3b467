// Exports that map, read and change the shared blocks: this process's
// views, the manager window slots, the task table, task names, modem
// owners, the open data and phone number of a manager, and the manager's
// ready signal. Task and manager numbers arrive as 32-bit values of which
// the low 16 bits count.
#pragma once

#include <cstdint>

#include "plclink/blocks.h"
#include "plclink/export.h"
#include "plclink/records.h"

using plclink::GlobalBlock;
using plclink::ManagerBlock;
using plclink::OpenRecord;
using plclink::PlcInfoEntry;
using plclink::TaskBlock;

// Views of this process.
// Stores this process's GlobalBlock view in *out (when out is given) and
// returns it; nullptr when the library could not load.
PLCLINK_API GlobalBlock* QorGetDataHandle(GlobalBlock** out);
// The manager's / task's block, mapped first when needed; nullptr on failure.
PLCLINK_API ManagerBlock* QorMgrGetDataHandle(std::int32_t manager);
PLCLINK_API TaskBlock* QorTaskGetDataHandle(std::int32_t task);

// A separate mapping of a ManagerBlock with its own handle (the manager's
// form): the view, or nullptr; the handle goes to *out_handle.
PLCLINK_API ManagerBlock* QorMgrMemoryAlloc(std::int32_t manager, std::uint32_t* out_handle);
// Unmaps such a mapping and clears *handle; 0, or -10028 for an unknown handle.
PLCLINK_API std::int32_t QorMgrMemoryFree(std::uint32_t* handle, void* view);
// Zeroes a ManagerBlock view; 0.
PLCLINK_API std::int32_t QorMgrMemoryClr(std::int32_t unused, void* view);
// Maps the block into this process's table: 1, or 0 on failure.
PLCLINK_API std::int32_t QorMgrMemoryAllocforAPI(std::int32_t manager);
// Unmaps it: 1, or 0 when none was mapped.
PLCLINK_API std::int32_t QorMgrMemoryFreeforAPI(std::int32_t manager);
PLCLINK_API std::int32_t QorTaskMemoryAlloc(std::int32_t task);
PLCLINK_API std::int32_t QorTaskMemoryFree(std::int32_t task);
// Zeroes the TaskBlock; 0.
PLCLINK_API std::int32_t QorTaskMemoryClr(std::int32_t task);
// Stores the capability table's address in *out; returns its entry count.
PLCLINK_API std::int32_t QorGetPLCInfHandle(PlcInfoEntry** out);

// Manager window slots and the task table.
// Manager side: publishes (or with 0 withdraws) the manager's endpoint.
PLCLINK_API std::int32_t QorSetHandle(std::uint32_t window, std::int32_t manager);
// The task's window, or 0 when it has none (there is no desktop window
// to stand in for it).
PLCLINK_API std::uint32_t QorGetTaskWinHandle(std::int32_t task);
// Takes the lowest free task number for `manager`; 0 when all are taken.
PLCLINK_API std::int32_t QorTaskNoGet(std::int32_t manager);
// Manager side: one user less on the task's manager; frees the number.
PLCLINK_API std::int32_t QorMgrDelTaskinf(std::int32_t task);
// Manager side, at exit: frees every task number of the manager and sets
// its user count to 0.
PLCLINK_API std::int32_t QorTaskUseReset(std::int32_t manager);

// Task names and units.
// Copies the name with its NUL into the TaskBlock: its length + 1; 0 for a
// record that is not open; -10028 for a name of 80 characters or more.
PLCLINK_API std::int32_t QorSetTaskName(OpenRecord* record, const char* name);
// At most 79 characters and a NUL into the TaskBlock (when open) and into
// the record (a longer name is cut before a whole character); returns the
// number of characters stored.
PLCLINK_API std::int32_t QorSetTaskNameV2(OpenRecord* record, const char* name);
PLCLINK_API std::int32_t QorSetTaskUnitNo(OpenRecord* record, std::int32_t unit);

// Modem owners.
PLCLINK_API std::int32_t QorSetModemflg(std::int32_t manager, std::int32_t value);
// Refreshes the record's modem owner from its manager's; returns it.
PLCLINK_API std::int32_t QorAppSetModemflg(OpenRecord* record);

// Open data (200 bytes) and phone number of a manager.
PLCLINK_API std::int32_t QorGetOpenData(std::int32_t manager, void* out);
PLCLINK_API std::int32_t QorSetOpenData(std::int32_t manager, const void* data);
// Stores the number part of a dial text (from its first character at or
// below '9', so "ATDT" goes); null clears it. -10028 when the number
// exceeds 31 characters (nothing stored).
PLCLINK_API std::int32_t QorSetTelNoToQorMgrArea(std::int32_t manager, const char* text);
// Copies the record's manager's phone number (at most 32 bytes); 0.
PLCLINK_API std::int32_t QorGetTelNofromQorMgrArea(const OpenRecord* record, char* out);

// Creates or opens the named manual-reset event and sets it: 1, or 0 when
// it could not be made.
PLCLINK_API std::int32_t ManagerEventCtl(const char* name);
