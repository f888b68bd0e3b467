// This process's mappings of the log rings: those handed to callers by
// handle (the monitor's), and the one ring per task or manager that this
// process writes (the manager's, recorded in the shared block).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/shared_memory.h"

#include "logs/log_ring.h"

namespace plclink {

enum class RingKind { task, device };

// A ring ready for use; holds its mapping while it lives.
struct MappedRing {
  std::shared_ptr<platform::SharedMemory> memory;
  LogRing ring;
};

// The ring's state fields in the shared block; null for a number out of
// range.
LogRingState* log_ring_state(RingKind kind, int number);

// Maps the ring for a caller: the view, and the handle in *handle.
void* map_log_ring(RingKind kind, int number, std::uint32_t* handle);
// Unmaps a caller's ring; false when the handle is unknown.
bool unmap_log_ring(std::uint32_t handle);
// The ring of `number` seen through a caller's view of this process.
std::optional<MappedRing> log_ring_through_view(RingKind kind, int number, const void* view);

// Manager side: maps the ring and records it in the block's view and handle
// fields (an existing record of this process is reused); the view or null.
void* record_log_ring(RingKind kind, int number);
// Manager side: unmaps the recorded ring and clears the view, handle, count
// and write position; false when this process recorded none.
bool forget_log_ring(RingKind kind, int number);
// The ring this process recorded for `number`, if any.
std::optional<MappedRing> recorded_log_ring(RingKind kind, int number);

}  // namespace plclink
