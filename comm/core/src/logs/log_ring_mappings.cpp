/*
 * Maps each log ring as named shared memory and keeps, for the whole process, which library
 * mapping handle maps which ring. Two uses share that table. Callers get a handle and a view that
 * they later pass back (map, unmap, through view), while the writing side records one handle per
 * ring and stores it in the ring's state fields in the shared block. recorded_log_ring hands out a
 * ring only while the block's handle field still equals the handle this process recorded. Every
 * ring is built by ring_of over the mapping's capacity + 1 slots and the block's state.
 */
#include "logs/log_ring_mappings.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "records/handles.h"
#include "plclink/blocks.h"
#include "plclink/object_names.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

// The ring state fields lie in the same order in both blocks.
static_assert(offsetof(TaskBlock, log_count) - offsetof(TaskBlock, log_flag) ==
              offsetof(LogRingState, count));
static_assert(offsetof(TaskBlock, log_position) - offsetof(TaskBlock, log_flag) ==
              offsetof(LogRingState, write_position));
static_assert(offsetof(TaskBlock, log_view) - offsetof(TaskBlock, log_flag) ==
              offsetof(LogRingState, view));
static_assert(offsetof(TaskBlock, log_mapping) - offsetof(TaskBlock, log_flag) ==
              offsetof(LogRingState, handle));
// The same checks for the manager block's device ring. With the task checks above, they are what
// lets log_ring_state treat the address of the flag field as a whole LogRingState.
static_assert(offsetof(ManagerBlock, device_log_count) - offsetof(ManagerBlock, device_log_flag) ==
              offsetof(LogRingState, count));
static_assert(offsetof(ManagerBlock, device_log_position) -
                  offsetof(ManagerBlock, device_log_flag) ==
              offsetof(LogRingState, write_position));
static_assert(offsetof(ManagerBlock, device_log_view) - offsetof(ManagerBlock, device_log_flag) ==
              offsetof(LogRingState, view));
static_assert(offsetof(ManagerBlock, device_log_mapping) -
                  offsetof(ManagerBlock, device_log_flag) ==
              offsetof(LogRingState, handle));

int capacity_of(RingKind kind) {
  return kind == RingKind::task ? kTaskLogCapacity : kDeviceLogCapacity;
}

std::string mapping_name(RingKind kind, int number) {
  return numbered_name(kind == RingKind::task ? kTaskLogPrefix : kDeviceLogPrefix, number);
}

struct RingOfHandle {
  RingKind kind;
  int number;
};

// The ring mappings of this process live in the library's mapping handle
// table; this keeps which ring each handle maps and which handle this
// process recorded as the ring it writes. A handle that another process
// stored in a block never counts as recorded here: a ring is recorded only
// when this process recorded that very handle for that very ring.
class RingHandles {
 public:
  static RingHandles& instance() {
    static RingHandles handles;
    return handles;
  }

  // Each call opens or creates the named memory, sized for the kind's capacity, and adds a new
  // handle, so one ring can be mapped under several handles at once; 0 means the memory could not
  // be opened.
  std::uint32_t map(RingKind kind, int number) {
    auto memory = platform::SharedMemory::open_or_create(mapping_name(kind, number),
                                                         log_ring_bytes(capacity_of(kind)));
    if (!memory) return 0;
    const std::uint32_t handle =
        mapping_handles().add(std::make_shared<platform::SharedMemory>(std::move(memory).value()));
    std::lock_guard lock(mutex_);
    rings_[handle] = {kind, number};
    return handle;
  }

  void remove(std::uint32_t handle) {
    mapping_handles().remove(handle);
    std::lock_guard lock(mutex_);
    rings_.erase(handle);
  }

  // The mapping of a handle when it maps the ring of `kind` and `number`.
  std::shared_ptr<platform::SharedMemory> memory(std::uint32_t handle, RingKind kind, int number) {
    {
      // The kind and number must match too, so a handle for another ring yields null rather than
      // the wrong memory.
      std::lock_guard lock(mutex_);
      auto it = rings_.find(handle);
      if (it == rings_.end() || it->second.kind != kind || it->second.number != number) {
        return nullptr;
      }
    }
    return mapping_handles().get(handle);
  }

  std::shared_ptr<platform::SharedMemory> memory_of_view(RingKind kind, int number,
                                                         const void* view) {
    // Handles are gathered under the lock and matched to the view's address outside it; the first
    // handle whose memory starts at view wins, and an unknown view gives null.
    std::vector<std::uint32_t> candidates;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [handle, ring] : rings_) {
        if (ring.kind == kind && ring.number == number) candidates.push_back(handle);
      }
    }
    for (std::uint32_t handle : candidates) {
      auto memory = mapping_handles().get(handle);
      if (memory && memory->data() == view) return memory;
    }
    return nullptr;
  }

  std::uint32_t recorded(RingKind kind, int number) {
    std::lock_guard lock(mutex_);
    auto it = recorded_.find({kind, number});
    return it == recorded_.end() ? 0 : it->second;
  }

  void set_recorded(RingKind kind, int number, std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    // Handle 0 is the no-record value, as recorded() also returns 0 when none is kept.
    if (handle == 0) {
      recorded_.erase({kind, number});
    } else {
      recorded_[{kind, number}] = handle;
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, RingOfHandle> rings_;
  std::map<std::pair<RingKind, int>, std::uint32_t> recorded_;
};

MappedRing ring_of(LogRingState& state, RingKind kind,
                   std::shared_ptr<platform::SharedMemory> memory) {
  const int capacity = capacity_of(kind);
  // The span covers slot 0 and slots 1 .. N, the layout display_slot expects; the shared_ptr moves
  // into the result so the mapping stays alive as long as the MappedRing.
  std::span<LogRecord> slots(memory->as<LogRecord>(), static_cast<std::size_t>(capacity) + 1);
  return MappedRing{std::move(memory), LogRing(state, slots, capacity)};
}

}  // namespace

LogRingState* log_ring_state(RingKind kind, int number) {
  if (kind == RingKind::task) {
    TaskBlock* block = task_block(number);
    // The state begins at the flag field; the static asserts above fix the other fields' offsets
    // from it.
    return block == nullptr ? nullptr : reinterpret_cast<LogRingState*>(&block->log_flag);
  }
  ManagerBlock* block = manager_block(number);
  return block == nullptr ? nullptr : reinterpret_cast<LogRingState*>(&block->device_log_flag);
}

void* map_log_ring(RingKind kind, int number, std::uint32_t* handle) {
  // A number with no block maps nothing, and *handle is written only after a successful map.
  if (log_ring_state(kind, number) == nullptr) return nullptr;
  const std::uint32_t mapped = RingHandles::instance().map(kind, number);
  if (mapped == 0) return nullptr;
  *handle = mapped;
  return RingHandles::instance().memory(mapped, kind, number)->data();
}

bool unmap_log_ring(std::uint32_t handle) {
  // Any nonzero handle is removed and reported as true.
  if (handle == 0) return false;
  RingHandles::instance().remove(handle);
  return true;
}

std::optional<MappedRing> log_ring_through_view(RingKind kind, int number, const void* view) {
  LogRingState* state = log_ring_state(kind, number);
  // Only a view that this process handed out for this same kind and number finds its mapping.
  if (state == nullptr || view == nullptr) return std::nullopt;
  auto memory = RingHandles::instance().memory_of_view(kind, number, view);
  if (!memory) return std::nullopt;
  return ring_of(*state, kind, std::move(memory));
}

void* record_log_ring(RingKind kind, int number) {
  // A ring still recorded here and still named in the block is reused without a new mapping.
  if (auto recorded = recorded_log_ring(kind, number)) return recorded->memory->data();
  LogRingState* state = log_ring_state(kind, number);
  if (state == nullptr) return nullptr;
  RingHandles& handles = RingHandles::instance();
  const std::uint32_t handle = handles.map(kind, number);
  if (handle == 0) return nullptr;
  // A ring this process recorded earlier, whose record in the block has
  // been replaced since, is not needed any more.
  if (const std::uint32_t old = handles.recorded(kind, number)) handles.remove(old);
  handles.set_recorded(kind, number, handle);
  // The view field holds the handle too: an address does not fit its 32
  // bits, and no other process reads it.
  state->view = handle;
  state->handle = handle;
  return handles.memory(handle, kind, number)->data();
}

bool forget_log_ring(RingKind kind, int number) {
  LogRingState* state = log_ring_state(kind, number);
  RingHandles& handles = RingHandles::instance();
  const std::uint32_t handle = handles.recorded(kind, number);
  if (state == nullptr || handle == 0) return false;
  handles.set_recorded(kind, number, 0);
  handles.remove(handle);
  // The block's fields are reset only while they still name this process's handle, so a record
  // written since by another process is left as it is.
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
  const std::uint32_t handle = RingHandles::instance().recorded(kind, number);
  // A block whose handle field no longer equals the recorded handle means the record has been
  // replaced, and this process then writes nothing there.
  if (handle == 0 || state->handle != handle) return std::nullopt;
  auto memory = RingHandles::instance().memory(handle, kind, number);
  if (!memory) return std::nullopt;
  return ring_of(*state, kind, std::move(memory));
}

}  // namespace plclink
