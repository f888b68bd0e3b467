// What waiters for a manager's transaction lock know of its holder: the
// holder stamps the record when it takes the lock and before each of its
// requests, with how long it may stay silent from then on (its longest
// request and a margin); the manager stamps it when it has answered one of
// the holder's requests, and the holder again once it has the answer, with
// the short silence of a holder between two frames. A holder that has been
// silent for longer than that has stopped or hangs: its lock counts as
// abandoned, and a wait for it ends.
//
// Mapping "KELMQORLOCKWATCH" + manager index, kept by every process that
// took or waited for the lock. Little-endian; the words are read and
// written atomically.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plclink {

#pragma pack(push, 1)
struct LockWatch {
  std::int16_t task;             // the holder the stamp is of; 0: none
  std::uint16_t reserved;
  std::uint32_t last_active_ms;  // tick count of its last request, sent or answered
  std::uint32_t silence_ms;      // how long it may stay silent after that
};
#pragma pack(pop)

// A holder that has the answer to its request only works out its next
// frame: once it has been silent this long after the answer, it has
// stopped. The answer's time is stamped by the manager, which knows when
// it ended the exchange, and again by the holder once it has read it.
inline constexpr std::uint32_t kAnsweredHolderSilenceMs = 20000;

inline constexpr std::size_t kLockWatchSize = 12;
static_assert(sizeof(LockWatch) == kLockWatchSize);
static_assert(offsetof(LockWatch, task) == 0);
static_assert(offsetof(LockWatch, last_active_ms) == 4);
static_assert(offsetof(LockWatch, silence_ms) == 8);

inline std::atomic_ref<std::int16_t> watch_task(LockWatch& watch) {
  return std::atomic_ref<std::int16_t>(watch.task);
}
inline std::atomic_ref<std::uint32_t> watch_last_active(LockWatch& watch) {
  return std::atomic_ref<std::uint32_t>(watch.last_active_ms);
}
inline std::atomic_ref<std::uint32_t> watch_silence(LockWatch& watch) {
  return std::atomic_ref<std::uint32_t>(watch.silence_ms);
}

}  // namespace plclink
