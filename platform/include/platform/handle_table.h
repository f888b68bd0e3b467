// Per-process 32-bit handles for objects that a record stores as a Windows
// HANDLE (valid only in the process that made it).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

template <typename T>
class HandleTable {
 public:
  std::uint32_t add(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    do {
      next_ = next_ + 4;
      if (next_ == 0) next_ = 4;
    } while (objects_.count(next_) != 0);
    objects_.emplace(next_, std::move(object));
    return next_;
  }
  std::shared_ptr<T> get(std::uint32_t handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }
  bool remove(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    return objects_.erase(handle) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, std::shared_ptr<T>> objects_;
  std::uint32_t next_ = 0x100;
};

}  // namespace platform
