// The Ethernet unit tables: per Ethernet manager the connections of its
// tasks. The "Mgr" functions are the manager's, on its own mapping (valid
// in the manager process only); the "inter" and "scope" functions map a
// table for the call and only read it.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/ipunit_entry.h"
#include "plclink/records.h"

using plclink::IpunitEntry;
using plclink::OpenRecord;

// A mapping of a manager's table with its own handle: 1 (handle and view
// in the out arguments), or 0.
PLCLINK_API std::int32_t QorIpunitAreaAlloc(std::int32_t manager, std::uint32_t* out_handle,
                                            IpunitEntry** out_view);
// Unmaps such a mapping and clears both: 0, or -10028 for an unknown handle.
PLCLINK_API std::int32_t QorIpunitAreaFree(std::int32_t unused, std::uint32_t* handle,
                                           IpunitEntry** view);

// Manager side.
// Maps the manager's own table and sets its entry count to 0: 1 or 0.
PLCLINK_API std::int32_t QorMgrIpunitAreaAlloc(std::int32_t manager);
PLCLINK_API std::int32_t QorMgrIpunitAreaFree(std::int32_t manager);
// Adds an entry (its state is taken over from an entry with the same
// destination): 0; 1 another task shares the destination; 2 the task has
// it already (nothing added); -1 the table is full or not mapped.
PLCLINK_API std::int32_t QorMgrIpunitAreaSetData(std::int32_t manager, IpunitEntry* entry);
PLCLINK_API std::int32_t QorMgrIpunitAreaGetCounter(std::int32_t manager);
// The task's first entry: 1 found, 0 not.
PLCLINK_API std::int32_t QorMgrIpunitAreaGetData(std::int32_t task, IpunitEntry* out);
// The task's entry with that computer port: 1 found, 0 not.
PLCLINK_API std::int32_t QorMgrIpunitSearchData(std::int32_t task, std::int32_t computer_port,
                                                IpunitEntry* out);
// Removes every entry of the task: the new count.
PLCLINK_API std::int32_t QorMgrIpunitAreaDeleteData(std::int32_t task);
// Overwrites the task's entry: 0, or -1 when the table or entry is missing.
PLCLINK_API std::int32_t QorMgrIpunitServerSetData(std::int32_t manager, std::int32_t task,
                                                   const IpunitEntry* entry);

// Any process.
// The start decision for a record on a manager: 1 join, 0 no conflict,
// -10044, -10045, -10046 or -10047 (see codes.h).
PLCLINK_API std::int32_t QorinterIpunitAreaCheckData(std::int32_t manager,
                                                     const OpenRecord* record);
// Copies the manager's entries to `out` (room for 512): their count; 0
// without a running manager or entries; -10046 when the table cannot be mapped.
PLCLINK_API std::int32_t QorinterIpunitAreaGetData(std::int32_t manager, IpunitEntry* out);
// The task's entry: 0 found; -1 not found, no manager, no entries or no table.
PLCLINK_API std::int32_t QorscopeIpunitAreaGetData(std::int32_t manager, std::int32_t task,
                                                   IpunitEntry* out);
// Fills the record's open data from another program's connection to
// `station` (program tool code `tool_code`): 0, or -10053 when none.
PLCLINK_API std::int32_t QorGetQORDLL_SEND(OpenRecord* record, std::int32_t tool_code,
                                           std::int32_t station);
