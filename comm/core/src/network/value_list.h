// Filling a caller's ValueList (plclink/value_list.h) as the reads do.
#pragma once

#include <cstdint>

#include "plclink/value_list.h"

namespace plclink {

class ValueListWriter {
 public:
  explicit ValueListWriter(ValueList* list) : list_(list) {}

  // True when the list is there and its fill index lies in its value slots
  // (at least `first_fill`, below the capacity): only then may a read
  // begin.
  bool usable(int first_fill = kValueListFirstValueSlot) const;
  int capacity() const { return list_[kValueListCapacitySlot]; }
  int fill_index() const { return list_[kValueListFillSlot]; }

  // Stores `value` at the fill index and advances it: kOk, or -10028 when
  // the list is full (the fill index then stays on the last slot, which
  // holds the value). Never writes outside the value slots: a list that
  // is not usable takes nothing (-10028).
  int append(std::int32_t value);

  // A read that was stopped: zeroes the value slots (the capacity and the
  // fill index keep their values).
  void clear_values();

  // Writes a slot directly (the header values of the extended link
  // information read); false outside the value slots and the capacity.
  bool store(int slot, std::int32_t value);

 private:
  ValueList* list_;
  bool full_ = false;
};

}  // namespace plclink
