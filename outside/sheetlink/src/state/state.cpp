/*
 * Keeps one State per process, made by the first State::get under a process-wide mutex. open takes
 * the named lock, the answer event and the shared memory in that order, then checks or fills in
 * the area's header under that lock. A failed open keeps no state, so the next get tries again.
 */
#include "state.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace sheetlink::detail {

namespace {

std::mutex g_state_mutex;
std::unique_ptr<State> g_state;

void initialise(SharedArea& area) {
  // Zeroing first gives every count, flag and slot its empty value. Only the macro table needs
  // another value afterwards, because its "none" is kNoMacroRequest rather than 0.
  std::memset(&area, 0, sizeof area);
  area.magic = kAreaMagic;
  area.version = kAreaVersion;
  // Storing the size lets a process built with another layout of SharedArea see the mismatch in
  // open and refuse the area.
  area.size = sizeof area;
  for (std::size_t i = 0; i < kMacroRequestCount; ++i) area.macros[i] = kNoMacroRequest;
}

}  // namespace

bool State::open() {
  auto lock = platform::NamedMutex::open_or_create(kLockName);
  if (!lock) return false;
  lock_ = std::move(*lock);
  auto answer = platform::NamedEvent::open_or_create(kAnswerEventName, false, false);
  if (!answer) return false;
  answer_ = std::move(*answer);
  auto memory = platform::SharedMemory::open_or_create(kAreaName, sizeof(SharedArea));
  if (!memory) return false;
  memory_ = std::move(*memory);
  // The first user fills in the area; whoever comes first after it was
  // made does, under the lock, so no one sees it half-made.
  const std::int16_t fits = locked([](SharedArea& area) -> std::int16_t {
    // A magic of 0 means the area has never been filled in. Any other magic is left as it is and
    // only checked.
    if (area.magic == 0) initialise(area);
    return area.magic == kAreaMagic && area.version == kAreaVersion && area.size == sizeof area ? kOk
                                                                                               : kErrNoState;
  });
  return fits == kOk;
}

State* State::get() {
  std::lock_guard guard(g_state_mutex);
  if (!g_state) {
    std::unique_ptr<State> state(new State());
    // On failure the half-opened State is destroyed here and g_state stays empty, so a later call
    // tries again.
    if (!state->open()) return nullptr;
    g_state = std::move(state);
  }
  return g_state.get();
}

void State::close_for_tests() {
  std::lock_guard guard(g_state_mutex);
  // Destroying the State closes this process's handles.
  g_state.reset();
}

void State::leave_inherited_for_tests() {
  std::lock_guard guard(g_state_mutex);
  (void)g_state.release();
}

// Maps each of the three channel numbers to its slot. Callers must check for nullptr, which any
// other number gives.
MessageChannel* channel_slot(SharedArea& area, std::int16_t channel) {
  switch (channel) {
    case kChannelMessage: return &area.channels[0];
    case kChannelError: return &area.channels[1];
    case kChannelModem: return &area.channels[2];
    default: return nullptr;
  }
}

}  // namespace sheetlink::detail
