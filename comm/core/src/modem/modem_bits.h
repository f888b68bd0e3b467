// The modem bits of each task (TaskBlock::modem_bits), through which the
// tasks that share one modem line agree on when it may be dropped: a task
// that watches the line marks itself, a task that wants it dropped asks
// the others, each watcher lets go when it sees the request, and a forced
// drop is consumed once by each watcher. Other processes change the bits
// of their own tasks at the same moments, so every change is one atomic
// operation on the byte.
#pragma once

#include <cstdint>

namespace plclink {

// The bits of an open task; 0 for a task that is not open.
std::uint8_t modem_bits(int task);
// Sets or clears `bits` of an open task; false when it is not open.
bool set_modem_bits(int task, std::uint8_t bits);
bool clear_modem_bits(int task, std::uint8_t bits);

// A forced drop seen: clears it and the let-go bit (1); otherwise 1 while
// the task has not let go, 0 once it has.
int consume_forced_drop(int task);

// Asks every other open task that watches the line to let it go: true when
// there was none.
bool ask_watchers_to_let_go(int task);
// True when no other open task still watches without having let go.
bool line_free_of_watchers(int task);
// Clears the requests and the let-go bits of every open task.
void clear_drop_requests();
// Marks a forced drop for every open task that watches.
void force_drop_for_watchers();

}  // namespace plclink
