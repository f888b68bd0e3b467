// Dialog 164: one task's Ethernet connection for the kinds 4 and 12 (the
// computer's address, port and station, the destination's, the unit, two
// time-outs and, for kind 12, the transfer through another port); it
// takes values from the registry list, adds them to it, or takes them
// from a running Ethernet task.
#pragma once

#include <string>

#include "dialogs/param_dialog.h"

namespace commsetup {

class EtherSetDialog final : public ParamDialog {
 public:
  EtherSetDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  // The fields as the controls show them (edits hold text).
  std::string title;
  bool use_unit = true;
  bool auto_address = true;
  std::string own_address;
  std::string own_port = "0";
  std::string own_station = "64";
  std::string dest_address;
  std::string dest_port = "1025";
  std::string dest_station = "1";
  int timeout = 15;
  int connect_timeout = 60;
  bool transfer = false;

  const std::string& computer_address() const { return computer_address_; }
  void type_title(const std::string& text);
  void toggle_use_unit();
  void toggle_auto_address();
  void toggle_transfer();
  void press_transfer_settings();
  void press_list();
  void press_add_to_list();
  void press_initialise();
  void press_browse();
  void press_ok() override;
  void press_cancel() override;
  // The field that got the focus when OK or Add refused a value.
  int focus() const { return focus_; }

  bool enabled(int control) const override;
  bool visible(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  void take_values(const plclink::OpenRecord& source);
  void apply_use_unit();
  void fail(int code, int control);
  bool is_kind12() const { return kind() == kKindEthernet2; }

  plclink::OpenRecord initial_{};
  std::string computer_address_;
  bool unit_box_enabled_ = true;
  int focus_ = 0;
};

}  // namespace commsetup
