// Exports of the Ethernet unit tables.
#include "plclink/ipunit.h"

#include <algorithm>
#include <memory>

#include "records/handles.h"
#include "ethernet/ipunit_table.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/shared_memory.h"

using namespace plclink;

namespace {

// Keeps the low 16 bits: 0x00010003 becomes 3, and 0x8000 becomes -32768.
std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

// Maps the manager's table for the caller and keeps the mapping alive in mapping_handles until
// QorIpunitAreaFree removes the handle. The returned view points into that mapping. Either out
// pointer may be null; the result is 1 on success, 0 otherwise.
PLCLINK_API std::int32_t QorIpunitAreaAlloc(std::int32_t manager, std::uint32_t* out_handle,
                                            IpunitEntry** out_view) {
  const int index = low16(manager);
  if (!valid_manager(index)) return 0;
  auto table =
      platform::SharedMemory::open_or_create(numbered_name(kIpunitPrefix, index), kIpunitTableSize);
  if (!table) return 0;
  auto shared = std::make_shared<platform::SharedMemory>(std::move(table.value()));
  IpunitEntry* view = shared->as<IpunitEntry>();
  // The view was taken before the shared pointer moved into the registry, and it still points into
  // the same mapping.
  const std::uint32_t handle = mapping_handles().add(std::move(shared));
  if (out_handle != nullptr) *out_handle = handle;
  if (out_view != nullptr) *out_view = view;
  return 1;
}

// The first argument is ignored. The handle and view are cleared only after a successful removal;
// an unknown handle gives kErrBadArgument and leaves both as they were.
PLCLINK_API std::int32_t QorIpunitAreaFree(std::int32_t /*unused*/, std::uint32_t* handle,
                                           IpunitEntry** view) {
  if (handle == nullptr || !mapping_handles().remove(*handle)) return kErrBadArgument;
  *handle = 0;
  if (view != nullptr) *view = nullptr;
  return kOk;
}

// The manager-side mapping, which also resets the entry count to 0.
PLCLINK_API std::int32_t QorMgrIpunitAreaAlloc(std::int32_t manager) {
  return map_own_ipunit_table(low16(manager)) ? 1 : 0;
}

// Always reports kOk, even when nothing was mapped.
PLCLINK_API std::int32_t QorMgrIpunitAreaFree(std::int32_t manager) {
  unmap_own_ipunit_table(low16(manager));
  return kOk;
}

// `entry` is not const because add_ipunit_entry may give it the state of an entry that shares its
// destination. Results: 0, 1, 2 or -1.
PLCLINK_API std::int32_t QorMgrIpunitAreaSetData(std::int32_t manager, IpunitEntry* entry) {
  if (entry == nullptr) return -1;
  return add_ipunit_entry(low16(manager), *entry);
}

PLCLINK_API std::int32_t QorMgrIpunitAreaGetCounter(std::int32_t manager) {
  return ipunit_entry_count(low16(manager));
}

// Looks the entry up by task number and ignores the port. A null `out` still gives 0 after the
// lookup.
PLCLINK_API std::int32_t QorMgrIpunitAreaGetData(std::int32_t task, IpunitEntry* out) {
  const auto entry = own_ipunit_entry(low16(task), std::nullopt);
  if (!entry || out == nullptr) return 0;
  *out = *entry;
  return 1;
}

// computer_port is cut to 16 bits before it is compared.
PLCLINK_API std::int32_t QorMgrIpunitSearchData(std::int32_t task, std::int32_t computer_port,
                                                IpunitEntry* out) {
  const auto entry = own_ipunit_entry(low16(task), static_cast<std::uint16_t>(computer_port));
  if (!entry || out == nullptr) return 0;
  *out = *entry;
  return 1;
}

PLCLINK_API std::int32_t QorMgrIpunitAreaDeleteData(std::int32_t task) {
  return delete_ipunit_entries(low16(task));
}

PLCLINK_API std::int32_t QorMgrIpunitServerSetData(std::int32_t manager, std::int32_t task,
                                                   const IpunitEntry* entry) {
  if (entry == nullptr) return -1;
  return replace_ipunit_entry(low16(manager), low16(task), *entry);
}

PLCLINK_API std::int32_t QorinterIpunitAreaCheckData(std::int32_t manager,
                                                     const OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  return check_ipunit_destination(low16(manager), *record);
}

// `out` may be null only when there are no entries. Otherwise it must hold every entry, up to
// kIpunitEntryCount. Returns the count, or kErrEtherTableMap.
PLCLINK_API std::int32_t QorinterIpunitAreaGetData(std::int32_t manager, IpunitEntry* out) {
  const auto entries = read_ipunit_entries(low16(manager));
  if (!entries) return kErrEtherTableMap;
  if (out == nullptr && !entries->empty()) return kErrBadArgument;
  std::copy(entries->begin(), entries->end(), out);
  return static_cast<std::int32_t>(entries->size());
}

// Reports success as 0 and absence as -1. Only the first entry with the task's number is copied.
PLCLINK_API std::int32_t QorscopeIpunitAreaGetData(std::int32_t manager, std::int32_t task,
                                                   IpunitEntry* out) {
  const auto entries = read_ipunit_entries(low16(manager));
  if (!entries || out == nullptr) return -1;
  for (const IpunitEntry& entry : *entries) {
    if (entry.task_number == low16(task)) {
      *out = entry;
      return 0;
    }
  }
  return -1;
}

// copy_ipunit_connection clears the record's open data first, so it is zero when no connection is
// found.
PLCLINK_API std::int32_t QorGetQORDLL_SEND(OpenRecord* record, std::int32_t tool_code,
                                           std::int32_t station) {
  if (record == nullptr) return kErrBadArgument;
  return copy_ipunit_connection(*record, low16(tool_code), low16(station));
}
