// The flat entry: each operation is a few lines over the lock objects.
#include "filelock/shared_file_lock.h"

#include "filelock/file_lock.h"
#include "lock_objects.h"

namespace {

using filelock::Gate;
using filelock::ReaderSlots;

// The handle's two void pointers carry the objects open_lock made: event holds the Gate, semaphore
// the ReaderSlots; both casts rely on that.
Gate* gate_of(const SharedFileLockHandles* handles) { return static_cast<Gate*>(handles->event); }
ReaderSlots* slots_of(const SharedFileLockHandles* handles) {
  return static_cast<ReaderSlots*>(handles->semaphore);
}

// Every lock and unlock needs both halves, so a null handle, a failed open or an earlier close
// gives SHARED_FILE_LOCK_FAILED instead of a dereference.
bool is_open(const SharedFileLockHandles* handles) {
  return handles != nullptr && handles->event != nullptr && handles->semaphore != nullptr;
}

void close_handles(SharedFileLockHandles* handles) {
  // The slots first: they hold nothing of the gate.
  delete slots_of(handles);
  delete gate_of(handles);
  // Clearing both fields makes a second close delete two null pointers, which does nothing, so the
  // final close after an unlock is harmless.
  handles->semaphore = nullptr;
  handles->event = nullptr;
}

// Both fields are cleared before anything can fail, so a failed open leaves a closed handle
// whatever it held before. Only the gate is opened here; the slots open one by one when first
// used.
short open_lock(const char* name, SharedFileLockHandles* handles) {
  handles->semaphore = nullptr;
  handles->event = nullptr;
  if (name == nullptr) return SHARED_FILE_LOCK_FAILED;
  const std::string base = filelock::object_base_name(name);
  auto gate = Gate::open(base);
  if (!gate) return SHARED_FILE_LOCK_FAILED;
  // From here the handle owns both objects until close_handles deletes them.
  handles->semaphore = new ReaderSlots(base);
  handles->event = gate.release();
  return SHARED_FILE_LOCK_OK;
}

// Lock operations wait kDefaultWaitMs, with no stop flag, for the calling thread. Each unlock also
// closes the handle, so one open serves one lock and unlock; a further lock needs a new open.
short run(short operation, const char* name, SharedFileLockHandles* handles) {
  if (handles == nullptr) return SHARED_FILE_LOCK_FAILED;
  switch (operation) {
    case SHARED_FILE_LOCK_OPEN:
      return open_lock(name, handles);
    case SHARED_FILE_LOCK_CLOSE:
      close_handles(handles);
      return SHARED_FILE_LOCK_OK;
    case SHARED_FILE_LOCK_READ_LOCK:
      if (!is_open(handles)) return SHARED_FILE_LOCK_FAILED;
      return slots_of(handles)->read_lock(*gate_of(handles), filelock::kDefaultWaitMs)
                 ? SHARED_FILE_LOCK_OK
                 : SHARED_FILE_LOCK_FAILED;
    case SHARED_FILE_LOCK_READ_UNLOCK:
      if (!is_open(handles)) return SHARED_FILE_LOCK_FAILED;
      slots_of(handles)->read_unlock();
      close_handles(handles);
      return SHARED_FILE_LOCK_OK;
    case SHARED_FILE_LOCK_WRITE_LOCK:
      if (!is_open(handles)) return SHARED_FILE_LOCK_FAILED;
      return slots_of(handles)->write_lock(*gate_of(handles), filelock::kDefaultWaitMs)
                 ? SHARED_FILE_LOCK_OK
                 : SHARED_FILE_LOCK_FAILED;
    case SHARED_FILE_LOCK_WRITE_UNLOCK:
      if (!is_open(handles)) return SHARED_FILE_LOCK_FAILED;
      slots_of(handles)->write_unlock(*gate_of(handles));
      close_handles(handles);
      return SHARED_FILE_LOCK_OK;
    // An unknown operation code changes nothing and reports success; the handle stays as it was.
    default:
      return SHARED_FILE_LOCK_OK;
  }
}

}  // namespace

// Any exception from run, such as std::bad_alloc from new, becomes SHARED_FILE_LOCK_FAILED, so
// none leaves the flat entry.
short SharedFileLock(short operation, const char* name, SharedFileLockHandles* handles) {
  try {
    return run(operation, name, handles);
  } catch (...) {
    return SHARED_FILE_LOCK_FAILED;
  }
}
