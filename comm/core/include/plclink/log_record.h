// The communication log rings: shared mappings of fixed-size text records
// that the manager writes and the communication monitor reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plclink {

// One record of a ring: up to kLogRecordText characters of a logged line and
// a terminating zero; the bytes behind the text stay 0. A longer line
// continues in the following records.
struct LogRecord {
  char text[125];
};
static_assert(sizeof(LogRecord) == 125);

inline constexpr std::size_t kLogRecordText = 118;

// Record positions run from 0 to the capacity N: the ring starts at 0 and,
// after position N, continues at 1, so a ring needs N + 1 record slots.
inline constexpr int kTaskLogCapacity = 3000;
inline constexpr int kDeviceLogCapacity = 10000;

inline constexpr std::size_t log_ring_bytes(int capacity) {
  return static_cast<std::size_t>(capacity + 1) * sizeof(LogRecord);
}

}  // namespace plclink
