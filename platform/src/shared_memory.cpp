/*
 * Wraps a named shared-memory segment. open_or_create and open_existing both go through
 * open_mapping, which fills a request for detail::NamedSegment, opens it and copies its address,
 * size and created-new flag into the object. The object owns the segment through a unique_ptr. A
 * move hands the segment over and leaves the source with null data and size 0. close, also run by
 * the destructor, releases the segment and resets every field.
 */
#include "platform/shared_memory.h"

#include <utility>

#include "named_segment.h"

namespace platform {

Result<SharedMemory> SharedMemory::open_mapping(std::string_view name, std::size_t size,
                                                bool existing_only) {
  detail::SegmentRequest request;
  request.kind = "shm";
  request.what = "shared memory";
  request.name = name;
  request.size = size;
  request.mode = existing_only ? detail::OpenMode::open_existing : detail::OpenMode::open_or_create;
  auto segment = detail::NamedSegment::open(request);
  if (!segment) return segment.error();
  SharedMemory memory;
  // The segment sits behind a pointer, so moving SharedMemory moves only that pointer and data_
  // still matches the segment it was read from.
  memory.segment_ = std::make_unique<detail::NamedSegment>(std::move(*segment));
  memory.data_ = memory.segment_->data();
  memory.size_ = memory.segment_->size();
  memory.created_new_ = memory.segment_->created_new();
  memory.name_ = std::string(name);
  return memory;
}

Result<SharedMemory> SharedMemory::open_or_create(std::string_view name, std::size_t size) {
  return open_mapping(name, size, false);
}

Result<SharedMemory> SharedMemory::open_existing(std::string_view name, std::size_t size) {
  return open_mapping(name, size, true);
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      created_new_(std::exchange(other.created_new_, false)),
      name_(std::move(other.name_)),
      segment_(std::move(other.segment_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    // Releases this object's own segment before taking the other's, so the old mapping is not left
    // held.
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    created_new_ = std::exchange(other.created_new_, false);
    name_ = std::move(other.name_);
    segment_ = std::move(other.segment_);
  }
  return *this;
}

SharedMemory::SharedMemory() = default;
SharedMemory::~SharedMemory() { close(); }

void SharedMemory::close() {
  segment_.reset();
  data_ = nullptr;
  size_ = 0;
  created_new_ = false;
  name_.clear();
}

}  // namespace platform
