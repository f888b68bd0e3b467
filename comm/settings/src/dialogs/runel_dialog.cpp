/*
 * Keeps the RUNEL station's slot and axis together with their list selections. OK writes the
 * selections back, storing the axis one-based from its zero-based list position.
 */
#include "dialogs/runel_dialog.h"

#include "dialogs/control_ids.h"

namespace commsetup {

RunelStationDialog::RunelStationDialog(int slot, int axis) : slot_(slot), axis_(axis) {
  // An out-of-range value leaves no selection; axis 3 selects list entry 2.
  if (slot_ != kNotAsked) slot_selection_ = slot_ >= 0 && slot_ < kRunelSlots ? slot_ : -1;
  if (axis_ != kNotAsked) axis_selection_ = axis_ >= 1 && axis_ <= kRunelAxes ? axis_ - 1 : -1;
}

bool RunelStationDialog::enabled(int control) const {
  if (control == kIdSlotLabel || control == kIdSlotList) return slot_ != kNotAsked;
  if (control == kIdAxisLabel || control == kIdAxisList) return axis_ != kNotAsked;
  return true;
}

void RunelStationDialog::press_ok() {
  // An entry left unselected keeps the value the caller gave.
  if (slot_ != kNotAsked && slot_selection_ >= 0) slot_ = slot_selection_;
  if (axis_ != kNotAsked && axis_selection_ >= 0) axis_ = axis_selection_ + 1;
  // OK ends with 1 and Cancel with 2.
  end_ = 1;
}

}  // namespace commsetup
