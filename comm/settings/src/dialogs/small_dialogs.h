// The smaller parameter dialogs: 170 (a serial port with a fixed frame
// format, kind 9), 152 (network boards, kinds 2 and 3, and no connection,
// kind 5) and 185 (USB, kinds 15 and 16).
#pragma once

#include <string>
#include <vector>

#include "dialogs/param_dialog.h"

namespace commsetup {

// Dialog 170: port, 9600 or 19200 bit/s and the time-out; 8 data bits,
// 1 stop bit and odd parity are fixed.
class FixedSerialDialog final : public ParamDialog {
 public:
  FixedSerialDialog(RunContext& run, int help_context, std::uint32_t flags);

  static constexpr int kPortEntries = 5;  // "COM1" to "COM5"
  // -1 when the record's port is not in the list.
  int port_selection() const;
  bool fast() const { return fast_; }  // 19200 bit/s
  const std::string& timeout_text() const { return timeout_text_; }

  void choose_port(int entry);
  void choose_speed(bool fast) { fast_ = fast; }
  void type_timeout(const std::string& text) { timeout_text_ = text; }
  void press_initialise();
  void press_ok() override;
  bool enabled(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  void take_values(const plclink::OpenRecord& source);

  int port_index_ = 0;
  bool fast_ = true;
  std::string timeout_text_ = "5";
};

// Dialog 152.
class BoardDialog final : public ParamDialog {
 public:
  BoardDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  // The four lists: "0" to "3" boards, "0" to "42" segments, "0" to "15"
  // interrupts, the time-outs.
  static std::vector<int> board_values();
  static std::vector<int> segment_values();
  static std::vector<int> interrupt_values();
  int board() const { return board_; }
  int segment() const { return segment_; }
  int interrupt() const { return interrupt_; }
  int timeout() const { return timeout_; }

  void choose_board(int value) { board_ = value; }
  void choose_segment(int value) { segment_ = value; }
  void choose_interrupt(int value) { interrupt_ = value; }
  void choose_timeout(int value) { timeout_ = value; }
  void press_initialise();
  void press_ok() override;
  bool enabled(int control) const override;
  bool visible(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  bool board_group_shown() const { return board_group_shown_; }

  int board_ = 0;
  int segment_ = 8;
  int interrupt_ = 10;
  int timeout_ = 5;
  bool board_group_shown_ = true;
};

// Dialog 185: the USB time-out; the model box shows the unit's model.
class UsbDialog final : public ParamDialog {
 public:
  // Variant 1 (kind 16) lists time-outs from 5 s.
  UsbDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  std::vector<int> timeout_entries() const;
  const std::string& timeout_text() const { return timeout_text_; }
  void choose_timeout(int entry);
  void type_timeout(const std::string& text) { timeout_text_ = text; }
  void press_ok() override;
  void press_cancel() override;
  bool enabled(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  bool long_variant() const { return kind() == kKindUsbLong; }

  std::string timeout_text_ = "5";
  plclink::OpenRecord shown_{};  // the working record when the dialog was shown
};

}  // namespace commsetup
