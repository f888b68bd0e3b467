// Interim access to the shared blocks' fields, by their names and offsets,
// until the library's own block views are in place.
#include "layer_fields.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <platform/shared_memory.h>

namespace plclink {
namespace {

// Block sizes and byte offsets of the fields used; the language and tool words are 16-bit values
// two bytes apart.
constexpr std::size_t kGlobalBlockSize = 369070;
constexpr std::size_t kGlobalLanguage = 1864;
constexpr std::size_t kGlobalTool = 1866;
constexpr std::size_t kTaskBlockSize = 9952;
constexpr std::size_t kTaskName = 4;
constexpr std::size_t kTaskNameSize = 80;
constexpr std::size_t kTaskLog = 9420;
constexpr std::size_t kManagerBlockSize = 1821;
constexpr std::size_t kManagerLog = 1766;
// Byte offsets into the caller's OpenRecord, read as raw 16-bit words.
constexpr std::size_t kRecordLanguage = 94;
constexpr std::size_t kRecordTool = 96;

// Maps each block name once per process and keeps it mapped in the static map, so later calls
// return the same address. The size matters only on the first mapping. A failed mapping is not
// stored, so the next call tries again. The mutex guards the map.
std::byte* block(const std::string& name, std::size_t size) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<platform::SharedMemory>> blocks;
  std::lock_guard lock(mutex);
  auto it = blocks.find(name);
  if (it == blocks.end()) {
    auto memory = platform::SharedMemory::open_or_create(name, size);
    if (!memory) return nullptr;
    it = blocks.emplace(name, std::make_unique<platform::SharedMemory>(std::move(memory).value()))
             .first;
  }
  return static_cast<std::byte*>(it->second->data());
}

std::byte* task_block(int task) {
  // Task 7 maps "KELMQORTASK7"; numbers outside 1 to 512 give null.
  if (task < 1 || task > 512) return nullptr;
  return block("KELMQORTASK" + std::to_string(task), kTaskBlockSize);
}

std::byte* manager_block(int manager) {
  // Managers 1 to 84 only.
  if (manager < 1 || manager > 84) return nullptr;
  return block("COMMMANAGER" + std::to_string(manager), kManagerBlockSize);
}

// Read through memcpy so the offset needs no alignment.
std::int16_t read_i16(const std::byte* at) {
  std::int16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void write_i16(std::byte* at, std::int16_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

LanguageAndTool record_language_and_tool(const OpenRecord& record) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&record);
  return {read_i16(bytes + kRecordLanguage), read_i16(bytes + kRecordTool)};
}

LanguageAndTool current_language_and_tool() {
  std::byte* global = block("KELMqornetDatMap", kGlobalBlockSize);
  // A block that cannot be mapped reads as zero words.
  if (global == nullptr) return {};
  return {read_i16(global + kGlobalLanguage), read_i16(global + kGlobalTool)};
}

void set_current_language_and_tool(LanguageAndTool words) {
  std::byte* global = block("KELMqornetDatMap", kGlobalBlockSize);
  // Nothing is written when the block cannot be mapped.
  if (global == nullptr) return;
  write_i16(global + kGlobalLanguage, words.language);
  write_i16(global + kGlobalTool, words.tool);
}

LogRingState* task_log_state(int task) {
  std::byte* task_bytes = task_block(task);
  // The pointer points into the block mapping, which this process keeps for its lifetime.
  return task_bytes == nullptr ? nullptr : reinterpret_cast<LogRingState*>(task_bytes + kTaskLog);
}

LogRingState* device_log_state(int manager) {
  std::byte* manager_bytes = manager_block(manager);
  return manager_bytes == nullptr ? nullptr
                                  : reinterpret_cast<LogRingState*>(manager_bytes + kManagerLog);
}

std::string task_name(int task) {
  const std::byte* task_bytes = task_block(task);
  if (task_bytes == nullptr) return {};
  const char* name = reinterpret_cast<const char*>(task_bytes + kTaskName);
  // Stops at the first NUL, or after 80 characters when there is none.
  return std::string(name, strnlen(name, kTaskNameSize));
}

}  // namespace plclink
