// The Ethernet unit tables: per Ethernet manager, the connections of its
// tasks (IpunitEntry), with the entry count in the GlobalBlock.
//
// The manager maps its own table for its whole life and is its only
// writer ("own" functions below, valid in the manager process). Other
// processes map a table for the length of one call and only read it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plclink/ipunit_entry.h"
#include "plclink/records.h"

namespace plclink {

// Valid entries of a manager's table (the count, kept within 0..512).
int ipunit_entry_count(int manager);

// --- Manager side: this process's own mapping of its table. ---
// Maps it (zeroed when new) and sets the entry count to 0; false on failure.
bool map_own_ipunit_table(int manager);
void unmap_own_ipunit_table(int manager);
bool own_ipunit_table_mapped(int manager);
// Adds an entry. A destination (computer port, unit port, unit address)
// that an entry serves already gives the new entry that entry's state.
// 0 added; 1 added and another task shares the destination; 2 the task
// has that destination already (nothing added); -1 table full or not mapped.
int add_ipunit_entry(int manager, IpunitEntry& entry);
// The first entry of `task`, optionally only with that computer port.
std::optional<IpunitEntry> own_ipunit_entry(int task, std::optional<std::uint16_t> computer_port);
// Removes every entry of the task, keeping the others in order: the new count.
int delete_ipunit_entries(int task);
// Overwrites the task's entry: 0, or -1 when the table or entry is missing.
int replace_ipunit_entry(int manager, int task, const IpunitEntry& entry);

// --- Any process: reads with a mapping for the call. ---
// The entries of a running manager; empty when it has no window or none.
// nullopt when the table cannot be mapped.
std::optional<std::vector<IpunitEntry>> read_ipunit_entries(int manager);
// Whether a task with `record`'s destination may join `manager`: 1 the
// manager serves that destination already; 0 no conflict; -10044 the
// computer port serves another connection; -10045 the unit is reached
// from another computer port; -10046 the table cannot be mapped; -10047
// the destination is a listening server entry.
int check_ipunit_destination(int manager, const OpenRecord& record);

// Fills the open data of `record` from another program's connection to
// `station` (tool code `tool_code`): 0, or -10053 when there is none.
int copy_ipunit_connection(OpenRecord& record, int tool_code, int station);

}  // namespace plclink
