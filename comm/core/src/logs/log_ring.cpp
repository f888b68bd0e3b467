#include "logs/log_ring.h"

#include <algorithm>
#include <cstring>

namespace plclink {

void LogRing::put_piece(std::string_view piece) {
  const int position = state_.write_position;
  if (position >= 0 && position < static_cast<int>(slots_.size())) {
    LogRecord& slot = slots_[static_cast<std::size_t>(position)];
    std::memset(slot.text, 0, kLogRecordText);
    std::memcpy(slot.text, piece.data(), std::min(piece.size(), kLogRecordText));
  }
  if (state_.count < capacity_) {
    state_.count = static_cast<std::uint16_t>(state_.count + 1);
  } else {
    state_.flag = static_cast<std::uint8_t>(state_.flag | kLogWrapped);
  }
  // A position outside the ring (a damaged state word) restarts at 1, as
  // after a wrap, so writing never leaves the mapping.
  if (position >= 0 && position < capacity_) {
    state_.write_position = static_cast<std::uint16_t>(position + 1);
  } else {
    state_.write_position = 1;
  }
}

void LogRing::append(std::string_view line) {
  while (!line.empty()) {
    const std::size_t n = std::min(line.size(), kLogRecordText);
    put_piece(line.substr(0, n));
    line.remove_prefix(n);
  }
}

int display_slot(std::span<const LogRecord> slots, int capacity, int count, int write_position,
                 int n) {
  if (n < 1 || n > count || count > capacity) return -1;
  // Until the ring has wrapped the records lie in slots 0 .. count - 1.
  // Afterwards the slots 1 .. N hold them, the oldest at the write
  // position. The last slot is written only by a wrap, which tells the two
  // apart when the count alone cannot (count N, write position N).
  const bool wrapped = count == capacity && slots.size() > static_cast<std::size_t>(capacity) &&
                       slots[static_cast<std::size_t>(capacity)].text[0] != '\0';
  if (!wrapped) return n - 1;
  int oldest = write_position;
  if (oldest < 1 || oldest > capacity) oldest = 1;
  int slot = oldest + n - 1;
  if (slot > capacity) slot -= capacity;
  return slot;
}

int LogRing::slot_of_record(int n) const {
  return display_slot(slots_, capacity_, state_.count, state_.write_position, n);
}

std::string LogRing::record(int n) const {
  return record_as_of(state_.count, state_.write_position, n);
}

std::string LogRing::record_as_of(int count, int write_position, int n) const {
  const int slot = display_slot(slots_, capacity_, count, write_position, n);
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return {};
  const LogRecord& r = slots_[static_cast<std::size_t>(slot)];
  return std::string(r.text, strnlen(r.text, kLogRecordText));
}

void LogRing::clear() {
  state_.count = 0;
  state_.write_position = 0;
  std::memset(slots_.data(), 0, slots_.size_bytes());
}

std::uint8_t take_log_flag(LogRingState& state) {
  const std::uint8_t flag = state.flag;
  if ((flag & kLogOn) == 0) return 0;
  if (flag & kLogWrapped) state.flag = static_cast<std::uint8_t>(flag & ~kLogWrapped);
  return flag;
}

}  // namespace plclink
