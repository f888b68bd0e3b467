// Dialog 169: the computer's address of the remote Ethernet kinds (8 and
// 13), and its detail dialog 174: how many communication modules the
// task's Ethernet manager runs (16 to 64, one per PLC station).
#pragma once

#include <string>

#include "dialogs/param_dialog.h"
#include "dialogs/sub_dialog.h"

namespace commsetup {

class EtherDetailDialog final : public SubDialog {
 public:
  static constexpr int kSliderLowest = 0;
  static constexpr int kSliderHighest = 48;
  static constexpr int kFewestModules = 16;

  EtherDetailDialog(bool per_station, int count, std::string help_file, int help_context, int language = 0);
  int dialog_id() const override;

  bool per_station() const { return per_station_; }
  int position() const { return position_; }
  std::string count_text() const { return std::to_string(position_ + kFewestModules); }
  // What OK hands back: the switch and the count (0 when off).
  int chosen_count() const { return per_station_ ? position_ + kFewestModules : 0; }
  const std::string& help_file() const { return help_file_; }
  int help_context() const { return help_context_; }
  // The record's language: the dialog makes its own font for it.
  int language() const { return language_; }

  void toggle_per_station() { per_station_ = !per_station_; }
  void move_slider(int position);
  void press_ok() { end(kIdOk); }
  void press_help();

  bool enabled(int control) const override;
  bool visible(int control) const override;

 private:
  bool per_station_;
  int position_ = 0;
  std::string help_file_;
  int help_context_;
  int language_;
};

class EtherRemoteDialog final : public ParamDialog {
 public:
  EtherRemoteDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  bool auto_address = true;
  std::string address;

  const std::string& computer_address() const { return computer_address_; }
  void toggle_auto_address();
  void press_detail();
  void press_ok() override;

  bool enabled(int control) const override;
  bool visible(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  std::string computer_address_;
};

}  // namespace commsetup
