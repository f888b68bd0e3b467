// Dialog 183: the RUNEL sender station, a unit slot (list "0" to "26")
// and a servo amplifier axis (list "1" to "8"). A value of -1 stands for
// "not asked": its list is disabled and it stays -1.
#pragma once

#include <optional>

namespace commsetup {

inline constexpr int kRunelSlots = 27;
inline constexpr int kRunelAxes = 8;
inline constexpr int kNotAsked = -1;

class RunelStationDialog {
 public:
  RunelStationDialog(int slot, int axis);

  int slot() const { return slot_; }
  int axis() const { return axis_; }
  int slot_selection() const { return slot_selection_; }
  int axis_selection() const { return axis_selection_; }
  void choose_slot(int index) { slot_selection_ = index; }
  void choose_axis(int index) { axis_selection_ = index; }
  bool enabled(int control) const;
  void press_ok();
  void press_cancel() { end_ = 2; }
  std::optional<int> end_code() const { return end_; }

 private:
  int slot_;
  int axis_;
  int slot_selection_ = -1;
  int axis_selection_ = -1;
  std::optional<int> end_;
};

}  // namespace commsetup
