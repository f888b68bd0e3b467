// The transaction lock of a manager: one multi-frame exchange per manager
// at a time, across processes, re-entrant for the task that holds it.
//
// The owner and depth words of the ManagerBlock say who holds it; the
// manual-reset event "PLCLINK<manager>" is set while it is free, so that
// waiters need not poll. The owner word is taken with a compare-and-swap,
// so two waiters woken together cannot both take it. Every wait ends: with
// flag bit 0 of the record after 2000 ms; without it once the holder has
// been silent for longer than its longest request and a margin (it stopped
// or hangs, and its lock counts as abandoned), while a holder that keeps
// sending is waited for however long its exchange takes.
#pragma once

#include "plclink/records.h"

namespace plclink {

// Takes the lock for the record's task (or one more level of it): 0, or
// -10101 when the wait ended, -10007 for a record that is not open, -10028
// for a bad manager index.
int take_transaction_lock(OpenRecord& record);

// Waits until no other task holds the lock (without taking it): 0 or
// -10101. Returns at once when the record's task holds it.
int wait_transaction_lock_free(const OpenRecord& record);

// Gives up one level; at the last one frees the lock and wakes the
// waiters. 1. A record whose task does not hold the lock changes nothing.
int release_transaction_lock(OpenRecord& record);

// Frees the lock of `manager` when `task` holds it, whatever its depth
// (a dead or closing task). True when it was held.
bool free_transaction_lock_of(int task, int manager);

// Forgets the record's lock event handles.
void close_lock_handles(OpenRecord& record);

bool task_holds_transaction_lock(int task, int manager);

// A request of the record's task begins or has been answered: when the task
// holds the lock, waiters learn that it is active, and that it may stay
// silent for `silence_ms` from now.
void note_lock_activity(const OpenRecord& record, std::uint32_t silence_ms);

}  // namespace plclink
