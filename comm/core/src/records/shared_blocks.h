// This process's views of the shared blocks. The library "loads" on the
// first call that needs the blocks (the GlobalBlock and the capability
// table are mapped then) and releases every view at process exit.
// ManagerBlocks and TaskBlocks are mapped into per-process tables on first
// use, as the callers of the layer expect.
//
// Loading lazily rather than when the shared object is loaded keeps the
// object names and folders of the environment the program sets up in
// main() (test programs set their private namespace there).
#pragma once

#include <cstdint>
#include <span>

#include "plclink/blocks.h"

namespace plclink {

// nullptr when the library could not load (no GlobalBlock).
GlobalBlock* global_block();
// The capability table; empty when the library could not load.
std::span<PlcInfoEntry> plc_info_table();

// The view of a manager's block in this process, mapped first when needed;
// nullptr for an invalid index or a failed mapping.
ManagerBlock* manager_block(int manager);
// Only a view that is mapped already; nullptr otherwise.
ManagerBlock* mapped_manager_block(int manager);
bool map_manager_block(int manager);
// False when no view was mapped.
bool unmap_manager_block(int manager);

TaskBlock* task_block(int task);
TaskBlock* mapped_task_block(int task);
bool map_task_block(int task);
bool unmap_task_block(int task);

// Convenience reads of the GlobalBlock (0 when unloaded or out of range).
std::uint32_t manager_window(int manager);
int manager_of_task(int task);

}  // namespace plclink
