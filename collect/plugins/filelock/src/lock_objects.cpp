#include "lock_objects.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <utility>

#include "filelock/file_lock.h"
#include "settingsfiles/file_names.h"

namespace filelock {
namespace {

using platform::NamedMutex;
using platform::WaitResult;

// A reader that finds every slot taken waits on one of them at a time for
// this long, then looks at all ten again: a slot that another reader left
// is found within this time, one that a dead reader left as well.
constexpr std::uint32_t kLookAgainMs = 20;

class Deadline {
 public:
  explicit Deadline(std::uint32_t wait_ms)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms)) {}

  // What is left, in the form NamedMutex::wait takes (never "no limit").
  std::uint32_t remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::chrono::milliseconds::rep>(left.count(), platform::kInfinite - 1));
  }
  bool expired() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Taken, also from a holder that died.
bool taken(WaitResult result) {
  return result == WaitResult::signalled || result == WaitResult::abandoned;
}

// A wait that may be given up looks at its stop flag this often.
constexpr std::uint32_t kLookAtStopMs = 50;

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Waits for `mutex` until the deadline, or until `stop` is set.
bool wait_taken(NamedMutex& mutex, const Deadline& deadline, const std::atomic<bool>* stop) {
  if (stop == nullptr) return taken(mutex.wait(deadline.remaining()));
  for (;;) {
    const WaitResult result = mutex.wait(std::min(deadline.remaining(), kLookAtStopMs));
    if (taken(result)) return true;
    if (result == WaitResult::failed || stopped(stop) || deadline.expired()) return false;
  }
}

// The slots each thread holds, by the thread they are held for. The
// mutexes are recursive for their owner thread, so without this a thread
// would take a slot it holds a second time: two reads in one thread would
// share one slot, and a thread that reads would pass its own read as a
// writer. A window's thread has its waits done by a thread of their own:
// what the window's thread holds counts there too.
class HeldSlots {
 public:
  bool held(std::thread::id thread, const std::string& name) {
    std::lock_guard lock(mutex_);
    return held_.count({thread, name}) != 0;
  }
  void add(std::thread::id thread, const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert({thread, name});
  }
  void remove(std::thread::id thread, const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.erase({thread, name});
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<std::thread::id, std::string>> held_;
};

HeldSlots& held_slots() {
  static HeldSlots slots;
  return slots;
}

// The settings file a lock guards, as the user knows it: the file of one
// of the suite's locks, the last part of a lock named after a path, else
// the lock's name.
std::string_view guarded_file_name(std::string_view lock) {
  namespace names = settingsfiles::names;
  constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
      {kUserFilesLock, names::kUserFiles},         {kUserFileCommentsLock, names::kUserFileComments},
      {kFormulasLock, names::kFormulas},           {kFormulaCommentsLock, names::kFormulaComments},
      {kRelaysLock, names::kRelays},               {kRelayCommentsLock, names::kRelayComments},
      {kWordMessagesLock, names::kWordMessages},   {kBitTextsLock, names::kBitTexts},
      {kFileProcessesLock, names::kFileProcesses}, {kFileTriggersLock, names::kFileTriggers},
      {kAppStartsLock, names::kAppStarts},
  };
  for (const auto& [name, file] : kFiles) {
    if (name == lock) return file;
  }
  const auto last = lock.find_last_of("\\/");
  return last == std::string_view::npos ? lock : lock.substr(last + 1);
}

}  // namespace

std::unique_ptr<Gate> Gate::open(const std::string& base) {
  auto mutex = NamedMutex::open_or_create(gate_name(base));
  if (!mutex) return nullptr;
  auto gate = std::make_unique<Gate>();
  gate->mutex_ = std::move(*mutex);
  return gate;
}

NamedMutex* ReaderSlots::slot(int index) {
  NamedMutex& slot = slots_[static_cast<std::size_t>(index)];
  if (!slot.valid()) {
    auto mutex = NamedMutex::open_or_create(slot_name(base_, index));
    if (!mutex) return nullptr;
    slot = std::move(*mutex);
  }
  return &slot;
}

bool ReaderSlots::read_lock(Gate& gate, std::uint32_t wait_ms, const std::atomic<bool>* stop,
                            std::thread::id asker) {
  const auto held_here = [&](const std::string& name) { return held_slots().held(asker, name); };
  if (reader_slot_ >= 0 || gate_held_) return false;  // one hold per handle
  const Deadline deadline(wait_ms);
  // Past the gate: a writer that holds it is waited for.
  if (!wait_taken(gate.mutex(), deadline, stop)) return false;
  gate.mutex().release();

  int next = 0;
  for (;;) {
    bool any_elsewhere = false;
    for (int i = 0; i < kMaxReaders; ++i) {
      if (held_here(slot_name(base_, i))) continue;
      any_elsewhere = true;
      NamedMutex* s = slot(i);
      if (s == nullptr) return false;
      if (taken(s->try_lock())) return keep_reader_slot(i, asker);
    }
    // Every slot held by this thread itself: waiting could never end.
    if (!any_elsewhere || deadline.expired() || stopped(stop)) return false;
    while (held_here(slot_name(base_, next))) next = (next + 1) % kMaxReaders;
    if (taken(slot(next)->wait(std::min(deadline.remaining(), kLookAgainMs)))) {
      return keep_reader_slot(next, asker);
    }
    next = (next + 1) % kMaxReaders;
  }
}

bool ReaderSlots::keep_reader_slot(int index, std::thread::id asker) {
  reader_slot_ = index;
  holder_ = asker;
  held_slots().add(asker, slot_name(base_, index));
  return true;
}

void ReaderSlots::read_unlock() {
  if (reader_slot_ < 0) return;
  held_slots().remove(holder_, slot_name(base_, reader_slot_));
  slots_[static_cast<std::size_t>(reader_slot_)].release();
  reader_slot_ = -1;
}

bool ReaderSlots::write_lock(Gate& gate, std::uint32_t wait_ms, const std::atomic<bool>* stop,
                             std::thread::id asker) {
  if (reader_slot_ >= 0 || gate_held_) return false;
  holder_ = asker;
  const Deadline deadline(wait_ms);
  if (!wait_taken(gate.mutex(), deadline, stop)) return false;
  gate_held_ = true;
  // Readers that came after this point wait at the gate; those already
  // past it are waited for slot by slot.
  for (int i = 0; i < kMaxReaders; ++i) {
    NamedMutex* s = held_slots().held(asker, slot_name(base_, i)) ? nullptr : slot(i);
    if (s == nullptr || !wait_taken(*s, deadline, stop)) {
      release_taken();
      gate.mutex().release();
      gate_held_ = false;
      return false;
    }
    writer_slots_ = i + 1;
    held_slots().add(asker, slot_name(base_, i));
  }
  return true;
}

bool ReaderSlots::held_by_asker(bool write, std::thread::id asker) {
  int held = 0;
  for (int i = 0; i < kMaxReaders; ++i) {
    if (held_slots().held(asker, slot_name(base_, i))) ++held;
  }
  return write ? held > 0 : held == kMaxReaders;
}

void ReaderSlots::release_taken() {
  while (writer_slots_ > 0) {
    --writer_slots_;
    held_slots().remove(holder_, slot_name(base_, writer_slots_));
    slots_[static_cast<std::size_t>(writer_slots_)].release();
  }
}

void ReaderSlots::write_unlock(Gate& gate) {
  if (!gate_held_) return;
  release_taken();
  gate.mutex().release();
  gate_held_ = false;
}

std::unique_ptr<LockObjects> LockObjects::open(std::string_view lock_name) {
  const std::string base = object_base_name(lock_name);
  auto objects = std::unique_ptr<LockObjects>(new LockObjects);
  objects->gate_ = Gate::open(base);
  if (!objects->gate_) return nullptr;
  objects->slots_ = std::make_unique<ReaderSlots>(base);
  return objects;
}

namespace {

bool take_side(LockObjects& objects, Side side, std::uint32_t wait_ms,
               const std::atomic<bool>* stop = nullptr,
               std::thread::id asker = std::this_thread::get_id()) {
  return side == Side::read ? objects.slots().read_lock(objects.gate(), wait_ms, stop, asker)
                            : objects.slots().write_lock(objects.gate(), wait_ms, stop, asker);
}

void leave_side(LockObjects& objects, Side side) {
  if (side == Side::read) {
    objects.slots().read_unlock();
  } else {
    objects.slots().write_unlock(objects.gate());
  }
}

}  // namespace

FileLock::FileLock(std::string_view name, Side side, std::uint32_t wait_ms)
    : objects_(LockObjects::open(name)), side_(side) {
  if (!objects_) return;
  // A try (no wait at all) is never shown.
  if (platform::lock_wait_presenter() == nullptr || wait_ms == 0) {
    held_ = take_side(*objects_, side, wait_ms);
  } else if (!(held_ = take_side(*objects_, side, 0)) &&
             !objects_->slots().held_by_asker(side == Side::write)) {
    // Taken by another program: a window's thread keeps painting while a
    // thread of the guard's own waits, and the user may give up. What this
    // thread holds itself is never waited for.
    LockObjects& objects = *objects_;
    const std::thread::id asker = std::this_thread::get_id();
    held_ = platform::take_presented(
        std::string(guarded_file_name(name)),
        [&objects, side, wait_ms, asker](const std::atomic<bool>& stop) {
          return take_side(objects, side, wait_ms, &stop, asker);
        },
        [&objects, side] { leave_side(objects, side); }, objects.kept(), cancelled_);
  }
  if (!held_) objects_.reset();
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : objects_(std::move(other.objects_)),
      side_(other.side_),
      held_(other.held_),
      cancelled_(other.cancelled_) {
  other.held_ = false;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    objects_ = std::move(other.objects_);
    side_ = other.side_;
    held_ = other.held_;
    cancelled_ = other.cancelled_;
    other.held_ = false;
  }
  return *this;
}

void FileLock::release() {
  if (held_ && objects_) {
    if (objects_->kept()) {
      objects_->kept()->let_go();
    } else {
      leave_side(*objects_, side_);
    }
  }
  held_ = false;
  objects_.reset();
}

}  // namespace filelock
