// The shared state of named mutexes, events and semaphores, as every process
// that opens one maps it. Only processes of this build share them (the mutex
// holds a pthread_mutex_t), so they are kept in native layout; the magic
// word refuses a file of another kind or version.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace platform::detail {

inline constexpr std::uint32_t kMutexMagic = 0x314D5850;      // "PXM1"
inline constexpr std::uint32_t kEventMagic = 0x32455850;      // "PXE2"
inline constexpr std::uint32_t kSemaphoreMagic = 0x31535850;  // "PXS1"

struct MutexRecord {
  std::uint32_t magic;
  // Recursion depth of the owner; changed only by the owner.
  std::uint32_t depth;
  // Owner process and thread, 0 when free. Read without the lock (atomically)
  // to tell whether a thread of this process holds it; the pthread mutex is
  // the authority on ownership.
  std::int32_t owner_pid;
  std::int32_t owner_tid;
  pthread_mutex_t mutex;  // process-shared, robust, recursive
};
static_assert(offsetof(MutexRecord, owner_pid) % 4 == 0 && offsetof(MutexRecord, owner_tid) % 4 == 0);
static_assert(offsetof(MutexRecord, mutex) == 16);

struct EventRecord {
  std::uint32_t magic;
  std::uint32_t manual_reset;  // 0 or 1, fixed when the event is created
  // The futex word: bit 0 = set; bits 1 to 31 = a generation that every
  // set and pulse advances, so that a waiter can tell that it was released
  // even when the event has been reset again before it ran.
  std::uint32_t state;
  // Auto reset only: the state word (with bit 0 forced on) right after an
  // unclaimed pulse, or 0. One waiter that began before that pulse claims it.
  std::uint32_t pulse;
  // How many threads may be asleep on the state word. A set or pulse that
  // finds none makes no wake-up call; one left counted by a waiter that died
  // only costs such calls.
  std::uint32_t sleepers;
};
static_assert(sizeof(EventRecord) == 20);
static_assert(offsetof(EventRecord, state) == 8 && offsetof(EventRecord, pulse) == 12 &&
              offsetof(EventRecord, sleepers) == 16);

struct SemaphoreRecord {
  std::uint32_t magic;
  std::int32_t maximum;
  std::uint32_t count;  // the futex word, 0 to maximum
  std::uint32_t reserved;
};
static_assert(sizeof(SemaphoreRecord) == 16);
static_assert(offsetof(SemaphoreRecord, count) == 8);

}  // namespace platform::detail
