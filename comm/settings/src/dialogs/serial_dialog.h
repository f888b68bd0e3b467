// Dialog 130: the settings of a serial port for the kinds 0 and 6, of a
// serial port with transfer through another port (kind 11) and of a modem
// port (kind 1): port, baud rate, frame format, time-out, the automatic
// checks, the modem's commands and line time-out, the transfer switch.
#pragma once

#include <string>
#include <vector>

#include "dialogs/param_dialog.h"

namespace commsetup {

inline constexpr int kBaudCount = 9;  // 1200 to 230400 bit/s
inline constexpr const char* kModemInitCommand = "ATV1E0S0=1S2=43";
inline constexpr const char* kPulseDialCommand = "ATDP";
inline constexpr const char* kToneDialCommand = "ATDT";
inline constexpr std::size_t kInitCommandChars = 39;  // ATINIT holds 40 bytes with its NUL
inline constexpr std::size_t kDialCommandChars = 10;

enum Parity : int { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityZero = 3 };
enum DialMode : int { kDialPulse = 0, kDialTone = 1, kDialOther = 2 };

class SerialDialog final : public ParamDialog {
 public:
  SerialDialog(int kind, RunContext& run, int help_context, std::uint32_t flags);

  // Port list: the port indices (COM number - 1) in list order.
  const std::vector<int>& port_entries() const { return ports_; }
  int port_selection() const;
  // Baud list: "1200" .. "230400", without the last entry for a modem.
  int baud_count() const;
  int baud_index() const { return baud_; }
  const std::string& timeout_text() const { return timeout_text_; }
  const std::string& line_timeout_text() const { return line_timeout_text_; }
  bool eight_data_bits() const { return eight_data_; }
  bool one_stop_bit() const { return one_stop_; }
  int parity() const { return parity_; }
  bool auto_data() const { return auto_data_; }
  bool auto_parity() const { return auto_parity_; }
  bool auto_baud() const { return auto_baud_; }
  const std::string& init_command() const { return init_command_; }
  int dial_mode() const { return dial_mode_; }
  // What box 1555 shows: the fixed command of pulse and tone, else the
  // command the user typed.
  const std::string& dial_command() const { return dial_command_; }
  bool transfer() const { return transfer_; }

  void choose_port(int entry);
  void choose_baud(int index);
  void type_timeout(const std::string& text) { timeout_text_ = text; }
  void type_line_timeout(const std::string& text) { line_timeout_text_ = text; }
  void choose_data_bits(bool eight) { eight_data_ = eight; }
  void choose_stop_bit(bool one) { one_stop_ = one; }
  void choose_parity(int parity) { parity_ = parity; }
  void set_auto_data(bool on) { auto_data_ = on; }
  void set_auto_parity(bool on) { auto_parity_ = on; }
  void set_auto_baud(bool on) { auto_baud_ = on; }
  void type_init_command(const std::string& text);
  void choose_dial_mode(int mode);
  void type_dial_command(const std::string& text);
  void toggle_transfer();
  void press_transfer_settings();
  void press_initialise();
  void press_ok() override;

  bool enabled(int control) const override;
  bool visible(int control) const override;
  std::vector<int> font_kept_controls() const override;

 private:
  void on_open() override;
  void list_ports(bool from_working_record);
  void take_values(const plclink::OpenRecord& source);
  void load_controls();
  bool is_modem() const { return kind() == kKindModem; }
  bool frame_format_fixed() const;
  int port_kind_for_kind() const;

  std::vector<int> ports_;
  int port_index_ = 0;
  int baud_ = 3;
  std::string timeout_text_ = "5";
  std::string line_timeout_text_ = "60";
  bool eight_data_ = true;
  bool one_stop_ = true;
  int parity_ = kParityOdd;
  bool auto_data_ = false;
  bool auto_parity_ = false;
  bool auto_baud_ = false;
  std::string init_command_;
  int dial_mode_ = kDialPulse;
  std::string dial_command_;
  std::string typed_dial_command_;  // kept for "other" while pulse or tone is shown
  bool transfer_ = false;
};

}  // namespace commsetup
