/*
 * Keeps this process's mappings of the task and device log rings and ties them to the ring state
 * in the TaskBlock or ManagerBlock. Mappings is a process-wide singleton that hands out a handle
 * per mapping and remembers, per ring, the one handle this process recorded. A caller may map a
 * ring for itself, in which case the ring is later found by its view address and unmapped by
 * handle. It may instead record a ring as the process's own, which also writes the handle into the
 * block's state. recorded_log_ring answers only while the block's state still carries that handle,
 * and ring_of wraps mapping and state into a LogRing.
 */
#include "log_ring_mappings.h"

#include <map>
#include <mutex>
#include <string>

#include "layer_fields.h"

namespace plclink {
namespace {

int capacity_of(RingKind kind) {
  return kind == RingKind::task ? kTaskLogCapacity : kDeviceLogCapacity;
}

// For example the task prefix plus "3" for task 3.
std::string mapping_name(RingKind kind, int number) {
  return std::string(kind == RingKind::task ? kTaskLogMapping : kDeviceLogMapping) +
         std::to_string(number);
}

struct Mapping {
  RingKind kind;
  int number;
  // Shared, so a MappedRing already handed out keeps the memory mapped after its handle is
  // removed.
  std::shared_ptr<platform::SharedMemory> memory;
};

// Handles are small non-zero numbers of this process; a handle that another
// process stored in a block never matches a recorded ring here, because a
// ring counts as recorded only when this process recorded that handle for
// that very ring.
class Mappings {
 public:
  static Mappings& instance() {
    static Mappings mappings;
    return mappings;
  }

  // Every call opens a new mapping, even for a ring already mapped; the opening happens outside
  // the lock.
  std::optional<std::pair<std::uint32_t, std::shared_ptr<platform::SharedMemory>>> map(
      RingKind kind, int number) {
    auto memory = platform::SharedMemory::open_or_create(mapping_name(kind, number),
                                                         log_ring_bytes(capacity_of(kind)));
    if (!memory) return std::nullopt;
    auto shared = std::make_shared<platform::SharedMemory>(std::move(memory).value());
    std::lock_guard lock(mutex_);
    // Handles step by 4 from 0x100, so the first is 0x104 and the next 0x108; after wrapping, 0
    // and handles still in use are skipped.
    do {
      next_ += 4;
    } while (next_ == 0 || mappings_.count(next_) != 0);
    mappings_.emplace(next_, Mapping{kind, number, shared});
    return std::pair{next_, shared};
  }

  bool remove(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    // True only for a known handle.
    return mappings_.erase(handle) != 0;
  }

  std::optional<Mapping> find(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    auto it = mappings_.find(handle);
    if (it == mappings_.end()) return std::nullopt;
    // Returns a copy whose shared pointer holds the memory.
    return it->second;
  }

  // Linear search over all handles for the same ring and data address.
  std::optional<Mapping> find_view(RingKind kind, int number, const void* view) {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, mapping] : mappings_) {
      if (mapping.kind == kind && mapping.number == number && mapping.memory->data() == view) {
        return mapping;
      }
    }
    return std::nullopt;
  }

  std::uint32_t recorded(RingKind kind, int number) {
    std::lock_guard lock(mutex_);
    auto it = recorded_.find({kind, number});
    // 0 means this process recorded nothing for the ring.
    return it == recorded_.end() ? 0 : it->second;
  }

  void set_recorded(RingKind kind, int number, std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    // Handle 0 removes the record.
    if (handle == 0) {
      recorded_.erase({kind, number});
    } else {
      recorded_[{kind, number}] = handle;
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Mapping> mappings_;
  std::map<std::pair<RingKind, int>, std::uint32_t> recorded_;
  std::uint32_t next_ = 0x100;
};

MappedRing ring_of(LogRingState& state, const Mapping& mapping) {
  const int capacity = capacity_of(mapping.kind);
  // capacity + 1 record slots starting at the mapping's start.
  std::span<LogRecord> slots(mapping.memory->as<LogRecord>(),
                             static_cast<std::size_t>(capacity) + 1);
  return MappedRing{mapping.memory, LogRing(state, slots, capacity)};
}

}  // namespace

LogRingState* log_ring_state(RingKind kind, int number) {
  return kind == RingKind::task ? task_log_state(number) : device_log_state(number);
}

void* map_log_ring(RingKind kind, int number, std::uint32_t* handle) {
  // Checks the block state first, so out-of-range numbers map nothing; the handle is written only
  // on success.
  if (log_ring_state(kind, number) == nullptr) return nullptr;
  auto mapped = Mappings::instance().map(kind, number);
  if (!mapped) return nullptr;
  *handle = mapped->first;
  return mapped->second->data();
}

bool unmap_log_ring(std::uint32_t handle) { return Mappings::instance().remove(handle); }

std::optional<MappedRing> log_ring_through_view(RingKind kind, int number, const void* view) {
  LogRingState* state = log_ring_state(kind, number);
  if (state == nullptr || view == nullptr) return std::nullopt;
  auto mapping = Mappings::instance().find_view(kind, number, view);
  if (!mapping) return std::nullopt;
  return ring_of(*state, *mapping);
}

void* record_log_ring(RingKind kind, int number) {
  // A ring still recorded returns its existing memory without a new mapping.
  if (auto recorded = recorded_log_ring(kind, number)) return recorded->memory->data();
  LogRingState* state = log_ring_state(kind, number);
  if (state == nullptr) return nullptr;
  auto mapped = Mappings::instance().map(kind, number);
  if (!mapped) return nullptr;
  const std::uint32_t handle = mapped->first;
  // Forget a ring recorded earlier whose block record someone overwrote.
  if (std::uint32_t old = Mappings::instance().recorded(kind, number)) {
    Mappings::instance().remove(old);
  }
  Mappings::instance().set_recorded(kind, number, handle);
  // Both state fields get the handle; recorded_log_ring compares the handle field with this
  // process's record.
  state->view = handle;
  state->handle = handle;
  return mapped->second->data();
}

bool forget_log_ring(RingKind kind, int number) {
  LogRingState* state = log_ring_state(kind, number);
  const std::uint32_t handle = Mappings::instance().recorded(kind, number);
  // False when this process recorded nothing for the ring.
  if (state == nullptr || handle == 0) return false;
  Mappings::instance().set_recorded(kind, number, 0);
  Mappings::instance().remove(handle);
  // The block's state is reset only while it still carries this process's handle, so a later
  // recording by another process stays.
  if (state->handle == handle) {
    state->view = 0;
    state->handle = 0;
    state->count = 0;
    state->write_position = 0;
  }
  return true;
}

std::optional<MappedRing> recorded_log_ring(RingKind kind, int number) {
  LogRingState* state = log_ring_state(kind, number);
  if (state == nullptr) return std::nullopt;
  const std::uint32_t handle = Mappings::instance().recorded(kind, number);
  // A different handle in the state means the record was overwritten, so the ring no longer counts
  // as recorded here.
  if (handle == 0 || state->handle != handle) return std::nullopt;
  auto mapping = Mappings::instance().find(handle);
  if (!mapping) return std::nullopt;
  return ring_of(*state, *mapping);
}

}  // namespace plclink
