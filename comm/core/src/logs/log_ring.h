// Ring arithmetic of the communication log rings, on the ring's state
// fields (kept in the TaskBlock or ManagerBlock) and its record slots.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plclink/codes.h"
#include "plclink/log_record.h"

namespace plclink {

// The state fields of a ring as they lie in the shared blocks: flag byte,
// record count, write position, and the manager process's view and mapping
// handle. The same 13 bytes sit in the TaskBlock and in the ManagerBlock.
struct [[gnu::packed]] LogRingState {
  std::uint8_t flag;
  std::uint16_t count;
  std::uint16_t write_position;
  std::uint32_t view;
  std::uint32_t handle;
};
static_assert(sizeof(LogRingState) == 13);

// A ring: its state and its N + 1 record slots.
class LogRing {
 public:
  LogRing(LogRingState& state, std::span<LogRecord> slots, int capacity)
      : state_(state), slots_(slots), capacity_(capacity) {}

  // Appends a line: one record per 118 characters (an empty line adds
  // nothing). After the ring has been filled every record sets the wrapped
  // flag.
  void append(std::string_view line);

  // Text of record n (1 = oldest ... count = newest); empty when n is not
  // between 1 and the count.
  std::string record(int n) const;

  // Slot of record n (1-based, oldest first), or -1.
  int slot_of_record(int n) const;

  // Text of record n as the ring stood at `count` and `write_position`
  // (values a reader took earlier); empty when there is no such record.
  std::string record_as_of(int count, int write_position, int n) const;

  // Count and write position back to 0, every slot zeroed.
  void clear();

 private:
  void put_piece(std::string_view piece);

  LogRingState& state_;
  std::span<LogRecord> slots_;
  int capacity_;
};

// The slot of record n (1 = oldest ... count = newest) of a ring of
// `capacity` records whose slots are `slots` (N + 1 of them), as the ring
// stood at `count` and `write_position`; -1 when n is not between 1 and
// the count. The writer and every reader use this one rule.
int display_slot(std::span<const LogRecord> slots, int capacity, int count, int write_position,
                 int n);

// The flag byte as the monitor polls it: 0 while the ring is off, else the
// byte, whose wrapped bit is cleared once it has been reported.
std::uint8_t take_log_flag(LogRingState& state);

}  // namespace plclink
