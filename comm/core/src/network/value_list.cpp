/*
 * Fills a caller's ValueList through its capacity and fill-index slots. Every write is bounded to
 * the value slots, and append latches `full_` so every append after the last slot refuses.
 */
#include "network/value_list.h"

#include "plclink/codes.h"

namespace plclink {

bool ValueListWriter::usable(int first_fill) const {
  if (list_ == nullptr) return false;
  return fill_index() >= first_fill && fill_index() < capacity();
}

int ValueListWriter::append(std::int32_t value) {
  if (full_ || !usable()) return kErrBadArgument;
  const int slot = fill_index();
  list_[slot] = value;
  // Example: capacity 10 and fill index 9. The value lands in slot 9, full_ is set,
  // kErrBadArgument is returned, and the fill index stays 9.
  if (slot + 1 >= capacity()) {  // full: the index stays on the last slot
    full_ = true;
    return kErrBadArgument;
  }
  list_[kValueListFillSlot] = slot + 1;
  return kOk;
}

void ValueListWriter::clear_values() {
  if (list_ == nullptr) return;
  for (int slot = kValueListFirstValueSlot; slot < capacity(); ++slot) list_[slot] = 0;
}

bool ValueListWriter::store(int slot, std::int32_t value) {
  if (list_ == nullptr || slot < kValueListFirstValueSlot || slot >= capacity()) return false;
  list_[slot] = value;
  return true;
}

}  // namespace plclink
