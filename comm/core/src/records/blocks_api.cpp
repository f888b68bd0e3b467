// Block exports.
#include "plclink/blocks_api.h"

#include <cstring>
#include <memory>

#include "records/fixed_text.h"
#include "records/handles.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/endpoint.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"
#include "records/task_table.h"
#include "tasks/settings_source.h"

using namespace plclink;

namespace {

// Keeps the low 16 bits as signed: 0x10005 becomes 5 and 0x8000 becomes -32768.
std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

// The phone number starts at the first character at or below '9' read as
// a signed byte, which drops a leading command word such as "ATDT" (and
// keeps 8-bit text, whose bytes read as negative).
std::string_view phone_number_part(std::string_view text) {
  // Space and '-' also count, so "ATDT 123" keeps " 123"; a text with no such character is kept
  // whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<signed char>(text[i]) <= '9') return text.substr(i);
  }
  return text;
}

}  // namespace

// Gives the global block both as the result and through out, when out is given.
PLCLINK_API GlobalBlock* QorGetDataHandle(GlobalBlock** out) {
  GlobalBlock* global = global_block();
  if (out != nullptr) *out = global;
  return global;
}

PLCLINK_API ManagerBlock* QorMgrGetDataHandle(std::int32_t manager) {
  return manager_block(low16(manager));
}

PLCLINK_API TaskBlock* QorTaskGetDataHandle(std::int32_t task) { return task_block(low16(task)); }

// Returns null for an invalid manager or a missing global block.
PLCLINK_API ManagerBlock* QorMgrMemoryAlloc(std::int32_t manager, std::uint32_t* out_handle) {
  const int index = low16(manager);
  if (!valid_manager(index) || global_block() == nullptr) return nullptr;
  auto mapping = platform::SharedMemory::open_or_create(
      numbered_name(kManagerBlockPrefix, index), sizeof(ManagerBlock));
  if (!mapping) return nullptr;
  auto shared = std::make_shared<platform::SharedMemory>(std::move(mapping.value()));
  auto* view = shared->as<ManagerBlock>();
  // The mapping is kept by the handle table entry, not by the returned pointer.
  const std::uint32_t handle = mapping_handles().add(std::move(shared));
  if (out_handle != nullptr) *out_handle = handle;
  return view;
}

PLCLINK_API std::int32_t QorMgrMemoryFree(std::uint32_t* handle, void* /*view*/) {
  // The view argument is ignored; the handle is zeroed only when its entry was removed.
  if (handle == nullptr || !mapping_handles().remove(*handle)) return kErrBadArgument;
  *handle = 0;
  return kOk;
}

PLCLINK_API std::int32_t QorMgrMemoryClr(std::int32_t /*unused*/, void* view) {
  if (view == nullptr) return kErrBadArgument;
  // Clears sizeof(ManagerBlock) bytes at whatever view is passed; the first argument is ignored.
  std::memset(view, 0, sizeof(ManagerBlock));
  return kOk;
}

// These four report 1 or 0, not the kOk and error codes the other exports use.
PLCLINK_API std::int32_t QorMgrMemoryAllocforAPI(std::int32_t manager) {
  return map_manager_block(low16(manager)) ? 1 : 0;
}

PLCLINK_API std::int32_t QorMgrMemoryFreeforAPI(std::int32_t manager) {
  return unmap_manager_block(low16(manager)) ? 1 : 0;
}

PLCLINK_API std::int32_t QorTaskMemoryAlloc(std::int32_t task) {
  return map_task_block(low16(task)) ? 1 : 0;
}

PLCLINK_API std::int32_t QorTaskMemoryFree(std::int32_t task) {
  return unmap_task_block(low16(task)) ? 1 : 0;
}

PLCLINK_API std::int32_t QorTaskMemoryClr(std::int32_t task) {
  TaskBlock* block = task_block(low16(task));
  if (block == nullptr) return kErrBadArgument;
  std::memset(static_cast<void*>(block), 0, sizeof(TaskBlock));
  return kOk;
}

PLCLINK_API std::int32_t QorGetPLCInfHandle(PlcInfoEntry** out) {
  const auto table = plc_info_table();
  // out receives null for an empty table; the result is the entry count.
  if (out != nullptr) *out = table.empty() ? nullptr : table.data();
  return static_cast<std::int32_t>(table.size());
}

PLCLINK_API std::int32_t QorSetHandle(std::uint32_t window, std::int32_t manager) {
  GlobalBlock* global = global_block();
  const int index = low16(manager);
  // Returns 0 whether or not the window was stored.
  if (global == nullptr || !valid_manager(index)) return 0;
  manager_window_word(*global, index).store(window);
  return 0;
}

PLCLINK_API std::uint32_t QorGetTaskWinHandle(std::int32_t task) {
  TaskBlock* block = task_block(low16(task));
  return block == nullptr ? 0 : task_window_word(*block).load();
}

PLCLINK_API std::int32_t QorTaskNoGet(std::int32_t manager) {
  return take_task_number(low16(manager));
}

PLCLINK_API std::int32_t QorMgrDelTaskinf(std::int32_t task) {
  if (!valid_task(low16(task))) return kErrBadArgument;
  remove_task_from_manager(low16(task));
  return kOk;
}

PLCLINK_API std::int32_t QorTaskUseReset(std::int32_t manager) {
  if (!valid_manager(low16(manager))) return kErrBadArgument;
  reset_manager_tasks(low16(manager));
  return kOk;
}

PLCLINK_API std::int32_t QorSetTaskName(OpenRecord* record, const char* name) {
  if (record == nullptr || name == nullptr) return kErrBadArgument;
  // A record without a task, or whose block is missing, stores nothing and returns 0.
  if (record->task_number == 0) return 0;
  TaskBlock* block = task_block(record->task_number);
  if (block == nullptr) return 0;
  // A name of kTaskNameSize characters or more leaves no room for its NUL, so store_fixed_text
  // refuses it and the old name stays.
  const std::string_view text = c_text(name, kTaskNameSize);
  if (!store_fixed_text(block->task_name, text)) return kErrBadArgument;
  // The count includes the NUL, unlike QorSetTaskNameV2.
  return static_cast<std::int32_t>(text.size() + 1);
}

PLCLINK_API std::int32_t QorSetTaskNameV2(OpenRecord* record, const char* name) {
  if (record == nullptr || name == nullptr) return kErrBadArgument;
  // Whoever reads the name takes it for a C string: it keeps its NUL, and
  // a long one is cut before a whole character.
  const std::string_view text = cut_text(c_text(name, kTaskNameSize), kTaskNameSize - 1);
  if (record->task_number != 0) {
    if (TaskBlock* block = task_block(record->task_number)) {
      std::memset(block->task_name, 0, kTaskNameSize);
      std::memcpy(block->task_name, text.data(), text.size());
    }
  }
  // The record's own copy is written even when no task block is.
  std::memset(record->task_name, 0, kTaskNameSize);
  std::memcpy(record->task_name, text.data(), text.size());
  // The count excludes the NUL.
  return static_cast<std::int32_t>(text.size());
}

PLCLINK_API std::int32_t QorSetTaskUnitNo(OpenRecord* record, std::int32_t unit) {
  if (record == nullptr) return kErrBadArgument;
  const int task = record->task_number;
  // The same test as the PHS requests: the task must be in range and have a manager.
  if (!valid_task(task) || manager_of_task(task) == 0) return kErrTaskNotOpen;
  TaskBlock* block = task_block(task);
  if (block == nullptr) return kErrBadArgument;
  block->unit_number = low16(unit);
  return kOk;
}

PLCLINK_API std::int32_t QorSetModemflg(std::int32_t manager, std::int32_t value) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(low16(manager))) return kErrBadArgument;
  // Only the low 16 bits of value are stored.
  modem_owner_word(*global, low16(manager)).store(low16(value));
  return kOk;
}

PLCLINK_API std::int32_t QorAppSetModemflg(OpenRecord* record) {
  if (record == nullptr) return kErrBadArgument;
  // Reset first, so any failed check below leaves the owner at 0.
  record->modem_owner = 0;
  GlobalBlock* global = global_block();
  const int manager = record->manager_index;
  if (global != nullptr && is_com_port(record->port_kind) && valid_manager(manager)) {
    const std::uint32_t window = manager_window(manager);
    // The owner is read only for a COM port whose manager has a nonzero window that is still
    // alive.
    if (window != 0 && platform::endpoint_alive(window)) {
      record->modem_owner = modem_owner_word(*global, manager).load();
    }
  }
  return record->modem_owner;
}

PLCLINK_API std::int32_t QorGetOpenData(std::int32_t manager, void* out) {
  ManagerBlock* block = manager_block(low16(manager));
  if (block == nullptr || out == nullptr) return kErrBadArgument;
  // Copies the whole open_data area; the caller's buffer must be at least that size.
  std::memcpy(out, block->open_data, sizeof block->open_data);
  return kOk;
}

PLCLINK_API std::int32_t QorSetOpenData(std::int32_t manager, const void* data) {
  ManagerBlock* block = manager_block(low16(manager));
  if (block == nullptr || data == nullptr) return kErrBadArgument;
  std::memcpy(block->open_data, data, sizeof block->open_data);
  return kOk;
}

PLCLINK_API std::int32_t QorSetTelNoToQorMgrArea(std::int32_t manager, const char* text) {
  ManagerBlock* block = manager_block(low16(manager));
  if (block == nullptr) return kErrBadArgument;
  // A null text clears the stored number.
  if (text == nullptr) {
    clear_fixed_text(block->phone_number);
    return kOk;
  }
  // The caller's text is read to at most kRequestDataSize characters; a number that does not fit
  // phone_number with its NUL is refused and the old one kept.
  const std::string_view number = phone_number_part(c_text(text, kRequestDataSize));
  return store_fixed_text(block->phone_number, number) ? kOk : kErrBadArgument;
}

PLCLINK_API std::int32_t QorGetTelNofromQorMgrArea(const OpenRecord* record, char* out) {
  if (record == nullptr || out == nullptr) return kErrBadArgument;
  ManagerBlock* block = manager_block(record->manager_index);
  if (block == nullptr) return kErrBadArgument;
  // At most kPhoneNumberSize - 1 characters and a NUL reach out.
  const std::string_view number = fixed_text(block->phone_number).substr(0, kPhoneNumberSize - 1);
  std::memcpy(out, number.data(), number.size());
  out[number.size()] = '\0';
  return kOk;
}

PLCLINK_API std::int32_t ManagerEventCtl(const char* name) {
  if (name == nullptr) return 0;
  // Manual reset and initially set; the explicit set also covers an event that already existed.
  // Returns 1 on success, 0 for a null name or a failed open.
  auto event = platform::NamedEvent::open_or_create(name, /*manual_reset=*/true,
                                                    /*initially_set=*/true);
  if (!event) return 0;
  event->set();
  return 1;
}
