// A program stopped whole (SIGSTOP), as a PLC that has gone silent: frames
// written to it wait on the line, unread, until it goes on (SIGCONT).
#pragma once

#include <cstdint>

namespace e2e {

// Whether every thread of process `pid` has stopped: a SIGSTOP takes
// effect only once each thread has been scheduled to take it, and until
// then a thread that was under way may still answer a frame.
bool all_threads_stopped(int pid);

// Stops process `pid` and waits, at most `timeout_ms`, until every thread
// of it has stopped; false when it did not (or the signal failed).
bool stop_whole(int pid, std::uint32_t timeout_ms = 10000);

}  // namespace e2e
