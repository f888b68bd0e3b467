// Named shared memory with the lifetime of a Windows file mapping: it lives
// while some process holds it open and disappears after the last holder has
// closed it or died. The first holder gets it zero-filled and is told so
// (created_new), so that it alone initialises the contents.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

namespace detail {
class NamedSegment;
}

// An empty name makes a mapping private to the process (always new).
class PLATFORM_API SharedMemory {
 public:
  // Opens the mapping `name`, creating it with `size` zero bytes when no
  // process holds it. An existing mapping smaller than `size` is an error;
  // a larger one is mapped only up to `size`. A size of 0 is an error.
  static Result<SharedMemory> open_or_create(std::string_view name, std::size_t size);
  // Opens only when some process holds it; an error otherwise.
  static Result<SharedMemory> open_existing(std::string_view name, std::size_t size);

  SharedMemory();
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();

  bool valid() const { return data_ != nullptr; }
  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<std::byte> bytes() const { return {static_cast<std::byte*>(data_), size_}; }
  bool created_new() const { return created_new_; }
  const std::string& name() const { return name_; }

  template <typename T>
  T* as() const { return static_cast<T*>(data_); }

  // Unmaps it; after the last holder has closed it, the next open creates it anew.
  void close();

 private:
  static Result<SharedMemory> open_mapping(std::string_view name, std::size_t size,
                                           bool existing_only);

  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool created_new_ = false;
  std::string name_;
  std::unique_ptr<detail::NamedSegment> segment_;
};

}  // namespace platform
