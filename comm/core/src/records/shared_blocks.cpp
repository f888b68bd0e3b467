/*
 * Maps the shared blocks into this process through a single Library object, which loads on the
 * first call. Loading maps the GlobalBlock first. It then reads the PLC table file and creates the
 * shared capability table, or opens it when it already exists. Manager and task blocks are mapped
 * one number at a time into fixed arrays, and a mutex serializes those mappings. If loading fails,
 * global() stays null and every block view returns nullptr.
 */
#include "records/shared_blocks.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "tasks/install_paths.h"
#include "records/plc_info_table.h"
#include "plclink/object_names.h"
#include "platform/folders.h"
#include "platform/shared_memory.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

// Opens the capability table for `count` entries. A process that finds it
// made already takes it as it is, even when the PLC table file has grown
// since: then the largest table that exists is used.
platform::Result<platform::SharedMemory> open_plc_info(std::size_t count) {
  auto info = platform::SharedMemory::open_or_create(kPlcInfoName, count * sizeof(PlcInfoEntry));
  if (info) return info;
  // Tries each smaller size down to one entry, for example 4, 3, 2, 1 when count is 5, and returns
  // the first mapping that opens. If none opens, the original failure is returned. For a count of
  // 1 the loop does not run.
  for (std::size_t n = count - 1; n >= 1; --n) {
    auto existing = platform::SharedMemory::open_existing(kPlcInfoName, n * sizeof(PlcInfoEntry));
    if (existing) return existing;
  }
  return info;
}

class Library {
 public:
  Library() { load(); }

  // The GlobalBlock is stored only after a successful load, so null here means loading failed.
  GlobalBlock* global() const { return global_.valid() ? global_.as<GlobalBlock>() : nullptr; }

  std::span<PlcInfoEntry> plc_info() const {
    if (!plc_info_.valid()) return {};
    // The entry count comes from the mapping's size, which may differ from the file's count when
    // an existing table was opened.
    return {plc_info_.as<PlcInfoEntry>(), plc_info_.size() / sizeof(PlcInfoEntry)};
  }

  template <typename Block, std::size_t N>
  Block* view(std::array<platform::SharedMemory, N>& table, int number, bool map_when_missing,
              std::string_view prefix) {
    // Numbers run from 1 to N and index slot number - 1. Nothing is mapped until the library has
    // loaded.
    if (global() == nullptr || number < 1 || number > static_cast<int>(N)) return nullptr;
    // Held across the check and the mapping, so two threads cannot map the same slot twice.
    std::lock_guard lock(mutex_);
    platform::SharedMemory& slot = table[number - 1];
    if (!slot.valid()) {
      // The mapped_* readers pass false and only report views that exist.
      if (!map_when_missing) return nullptr;
      auto mapped = platform::SharedMemory::open_or_create(numbered_name(prefix, number),
                                                           sizeof(Block));
      if (!mapped) return nullptr;
      // A new mapping comes zero-filled; an existing one is used as it is.
      slot = std::move(mapped.value());
    }
    return slot.as<Block>();
  }

  template <std::size_t N>
  bool unmap(std::array<platform::SharedMemory, N>& table, int number) {
    if (number < 1 || number > static_cast<int>(N)) return false;
    std::lock_guard lock(mutex_);
    platform::SharedMemory& slot = table[number - 1];
    // False when the slot was never mapped or is already closed.
    if (!slot.valid()) return false;
    slot.close();
    return true;
  }

  std::array<platform::SharedMemory, kManagerCount> managers;
  std::array<platform::SharedMemory, kTaskCount> tasks;

 private:
  void load() {
    // If the GlobalBlock cannot be mapped, nothing is kept and the library stays unloaded.
    auto global = platform::SharedMemory::open_or_create(kGlobalBlockName, sizeof(GlobalBlock));
    if (!global) return;

    const std::filesystem::path folder = install_folder();
    const std::filesystem::path table_file =
        folder.empty() ? std::filesystem::path() : platform::resolve_file_ci(folder, kPlcTableFileName);
    const std::vector<PlcInfoEntry> entries = read_plc_table(table_file);
    auto info = open_plc_info(entries.size());
    if (!info) return;
    // The first process's table is the one every later process shares.
    if (info->created_new()) {
      const std::size_t room = info->size() / sizeof(PlcInfoEntry);
      // Copies no more entries than the mapping holds.
      std::copy_n(entries.begin(), std::min(room, entries.size()), info->as<PlcInfoEntry>());
    }
    plc_info_ = std::move(info.value());
    // Stored last, so global() returns non-null only when the capability table is mapped too.
    global_ = std::move(global.value());
  }

  std::mutex mutex_;
  platform::SharedMemory global_;
  platform::SharedMemory plc_info_;
};

Library& library() {
  // A function-local static is built once, even when threads race on the first call.
  static Library instance;
  return instance;
}

}  // namespace

GlobalBlock* global_block() { return library().global(); }

std::span<PlcInfoEntry> plc_info_table() { return library().plc_info(); }

ManagerBlock* manager_block(int manager) {
  Library& lib = library();
  // Maps the block on first use.
  return lib.view<ManagerBlock>(lib.managers, manager, true, kManagerBlockPrefix);
}

ManagerBlock* mapped_manager_block(int manager) {
  Library& lib = library();
  return lib.view<ManagerBlock>(lib.managers, manager, false, kManagerBlockPrefix);
}

// True when the block is mapped now, whether before or by this call.
bool map_manager_block(int manager) { return manager_block(manager) != nullptr; }

bool unmap_manager_block(int manager) {
  Library& lib = library();
  return lib.unmap(lib.managers, manager);
}

TaskBlock* task_block(int task) {
  Library& lib = library();
  return lib.view<TaskBlock>(lib.tasks, task, true, kTaskBlockPrefix);
}

TaskBlock* mapped_task_block(int task) {
  Library& lib = library();
  return lib.view<TaskBlock>(lib.tasks, task, false, kTaskBlockPrefix);
}

bool map_task_block(int task) { return task_block(task) != nullptr; }

bool unmap_task_block(int task) {
  Library& lib = library();
  return lib.unmap(lib.tasks, task);
}

std::uint32_t manager_window(int manager) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(manager)) return 0;
  // Reads the manager's window slot atomically, because other processes write it.
  return manager_window_word(*global, manager).load();
}

int manager_of_task(int task) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_task(task)) return 0;
  // 0 means the task is free or the number is out of range.
  return task_manager_word(*global, task).load();
}

}  // namespace plclink
