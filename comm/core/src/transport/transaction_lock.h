// The transaction lock of a manager: one multi-frame exchange per manager
// at a time, across processes, re-entrant for the task that holds it.
//
// The owner and depth words of the ManagerBlock say who holds it; the
// manual-reset event "PLCLINK<manager>" is set while it is free, so that
// waiters need not poll. The owner word is taken with a compare-and-swap,
// so two waiters woken together cannot both take it, and every wait ends
// at the record's limit (2000 ms with flag bit 0, else none).
#pragma once

#include "plclink/records.h"

namespace plclink {

// Takes the lock for the record's task (or one more level of it): 0, or
// -10101 when the limit passed, -10007 for a record that is not open,
// -10028 for a bad manager index.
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

}  // namespace plclink
