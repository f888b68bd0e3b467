// Exports of the simulator link.
#include "plclink/simulator_link.h"

#include <atomic>
#include <cstring>

#include "plclink/codes.h"
#include "simulator_link/simulator_tables.h"

using namespace plclink;

// Hands out the shared name and slot tables; name_block fills the names from the models file on
// first use. A null output pointer is skipped, and a table that cannot be mapped is given as null.
PLCLINK_API void QorGetPointerForSimulationArea(PlcNameEntry** names, SimulatorSlot** slots) {
  if (names != nullptr) {
    PlcNameBlock* block = name_block();
    *names = block == nullptr ? nullptr : block->entries;
  }
  if (slots != nullptr) *slots = slot_table();
}

PLCLINK_API void QorSetdataForSmldata(std::int16_t slot, std::int32_t window,
                                      std::int32_t first_key, std::int32_t second_key,
                                      const char* text) {
  // slot_record gives null for a slot out of range or an unmapped table, and then nothing is
  // changed.
  SimulatorSlot* record = slot_record(slot);
  if (record == nullptr) return;
  // kSlotFieldKeep leaves a field as it is; the window is stored atomically because live_simulator
  // may clear it at the same time.
  if (window != kSlotFieldKeep) {
    std::atomic_ref<std::uint32_t>(record->window).store(static_cast<std::uint32_t>(window));
  }
  if (first_key != kSlotFieldKeep) record->first_key = first_key;
  if (second_key != kSlotFieldKeep) record->second_key = second_key;
  if (text != nullptr) {
    const std::size_t length = ::strnlen(text, kSlotTextSize);
    // A text without a NUL within kSlotTextSize bytes is not stored at all rather than cut.
    if (length < kSlotTextSize) std::memcpy(record->text, text, length + 1);
  }
}

PLCLINK_API void QorGetdataForSmldata(std::int16_t slot, std::int32_t* window,
                                      std::int32_t* first_key, std::int32_t* second_key,
                                      char* text) {
  SimulatorSlot* record = slot_record(slot);
  if (record == nullptr) return;
  if (window != nullptr) {
    *window = static_cast<std::int32_t>(std::atomic_ref<std::uint32_t>(record->window).load());
  }
  if (first_key != nullptr) *first_key = record->first_key;
  if (second_key != nullptr) *second_key = record->second_key;
  if (text != nullptr) {
    // At most kSlotTextSize - 1 characters plus a NUL are copied, so the caller's buffer needs
    // kSlotTextSize bytes.
    const std::size_t length = ::strnlen(record->text, kSlotTextSize - 1);
    std::memcpy(text, record->text, length);
    text[length] = '\0';
  }
}

PLCLINK_API std::int32_t QorExecutePLCSml(std::uint16_t slot, std::uint16_t start_value,
                                          std::int32_t first_key, std::int32_t second_key) {
  return start_simulator(slot, start_value, first_key, second_key);
}

PLCLINK_API void QorGetPLCname(std::int32_t first_key, std::int32_t second_key, char* name) {
  PlcNameBlock* block = name_block();
  if (block == nullptr || name == nullptr) return;
  // The table ends at the first entry with kPlcNameEnd; when no entry matches both keys, `name` is
  // left untouched.
  for (const PlcNameEntry& entry : block->entries) {
    if (entry.first_key == kPlcNameEnd) return;
    if (entry.first_key == first_key && entry.second_key == second_key) {
      // A stored name without a NUL is cut to the size of the entry's name field.
      const std::size_t length = ::strnlen(entry.name, sizeof entry.name - 1);
      std::memcpy(name, entry.name, length);
      name[length] = '\0';
      return;
    }
  }
}

// Passes the slot's request on to send_to_simulator and returns its code; the answer comes back in
// `answer` and `answer_length`.
PLCLINK_API std::int32_t QorSendToPLCSml(std::int16_t slot, const char* request, void* /*unused1*/,
                                         char* answer, void* /*unused2*/,
                                         std::uint16_t* answer_length) {
  return send_to_simulator(slot, request, answer, answer_length);
}
