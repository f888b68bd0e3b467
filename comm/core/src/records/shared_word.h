// Atomic access to the words of the shared blocks that several processes
// change at once (window slots, task table, user counts, lock owner and
// depth, the tasks' modem bits). The blocks are packed, so the words are reached by offset; the
// layout headers assert that each of them is naturally aligned.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "plclink/blocks.h"

namespace plclink {

template <typename T>
std::atomic_ref<T> shared_word(void* block, std::size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(static_cast<std::byte*>(block) + offset));
}

inline std::atomic_ref<std::uint32_t> manager_window_word(GlobalBlock& global, int manager) {
  return shared_word<std::uint32_t>(&global, offsetof(GlobalBlock, manager_windows) +
                                                 sizeof(std::uint32_t) * (manager - 1));
}
inline std::atomic_ref<std::int16_t> user_count_word(GlobalBlock& global, int manager) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, user_counts) +
                                                sizeof(std::int16_t) * (manager - 1));
}
inline std::atomic_ref<std::int16_t> ether_entry_count_word(GlobalBlock& global, int manager) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, ether_entry_counts) +
                                                sizeof(std::int16_t) * (manager - 1));
}
inline std::atomic_ref<std::uint16_t> ether_manager_count_word(GlobalBlock& global) {
  return shared_word<std::uint16_t>(&global, offsetof(GlobalBlock, ether_manager_count));
}
inline std::atomic_ref<std::int16_t> modem_owner_word(GlobalBlock& global, int manager) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, modem_owners) +
                                                sizeof(std::int16_t) * (manager - 1));
}
inline std::atomic_ref<std::int16_t> task_manager_word(GlobalBlock& global, int task) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, task_managers) +
                                                sizeof(std::int16_t) * (task - 1));
}
inline std::atomic_ref<std::int16_t> lock_owner_word(ManagerBlock& block) {
  return shared_word<std::int16_t>(&block, offsetof(ManagerBlock, lock_owner));
}
inline std::atomic_ref<std::int16_t> lock_depth_word(ManagerBlock& block) {
  return shared_word<std::int16_t>(&block, offsetof(ManagerBlock, lock_depth));
}
inline std::atomic_ref<std::uint8_t> modem_bits_byte(TaskBlock& block) {
  return shared_word<std::uint8_t>(&block, offsetof(TaskBlock, modem_bits));
}
inline std::atomic_ref<std::uint32_t> task_window_word(TaskBlock& block) {
  return shared_word<std::uint32_t>(&block, offsetof(TaskBlock, task_window));
}

}  // namespace plclink
