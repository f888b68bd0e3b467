// The named objects behind one shared file lock and the protocol on them.
//
// Each lock is a gate and ten reader slots, all robust named mutexes of the
// per-user namespace, so that the kernel hands on what a dead holder held:
//  - "<base> EVENT", the gate: a writer holds it from its write lock to its
//    write unlock, which keeps writers apart; a reader passes it (takes it
//    and lets it go at once), so a reader that comes while a writer has it
//    waits for the writer.
//  - "<base> SEMAPHORE <0-9>", the slots: a reader holds one while it
//    reads, so at most ten read at once. A writer, once it holds the gate,
//    takes all ten one after another: it waits for each reader that holds
//    one, and holds them until its unlock.
// Every wait sleeps in the kernel until the holder lets go or dies, or the
// time is up. Only a reader that finds all ten slots taken looks again now
// and then (it cannot wait on ten holders at once).
#pragma once

#include <thread>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lock_wait.h"
#include "platform/sync.h"

namespace filelock {

// The writers' gate of one lock.
class Gate {
 public:
  static std::unique_ptr<Gate> open(const std::string& base);
  platform::NamedMutex& mutex() { return mutex_; }

 private:
  platform::NamedMutex mutex_;
};

// The reader slots of one lock, opened as they are needed, and what this
// handle holds of them.
class ReaderSlots {
 public:
  explicit ReaderSlots(std::string base) : base_(std::move(base)) {}

  // `stop`, when given, ends a wait soon after it is set. `asker` is the
  // thread the hold is for: the one that waits for it, unless that thread
  // has the wait done by another while its window paints.
  bool read_lock(Gate& gate, std::uint32_t wait_ms, const std::atomic<bool>* stop = nullptr,
                 std::thread::id asker = std::this_thread::get_id());
  void read_unlock();
  bool write_lock(Gate& gate, std::uint32_t wait_ms, const std::atomic<bool>* stop = nullptr,
                  std::thread::id asker = std::this_thread::get_id());
  void write_unlock(Gate& gate);
  // Whether what `asker` holds itself keeps it from this side for good: a
  // writer waits for every slot, a reader for one it does not hold.
  bool held_by_asker(bool write, std::thread::id asker = std::this_thread::get_id());

 private:
  platform::NamedMutex* slot(int index);
  bool keep_reader_slot(int index, std::thread::id asker);
  // Releases the slots a writer took so far.
  void release_taken();

  std::string base_;
  std::array<platform::NamedMutex, 10> slots_;
  int reader_slot_ = -1;  // the slot this handle reads under
  int writer_slots_ = 0;  // how many slots (from 0) this handle holds as a writer
  bool gate_held_ = false;
  std::thread::id holder_;  // the thread this handle holds its slots for
};

// Both halves, as the C++ guard keeps them. A guard whose thread had a
// lock-wait presenter and found the lock taken has it held by a thread of
// its own (the mutexes belong to the thread that takes them): `kept`.
class LockObjects {
 public:
  static std::unique_ptr<LockObjects> open(std::string_view lock_name);
  Gate& gate() { return *gate_; }
  ReaderSlots& slots() { return *slots_; }
  std::unique_ptr<platform::BackgroundLock>& kept() { return kept_; }

 private:
  std::unique_ptr<Gate> gate_;
  std::unique_ptr<ReaderSlots> slots_;
  std::unique_ptr<platform::BackgroundLock> kept_;
};

std::string gate_name(const std::string& base);
std::string slot_name(const std::string& base, int index);

}  // namespace filelock
