// This process's handles of the two named objects that the requests of a
// manager go through: its send mutex "KELMQORSEND<n>" (one message at a
// time goes to the manager) and its transaction lock event "PLCLINK<n>"
// (waiters for the lock sleep on it). Each is opened the first time this
// process needs it and kept until the process ends, so that a request opens
// and closes no named object.
//
// Keeping them changes nothing that callers see. An object lives while some
// process holds it, so a kept handle only makes it live as if another task
// of the manager were still using it:
//  - the mutex is the object that every process opens by that name, so it
//    still serialises the senders of the manager; one that dies holding it
//    hands it to the next waiter as abandoned, held here or not;
//  - the event only wakes the waiters: the owner word of the ManagerBlock
//    decides who holds the lock, and whoever frees it (the holder, the
//    manager's client check of a dead task, the start of a new manager)
//    sets the event by name, which reaches the kept object. The starter of
//    a manager resets it before waiting for the new manager's signal.
//
// A forked child opens handles of its own on first use: the ones it
// inherits share the parent's holder lock, so the parent could take itself
// for the last holder and remove the object under the child.
#pragma once

#include <memory>

#include "platform/shared_memory.h"
#include "platform/sync.h"

namespace plclink {

// nullptr for a bad manager index or when the object cannot be opened.
std::shared_ptr<platform::NamedMutex> manager_send_mutex(int manager);
std::shared_ptr<platform::NamedEvent> manager_lock_event(int manager);
// The mapping "KELMQORLOCKWATCH<n>" of the LockWatch record
// (transport/lock_watch.h), kept the same way.
std::shared_ptr<platform::SharedMemory> manager_lock_watch(int manager);

}  // namespace plclink
