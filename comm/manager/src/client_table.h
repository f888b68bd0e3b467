// The tasks a manager serves, in the order they were opened.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace commmanager {

class ClientTable {
 public:
  static constexpr int kCapacity = 512;

  // Appends the task: the new count; -10007 when the task is in the table
  // already or the table is full (the table is then unchanged).
  int add(int task);
  // Removes the task (the following ones move up): the new count; -1 when
  // the task is not in the table.
  int remove(int task);
  // 0 when the task is in the table, -10007 otherwise.
  int find(int task) const;
  bool contains(int task) const { return find(task) == 0; }

  int count() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::span<const std::int16_t> tasks() const {
    return std::span<const std::int16_t>(tasks_.data(), static_cast<std::size_t>(count_));
  }

 private:
  int index_of(int task) const;

  std::array<std::int16_t, kCapacity> tasks_{};
  int count_ = 0;
};

}  // namespace commmanager
