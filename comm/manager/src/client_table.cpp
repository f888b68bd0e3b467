/*
 * Keeps task numbers in opening order without duplicates in a fixed array; add, remove and find
 * each locate a task by index_of's linear scan of the filled prefix.
 */
#include "client_table.h"

#include <algorithm>

#include "plclink/codes.h"

namespace commmanager {

int ClientTable::index_of(int task) const {
  const auto used = tasks();
  const auto it = std::find(used.begin(), used.end(), task);
  return it == used.end() ? -1 : static_cast<int>(it - used.begin());
}

int ClientTable::add(int task) {
  if (index_of(task) >= 0 || count_ >= kCapacity) return plclink::kErrTaskNotOpen;
  tasks_[static_cast<std::size_t>(count_++)] = static_cast<std::int16_t>(task);
  return count_;
}

int ClientTable::remove(int task) {
  const int index = index_of(task);
  if (index < 0) return -1;
  // Later tasks move up one slot to keep order: removing 7 from {5,7,9} leaves {5,9} and count 2.
  std::copy(tasks_.begin() + index + 1, tasks_.begin() + count_, tasks_.begin() + index);
  tasks_[static_cast<std::size_t>(--count_)] = 0;
  return count_;
}

int ClientTable::find(int task) const {
  return index_of(task) >= 0 ? 0 : plclink::kErrTaskNotOpen;
}

}  // namespace commmanager
