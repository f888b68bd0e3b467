#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "named_segment.h"
#include "own_ids.h"
#include "platform/sync.h"
#include "sync_records.h"
#include "wait_support.h"

namespace platform {
namespace {

using detail::AtomicWord;
using detail::MutexRecord;

// One mapping per mutex and process, shared by all handles of the process.
// A robust pthread mutex sits on its owner thread's robust list by address,
// so its mapping must stay while a live thread of this process owns it,
// even after the last handle is closed: such an entry is kept ("parked")
// until its owner has released it or died.
struct MutexEntry {
  detail::NamedSegment segment;
  MutexRecord* record = nullptr;
  int handles = 0;
  pid_t process = 0;
  std::string key;  // backing file; empty when private
};

struct MutexTable {
  std::mutex lock;
  std::unordered_map<std::string, MutexEntry*> named;
  std::vector<MutexEntry*> parked_private;

  static MutexTable& instance() {
    // Never destroyed: handles may still be closed while the process exits.
    static auto* table = new MutexTable;
    return *table;
  }
};

std::int32_t load(std::int32_t& word) {
  return static_cast<std::int32_t>(AtomicWord(reinterpret_cast<std::uint32_t&>(word)).load());
}

void store(std::int32_t& word, std::int32_t value) {
  AtomicWord(reinterpret_cast<std::uint32_t&>(word)).store(static_cast<std::uint32_t>(value));
}

bool owned_by_caller(MutexRecord& record) {
  return load(record.owner_pid) == detail::own_process_id() &&
         load(record.owner_tid) == detail::own_thread_id();
}

// Whether a thread of this process that is still running owns the mutex.
bool held_by_live_thread_here(MutexRecord& record) {
  const pid_t pid = detail::own_process_id();
  if (load(record.owner_pid) != pid) return false;
  const pid_t tid = load(record.owner_tid);
  return tid == detail::own_thread_id() || ::tgkill(pid, tid, 0) == 0;
}

void note_owner(MutexRecord& record, bool abandoned) {
  if (!abandoned && owned_by_caller(record)) {
    ++record.depth;
    return;
  }
  record.depth = 1;
  store(record.owner_pid, detail::own_process_id());
  store(record.owner_tid, detail::own_thread_id());
}

Status initialise_mutex(void* data, bool initially_owned) {
  auto* record = static_cast<MutexRecord*>(data);
  pthread_mutexattr_t attr;
  if (int rc = pthread_mutexattr_init(&attr); rc != 0) return system_error("cannot initialise", rc);
  int rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  if (rc == 0) rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  if (rc == 0) rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(&record->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) return system_error("cannot initialise", rc);
  if (initially_owned) {
    if (rc = pthread_mutex_trylock(&record->mutex); rc != 0) return system_error("cannot take", rc);
    note_owner(*record, true);
  }
  record->magic = detail::kMutexMagic;
  return {};
}

Status check_mutex(const void* data) {
  if (static_cast<const MutexRecord*>(data)->magic != detail::kMutexMagic) {
    return make_error("exists but is not a mutex of this version");
  }
  return {};
}

// Called with the table locked. Lets go of entries whose last handle is
// closed and that no running thread of this process owns any more.
void sweep(MutexTable& table) {
  const pid_t pid = detail::own_process_id();
  for (auto it = table.named.begin(); it != table.named.end();) {
    MutexEntry* entry = it->second;
    if (entry->handles == 0 && entry->process == pid && !held_by_live_thread_here(*entry->record)) {
      it = table.named.erase(it);
      delete entry;
    } else {
      ++it;
    }
  }
  auto& parked = table.parked_private;
  for (auto it = parked.begin(); it != parked.end();) {
    if ((*it)->process == pid && !held_by_live_thread_here(*(*it)->record)) {
      delete *it;
      it = parked.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

struct NamedMutex::State {
  MutexEntry* entry = nullptr;
  bool created_new = false;
};

namespace {

Result<std::unique_ptr<NamedMutex::State>> open_mutex(std::string_view name, bool initially_owned,
                                                      detail::OpenMode mode) {
  detail::SegmentRequest request;
  request.kind = "mtx";
  request.what = "mutex";
  request.name = name;
  request.size = sizeof(MutexRecord);
  request.mode = mode;
  request.exact_size = true;
  request.initialise = [initially_owned](void* data) { return initialise_mutex(data, initially_owned); };
  request.check = check_mutex;

  auto make_entry = [&](detail::NamedSegment&& segment, std::string key) {
    auto* entry = new MutexEntry;
    entry->record = static_cast<MutexRecord*>(segment.data());
    entry->segment = std::move(segment);
    entry->handles = 1;
    entry->process = detail::own_process_id();
    entry->key = std::move(key);
    return entry;
  };

  auto state = std::make_unique<NamedMutex::State>();
  if (name.empty()) {
    auto segment = detail::NamedSegment::open(request);
    if (!segment) return segment.error();
    state->entry = make_entry(std::move(*segment), {});
    state->created_new = true;
    return state;
  }

  auto key = detail::object_path("mtx", name);
  if (!key) return make_error("mutex '" + std::string(name) + "': " + key.error().message);
  auto& table = MutexTable::instance();
  std::lock_guard lock(table.lock);
  if (auto it = table.named.find(*key); it != table.named.end()) {
    if (it->second->process == detail::own_process_id()) {
      ++it->second->handles;
      state->entry = it->second;
      state->created_new = false;
      return state;
    }
    // Inherited from the parent across fork(): its lock belongs to the parent.
    table.named.erase(it);
  }
  auto segment = detail::NamedSegment::open(request);
  if (!segment) return segment.error();
  state->created_new = segment->created_new();
  state->entry = make_entry(std::move(*segment), *key);
  table.named.emplace(*key, state->entry);
  return state;
}

}  // namespace

Result<NamedMutex> NamedMutex::open_or_create(std::string_view name, bool initially_owned) {
  auto state = open_mutex(name, initially_owned, detail::OpenMode::open_or_create);
  if (!state) return state.error();
  NamedMutex mutex;
  mutex.state_ = std::move(*state);
  return mutex;
}

Result<NamedMutex> NamedMutex::open_existing(std::string_view name) {
  auto state = open_mutex(name, false, detail::OpenMode::open_existing);
  if (!state) return state.error();
  NamedMutex mutex;
  mutex.state_ = std::move(*state);
  return mutex;
}

NamedMutex::NamedMutex() = default;
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

NamedMutex::~NamedMutex() { close(); }

bool NamedMutex::valid() const { return state_ != nullptr; }

bool NamedMutex::created_new() const { return state_ && state_->created_new; }

WaitResult NamedMutex::wait(std::uint32_t timeout_ms) {
  if (!state_) return WaitResult::failed;
  MutexRecord& record = *state_->entry->record;
  int rc;
  if (timeout_ms == kInfinite) {
    rc = pthread_mutex_lock(&record.mutex);
  } else if (timeout_ms == 0) {
    rc = pthread_mutex_trylock(&record.mutex);
  } else {
    const timespec until = detail::Deadline(timeout_ms).absolute();
    rc = pthread_mutex_clocklock(&record.mutex, CLOCK_MONOTONIC, &until);
  }
  switch (rc) {
    case 0:
      note_owner(record, false);
      return WaitResult::signalled;
    case EOWNERDEAD:
      // We hold it now; mark it usable again and report what happened.
      if (pthread_mutex_consistent(&record.mutex) != 0) return WaitResult::failed;
      note_owner(record, true);
      return WaitResult::abandoned;
    case EBUSY:
    case ETIMEDOUT:
      return WaitResult::timed_out;
    default:
      return WaitResult::failed;
  }
}

bool NamedMutex::release() {
  if (!state_) return false;
  MutexRecord& record = *state_->entry->record;
  if (!owned_by_caller(record)) return false;
  if (record.depth > 1) {
    if (pthread_mutex_unlock(&record.mutex) != 0) return false;
    --record.depth;
    return true;
  }
  // The owner is cleared while we still hold it; once unlocked, the next
  // owner writes its own.
  record.depth = 0;
  store(record.owner_tid, 0);
  store(record.owner_pid, 0);
  return pthread_mutex_unlock(&record.mutex) == 0;
}

void NamedMutex::close() {
  if (!state_) return;
  MutexEntry* entry = state_->entry;
  state_.reset();
  auto& table = MutexTable::instance();
  std::lock_guard lock(table.lock);
  if (--entry->handles > 0) return;
  if (entry->key.empty() && entry->process == detail::own_process_id()) {
    if (held_by_live_thread_here(*entry->record)) {
      table.parked_private.push_back(entry);
    } else {
      delete entry;
    }
  }
  // A named entry stays in the table until sweep() finds it free, so that
  // its owner can still reach it by opening the name again.
  sweep(table);
}

}  // namespace platform
