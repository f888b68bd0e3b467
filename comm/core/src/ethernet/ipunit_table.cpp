/*
 * Keeps one table of Ethernet connections per manager in named shared memory, while the count of
 * valid entries lives in a word of the global block. The manager process maps its own table once
 * with map_own_ipunit_table, holds it in a process-wide OwnTables guarded by a mutex and
 * registered in mapping_handles, and adds, replaces and deletes entries through it; these calls
 * give -1, 0 or nothing while the table is unmapped. Other processes open the table only for the
 * length of one read, check or copy. Valid entries are the first `count` slots: adding appends
 * after them, deleting compacts them, and the count is updated after the slots are written.
 */
#include "ethernet/ipunit_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "records/fixed_text.h"
#include "records/handles.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/shared_memory.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

std::string table_name(int manager) { return numbered_name(kIpunitPrefix, manager); }

// Does nothing without a global block or for an invalid manager; the count is stored as 16 bits.
void set_entry_count(int manager, int count) {
  if (GlobalBlock* global = global_block(); global != nullptr && valid_manager(manager)) {
    ether_entry_count_word(*global, manager).store(static_cast<std::int16_t>(count));
  }
}

// The span's length comes from the shared count word, already clamped to 0..kIpunitEntryCount, and
// not from the table itself.
std::span<IpunitEntry> valid_entries(const platform::SharedMemory& table, int manager) {
  return {table.as<IpunitEntry>(), static_cast<std::size_t>(ipunit_entry_count(manager))};
}

std::string_view address_of(const char (&address)[kIpunitAddressSize]) {
  return fixed_text(address);
}

// Unit addresses compare as far as an entry holds them.
bool same_unit_address(const IpunitEntry& entry, const OpenRecord& record) {
  // The smaller of the two sizes keeps the read inside record.unit_name when that field is the
  // shorter one.
  return address_of(entry.unit_address) ==
         fixed_text(record.unit_name, std::min(sizeof record.unit_name, kIpunitAddressSize));
}

// A unit port of 0 never matches, so entries without a unit port never share a destination.
// Testing `a` alone is enough because the two ports must be equal.
bool same_destination(const IpunitEntry& a, const IpunitEntry& b) {
  return a.computer_port == b.computer_port && a.unit_port != 0 && a.unit_port == b.unit_port &&
         address_of(a.unit_address) == address_of(b.unit_address);
}

// The tables this process maps as their manager.
struct OwnTables {
  // Guards both arrays, which are indexed by manager - 1.
  std::mutex mutex;
  std::array<std::shared_ptr<platform::SharedMemory>, kManagerCount> tables;
  // 0 means no handle is registered for that manager.
  std::array<std::uint32_t, kManagerCount> handles{};
};

OwnTables& own_tables() {
  // The function-local static is built on first use, so the mutex exists before any manager call.
  static OwnTables instance;
  return instance;
}

// Returns a copy of the pointer, which keeps the mapping alive for the caller even if the table is
// unmapped meanwhile.
std::shared_ptr<platform::SharedMemory> own_table(int manager) {
  if (!valid_manager(manager)) return nullptr;
  OwnTables& own = own_tables();
  std::lock_guard lock(own.mutex);
  return own.tables[manager - 1];
}

// The manager whose own table holds the task's entries: the task's
// manager, or (once the task table has forgotten it) the table this
// process maps.
int own_manager_of_task(int task) {
  // Falls back to the lowest-numbered manager that this process maps. 0 means none, and own_table
  // rejects 0.
  const int manager = manager_of_task(task);
  if (own_table(manager)) return manager;
  for (int m = kManagerFirst; m <= kManagerLast; ++m) {
    if (own_table(m)) return m;
  }
  return 0;
}

// open_or_create, so a read from another process creates the table when the manager has not.
std::optional<platform::SharedMemory> map_for_call(int manager) {
  if (!valid_manager(manager)) return std::nullopt;
  auto table = platform::SharedMemory::open_or_create(table_name(manager), kIpunitTableSize);
  if (!table) return std::nullopt;
  return std::move(table.value());
}

}  // namespace

// A negative count word gives 0, and one above kIpunitEntryCount gives kIpunitEntryCount.
int ipunit_entry_count(int manager) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(manager)) return 0;
  return std::clamp<int>(ether_entry_count_word(*global, manager).load(), 0, kIpunitEntryCount);
}

// The table is mapped before the lock is taken. Any earlier mapping and the block's fields are
// cleared first, so a failed map leaves the manager marked as having no table.
bool map_own_ipunit_table(int manager) {
  if (!valid_manager(manager)) return false;
  ManagerBlock* block = manager_block(manager);
  auto table = map_for_call(manager);
  OwnTables& own = own_tables();
  std::lock_guard lock(own.mutex);
  // Removing the old handle lets the previous mapping go once no caller still holds it.
  if (own.handles[manager - 1] != 0) mapping_handles().remove(own.handles[manager - 1]);
  own.tables[manager - 1].reset();
  own.handles[manager - 1] = 0;
  if (block != nullptr) {
    block->ipunit_view = 0;
    block->ipunit_mapping = 0;
  }
  if (!table) return false;
  auto shared = std::make_shared<platform::SharedMemory>(std::move(*table));
  own.tables[manager - 1] = shared;
  // The block's fields say that the manager holds its table; the handle
  // means something only in this process.
  own.handles[manager - 1] = mapping_handles().add(shared);
  if (block != nullptr) {
    block->ipunit_mapping = own.handles[manager - 1];
    block->ipunit_view = own.handles[manager - 1];
  }
  // The count is reset even when an existing table still holds entries, so those slots stop being
  // valid.
  set_entry_count(manager, 0);
  return true;
}

// Does nothing when this process maps no table for the manager. The block is cleared only when
// mapped_manager_block returns one.
void unmap_own_ipunit_table(int manager) {
  if (!valid_manager(manager)) return;
  OwnTables& own = own_tables();
  std::lock_guard lock(own.mutex);
  if (!own.tables[manager - 1]) return;
  mapping_handles().remove(own.handles[manager - 1]);
  own.handles[manager - 1] = 0;
  own.tables[manager - 1].reset();
  if (ManagerBlock* block = mapped_manager_block(manager)) {
    block->ipunit_view = 0;
    block->ipunit_mapping = 0;
  }
}

bool own_ipunit_table_mapped(int manager) { return own_table(manager) != nullptr; }

// The loop goes on past matches. Each match copies its state into `entry`, and the first match
// with the same task returns 2. Example: entries for tasks 5 and 7 share a destination; adding
// task 7 gives 2, and adding task 9 is appended and gives 1.
int add_ipunit_entry(int manager, IpunitEntry& entry) {
  const auto table = own_table(manager);
  if (!table) return -1;
  const std::span<IpunitEntry> entries = valid_entries(*table, manager);
  bool shared = false;
  for (const IpunitEntry& existing : entries) {
    if (!same_destination(existing, entry)) continue;
    entry.state = existing.state;
    if (existing.task_number == entry.task_number) return 2;
    shared = true;
  }
  // Full is tested after the duplicate scan, so a duplicate still reports 2 when the table is
  // full.
  if (entries.size() >= static_cast<std::size_t>(kIpunitEntryCount)) return -1;
  // The slot is written before the count grows to include it.
  table->as<IpunitEntry>()[entries.size()] = entry;
  set_entry_count(manager, static_cast<int>(entries.size()) + 1);
  return shared ? 1 : 0;
}

std::optional<IpunitEntry> own_ipunit_entry(int task, std::optional<std::uint16_t> computer_port) {
  // Entries are found through the task's manager, or through the table this process maps.
  const int manager = own_manager_of_task(task);
  const auto table = own_table(manager);
  if (!table) return std::nullopt;
  for (const IpunitEntry& entry : valid_entries(*table, manager)) {
    if (entry.task_number != task) continue;
    if (computer_port && entry.computer_port != *computer_port) continue;
    return entry;
  }
  return std::nullopt;
}

int delete_ipunit_entries(int task) {
  const int manager = own_manager_of_task(task);
  const auto table = own_table(manager);
  if (!table) return 0;
  const std::span<IpunitEntry> entries = valid_entries(*table, manager);
  // remove_if keeps the surviving entries in their order. The freed tail is then zeroed, and the
  // count shrinks after the slots are written.
  const auto kept = std::remove_if(entries.begin(), entries.end(), [task](const IpunitEntry& e) {
    return e.task_number == task;
  });
  const int count = static_cast<int>(kept - entries.begin());
  std::fill(kept, entries.end(), IpunitEntry{});
  set_entry_count(manager, count);
  return count;
}

int replace_ipunit_entry(int manager, int task, const IpunitEntry& entry) {
  const auto table = own_table(manager);
  if (!table) return -1;
  // Only the first entry with the task's number is overwritten.
  for (IpunitEntry& existing : valid_entries(*table, manager)) {
    if (existing.task_number == task) {
      existing = entry;
      return 0;
    }
  }
  return -1;
}

std::optional<std::vector<IpunitEntry>> read_ipunit_entries(int manager) {
  // With no window or no entries, the result is an empty vector without any mapping. Otherwise the
  // entries are copied, so the mapping closes when the call returns.
  if (manager_window(manager) == 0 || ipunit_entry_count(manager) == 0) {
    return std::vector<IpunitEntry>();
  }
  const auto table = map_for_call(manager);
  if (!table) return std::nullopt;
  const std::span<IpunitEntry> entries = valid_entries(*table, manager);
  return std::vector<IpunitEntry>(entries.begin(), entries.end());
}

int check_ipunit_destination(int manager, const OpenRecord& record) {
  const auto table = map_for_call(manager);
  if (!table) return kErrEtherTableMap;
  const bool record_is_server = record.port_kind == kPortEthernetServer;
  const auto unit_port = static_cast<std::uint16_t>(record.unit_word);
  int result = kOk;
  for (const IpunitEntry& entry : valid_entries(*table, manager)) {
    // The scan stops at the first error, but 1 lets it go on, so a later conflict can replace 1
    // with an error.
    if (result != kOk && result != 1) break;
    // For a client record with the same unit port and address: another computer port gives
    // kErrEtherOtherPort, a listening entry gives kErrEtherListening, and otherwise the result is
    // 1 at once.
    if (!record_is_server && entry.unit_port == unit_port && same_unit_address(entry, record)) {
      if (entry.computer_port != record.line_word2) {
        result = kErrEtherOtherPort;
      } else if (entry.state == kIpunitListening) {
        result = kErrEtherListening;
      } else {
        return 1;  // the manager serves this destination already
      }
      continue;
    }
    // Example: a server record on computer port 5000 meets a server entry on 5000 and gives 1;
    // meeting a client entry on 5000 gives kErrEtherPortTaken, which ends the scan.
    if (record.line_word2 != 0 && record.line_word2 == entry.computer_port) {
      // Server entries share their listening port.
      result = record_is_server && entry.port_kind == kPortEthernetServer ? 1 : kErrEtherPortTaken;
    }
  }
  return result;
}

int copy_ipunit_connection(OpenRecord& record, int tool_code, int station) {
  // The open-data area is cleared first, so it stays zero when no connection matches.
  std::memset(reinterpret_cast<std::byte*>(&record) + kOpenDataOffset, 0, kOpenDataSize);
  GlobalBlock* global = global_block();
  if (global == nullptr) return kErrNoEtherConnection;
  // The manager count is capped at kEtherManagerCountMax, and managers are numbered from
  // kManagerEtherFirst.
  const int count = std::min<int>(ether_manager_count_word(*global).load(),
                                  kEtherManagerCountMax);
  for (int manager = kManagerEtherFirst; manager < kManagerEtherFirst + count; ++manager) {
    const auto entries = read_ipunit_entries(manager);
    // A manager whose table cannot be mapped is skipped and the search goes on.
    if (!entries) continue;
    for (const IpunitEntry& entry : *entries) {
      if (entry.unit_station != station || !valid_task(entry.task_number)) continue;
      // The task's tool code, from its block as long as some process has it.
      auto task = platform::SharedMemory::open_existing(
          numbered_name(kTaskBlockPrefix, entry.task_number), sizeof(TaskBlock));
      if (!task || task->as<TaskBlock>()->tool_code != tool_code) continue;

      // The manager's open data is copied first, and the entry's own fields then overwrite parts
      // of it.
      if (ManagerBlock* block = manager_block(manager)) {
        std::memcpy(reinterpret_cast<std::byte*>(&record) + kOpenDataOffset, block->open_data,
                    kOpenDataSize);
      }
      record.port_kind = kPortEthernet;
      record.port_number = entry.computer_station;
      store_fixed_text(record.text1, address_of(entry.computer_address));
      record.line_word3 = entry.unit_station;
      record.line_word2 = entry.computer_port;
      store_fixed_text(record.unit_name, address_of(entry.unit_address));
      record.timeout = entry.timeout;
      record.connect_time = entry.connect_time;
      record.unit_word = static_cast<std::int16_t>(entry.unit_port);
      record.line_word4 = entry.header;
      return kOk;
    }
  }
  return kErrNoEtherConnection;
}

}  // namespace plclink
