/*
 * Implements the serial and modem parameter dialog on top of ParamDialog. on_open lists the
 * present COM ports, takes values from the working record or from a port's saved settings, and
 * load_controls brings each value within its list. Choosing a port reloads the values, the dial
 * mode picks the dial command, and Initialise restores defaults. press_ok builds a copy of the
 * working record from the dialog's state, refuses an unreadable time-out, works out whether
 * anything changed and hands the copy to finish_ok.
 */
#include "dialogs/serial_dialog.h"

#include <algorithm>
#include <array>

#include "dialogs/com_probe.h"
#include "dialogs/dialog_values.h"
#include "dialogs/transfer_dialog.h"
#include "plclink/codes.h"
#include "plclink/settings.h"

namespace commsetup {
namespace {

constexpr int kComPorts = 15;
constexpr int kBaudDefault = 3;           // 9600 bit/s
constexpr int kTimeoutDefault = 5;
constexpr int kTimeoutLow = 1;
constexpr int kTimeoutHigh = 60;
constexpr int kLineTimeoutDefault = 60;
constexpr int kLineTimeoutHigh = 180;
// This is 0x8|0x2|0x1, all three auto bits; a larger auto_entry such as 12 is clamped to it in
// take_values and turns all three on.
constexpr int kAutoEntryHighest = 11;
constexpr int kAutoData = 0x1;
constexpr int kAutoParity = 0x2;
constexpr int kAutoBaud = 0x8;
constexpr int kToolFixedFrame = 2;
constexpr int kToolNoParity1 = 15;
constexpr int kToolNoParity2 = 16;
constexpr int kErrInvalidTimeout = -11020;

bool in(int value, int low, int high) { return value >= low && value <= high; }

// These control groups are shown, hidden or disabled together by visible and enabled.
constexpr std::array<int, 10> kModemGroup = {kIdLineTimeoutLabel, kIdLineTimeoutList, kIdInitCommandLabel,
                                             kIdInitCommand, kIdLineTimeoutUnit, kIdDialPulse,
                                             kIdDialTone, kIdDialOther, kIdDialGroup, kIdDialCommand};
constexpr std::array<int, 3> kTransferGroup = {kIdTransferGroup, kIdTransferCheck, kIdTransferButton};
constexpr std::array<int, 4> kAutoGroup = {kIdAutoGroup, kIdAutoBaud, kIdAutoData, kIdAutoParity};
// Automatic data length belongs to the frame format, so it is disabled whenever the frame is
// fixed.
constexpr std::array<int, 7> kFrameFormat = {kIdDataGroup, kIdData7, kIdData8, kIdStopGroup,
                                             kIdStop1, kIdStop2, kIdAutoData};
constexpr std::array<int, 3> kFixedNote = {kIdFixedNote1, kIdFixedNote2, kIdFixedNote3};

template <std::size_t N>
bool among(const std::array<int, N>& group, int control) {
  return std::find(group.begin(), group.end(), control) != group.end();
}

}  // namespace

SerialDialog::SerialDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogSerial, kind, run, help_context, flags) {}

int SerialDialog::port_kind_for_kind() const {
  return is_modem() ? plclink::kPortModem : plclink::kPortSerial;
}

int SerialDialog::port_selection() const {
  // This is the list position of the current port, or -1 when the port is not listed.
  const auto it = std::find(ports_.begin(), ports_.end(), port_index_);
  return it == ports_.end() ? -1 : static_cast<int>(it - ports_.begin());
}

// The modem's baud list drops the last entry of the serial list.
int SerialDialog::baud_count() const { return is_modem() ? kBaudCount - 1 : kBaudCount; }

void SerialDialog::list_ports(bool from_working_record) {
  std::array<int, kComPorts> present{};
  // present[i] non-zero marks COM i+1 as present.
  ProbeComPorts(present.data(), kComPorts);
  ports_.clear();
  plclink::OpenRecord& working = record();
  if (from_working_record) {
    // An out-of-range port number is reset to 1 so that the present lookup below stays inside the
    // array.
    if (!in(working.port_number, 1, kComPorts)) working.port_number = 1;
    int highest = 0;
    for (int i = 0; i < kComPorts; ++i) {
      if (present[static_cast<std::size_t>(i)] == 0) continue;
      ports_.push_back(i);
      // highest ends as the one-based number of the highest present port.
      highest = i + 1;
    }
    if (present[static_cast<std::size_t>(working.port_number - 1)] == 0) {
      // The saved port is missing here: show the settings of a port there is.
      const int port = highest != 0 ? highest : 1;
      int code = 0;
      // For port kinds other than serial and modem the code stays 0.
      if (working.port_kind == plclink::kPortSerial) code = plclink::kPortCodeComBase + port;
      if (working.port_kind == plclink::kPortModem) code = plclink::kPortCodeModemBase + port;
      QorFileDirectRead(&working, code);
      working.port_number = static_cast<std::int16_t>(port);
    }
  } else {
    if (!in(port_index_, 0, kComPorts - 1)) port_index_ = 0;
    for (int i = 0; i < kComPorts; ++i) {
      // The current port is listed even when absent so that its selection is not lost.
      if (present[static_cast<std::size_t>(i)] != 0 || i == port_index_) ports_.push_back(i);
    }
  }
  // At least one entry is kept, so ports_.front() in take_values always exists.
  if (ports_.empty()) ports_.push_back(0);
}

void SerialDialog::take_values(const plclink::OpenRecord& source) {
  port_index_ = source.port_number - 1;
  // The record's one-based port becomes a zero-based index, falling back to the first listed port.
  if (port_selection() < 0) port_index_ = ports_.front();
  const int autoentry = std::min<int>(source.auto_entry, kAutoEntryHighest);
  auto_data_ = (autoentry & kAutoData) != 0;
  auto_parity_ = (autoentry & kAutoParity) != 0;
  auto_baud_ = (autoentry & kAutoBaud) != 0;
  init_command_ = field_text(source.text1);
  // A dial mode outside pulse..other becomes pulse.
  dial_mode_ = in(source.dial_mode, kDialPulse, kDialOther) ? int{source.dial_mode} : int{kDialPulse};
  const auto line = static_cast<int>(source.modem_timeout);
  // A line time-out outside 1..180 becomes 60; the time-out below, outside 1..60, becomes 5.
  line_timeout_text_ = std::to_string(in(line, 1, kLineTimeoutHigh) ? line : kLineTimeoutDefault);
  typed_dial_command_ = field_text(source.dial_prefix);
  const auto timeout = static_cast<int>(source.timeout);
  timeout_text_ = std::to_string(in(timeout, kTimeoutLow, kTimeoutHigh) ? timeout : kTimeoutDefault);
  baud_ = in(source.line_word1, 0, kBaudCount - 1) ? source.line_word1 : kBaudDefault;
  // Any data-bit word other than 8 reads as seven bits, and any stop word other than 1 reads as
  // two stop bits.
  eight_data_ = source.line_word2 == 8;
  one_stop_ = source.line_word4 == 1;
  // A parity outside none..zero becomes odd.
  parity_ = in(source.line_word3, kParityNone, kParityZero) ? int{source.line_word3} : int{kParityOdd};
}

// What the controls show when they are filled: every value as its list
// can show it.
void SerialDialog::load_controls() {
  // A baud index past the modem's shorter list falls back to the 9600 default.
  if (baud_ < 0 || baud_ >= baud_count()) baud_ = kBaudDefault;
  // A stored 12 is not in the list and shows "1"; unreadable text reads as 0 and also shows "1".
  timeout_text_ = list_text_for(timeout_values(), entry_number(timeout_text_));
  line_timeout_text_ = list_text_for(line_timeout_values(), entry_number(line_timeout_text_));
  // Any parity outside none..even shows as zero parity.
  if (!in(parity_, kParityNone, kParityEven)) parity_ = kParityZero;
  // A modem's dial command follows its mode, while a serial port shows the typed command.
  if (is_modem()) choose_dial_mode(dial_mode_);
  else dial_command_ = typed_dial_command_;
}

void SerialDialog::on_open() {
  // The working record's port is used only before any settings are read and while the kind is
  // unchanged.
  const bool from_working = !settings_read() && kind_unchanged();
  list_ports(from_working);
  bool fresh_read = false;
  plclink::OpenRecord fresh{};
  if (!settings_read()) {
    if (kind_unchanged()) {
      take_values(record());
    } else {
      // After a change of kind, the saved settings of the new kind's port are read at the current
      // port.
      fresh = fresh_record();
      fresh.port_number = static_cast<std::int16_t>(port_index_ + 1);
      fresh.port_kind = static_cast<std::int16_t>(port_kind_for_kind());
      read_port_settings(fresh);
      fresh_read = true;
      take_values(fresh);
    }
  }
  if (kind() == kKindVolkaTransfer) {
    // The transfer settings are kept per program, not per port.
    if (!fresh_read) {
      fresh = fresh_record();
      fresh.port_kind = plclink::kPortSerial;
      fresh.port_number = 1;
      read_port_settings(fresh);
    }
    transfer_ = fresh.route_kind != plclink::kRouteNone;
    // The route fields go straight into the working record, not into the dialog's state.
    record().route_kind = fresh.route_kind;
    record().routing_route = fresh.routing_route;
    record().routing_unit = fresh.routing_unit;
    record().dest_route = fresh.dest_route;
    record().dest_unit = fresh.dest_unit;
  }
  load_controls();
}

void SerialDialog::choose_port(int entry) {
  if (entry < 0 || entry >= static_cast<int>(ports_.size())) return;
  plclink::OpenRecord fresh = fresh_record();
  fresh.port_number = static_cast<std::int16_t>(ports_[static_cast<std::size_t>(entry)] + 1);
  const plclink::OpenRecord& working = record();
  // On the same port and kind, the working record's current values are kept instead of the saved
  // ones; the modem fields are kept only for a modem.
  if (kind_unchanged() && fresh.port_number == working.port_number) {
    fresh.line_word1 = working.line_word1;
    fresh.line_word2 = working.line_word2;
    fresh.line_word3 = working.line_word3;
    fresh.line_word4 = working.line_word4;
    fresh.timeout = working.timeout;
    fresh.auto_entry = working.auto_entry;
    fresh.route_kind = working.route_kind;
    fresh.routing_route = working.routing_route;
    fresh.routing_unit = working.routing_unit;
    fresh.dest_route = working.dest_route;
    fresh.dest_unit = working.dest_unit;
    if (is_modem()) {
      fresh.modem_timeout = working.modem_timeout;
      fresh.dial_mode = working.dial_mode;
      std::copy(std::begin(working.text1), std::end(working.text1), fresh.text1);
    }
  } else {
    fresh.port_kind = static_cast<std::int16_t>(port_kind_for_kind());
    read_port_settings(fresh);
  }
  // The dial command stays as typed: it belongs to the user, not the port.
  const std::string typed = typed_dial_command_;
  take_values(fresh);
  // The typed command is saved before take_values overwrites it and restored afterwards.
  typed_dial_command_ = typed;
  transfer_ = fresh.route_kind != plclink::kRouteNone;
  load_controls();
}

void SerialDialog::choose_baud(int index) {
  if (index >= 0 && index < baud_count()) baud_ = index;
}

void SerialDialog::type_init_command(const std::string& text) {
  init_command_ = cut_text(text, kInitCommandChars);
}

void SerialDialog::choose_dial_mode(int mode) {
  // Pulse and tone set fixed commands, and other brings back the typed one.
  dial_mode_ = in(mode, kDialPulse, kDialOther) ? mode : kDialPulse;
  if (dial_mode_ == kDialPulse) dial_command_ = kPulseDialCommand;
  else if (dial_mode_ == kDialTone) dial_command_ = kToneDialCommand;
  else dial_command_ = typed_dial_command_;
}

void SerialDialog::type_dial_command(const std::string& text) {
  if (dial_mode_ != kDialOther) return;  // the box is disabled
  typed_dial_command_ = dial_command_ = cut_text(text, kDialCommandChars);
}

void SerialDialog::toggle_transfer() {
  transfer_ = !transfer_;
  // Turning transfer on with no route sets one; turning it off leaves route_kind for press_ok to
  // clear.
  if (transfer_ && record().route_kind == plclink::kRouteNone) {
    record().route_kind = plclink::kRouteRouted;  // the tool port
  }
}

void SerialDialog::press_transfer_settings() {
  // The transfer dialog edits the working record directly.
  TransferDialog transfer(record(), 0);
  transfer.open();
  settings_ui().run_transfer_dialog(transfer);
}

void SerialDialog::press_initialise() {
  timeout_text_ = std::to_string(kTimeoutDefault);
  baud_ = kBaudDefault;
  eight_data_ = true;
  one_stop_ = true;
  // A modem gets no parity and pulse dialling; the Volka and RS-232C kinds get a parity by tool
  // with all auto bits on, while other kinds keep their parity and auto bits.
  if (is_modem()) {
    parity_ = kParityNone;
    line_timeout_text_ = std::to_string(kLineTimeoutDefault);
    init_command_ = kModemInitCommand;
    typed_dial_command_ = kPulseDialCommand;
    dial_mode_ = kDialPulse;
  } else if (kind() == kKindVolka || kind() == kKindRs232c) {
    const int tool_kind_code = tool_kind(tool());
    // The two no-parity tool kinds get no parity, and the others get odd parity.
    parity_ = tool_kind_code == kToolNoParity1 || tool_kind_code == kToolNoParity2 ? kParityNone
                                                                                  : kParityOdd;
    auto_data_ = auto_parity_ = auto_baud_ = true;
  }
  load_controls();
}

bool SerialDialog::frame_format_fixed() const {
  // The frame is fixed for the fixed-frame tool, except on the transfer kind with transfer on.
  return tool_kind(tool()) == kToolFixedFrame && !(kind() == kKindVolkaTransfer && transfer_);
}

bool SerialDialog::visible(int control) const {
  if (among(kModemGroup, control)) return is_modem();
  if (among(kAutoGroup, control)) return !is_modem();
  if (among(kTransferGroup, control)) return kind() == kKindVolkaTransfer;
  if (among(kFixedNote, control)) return frame_format_fixed();
  if (control == kIdParityZero) return !is_modem();
  // Help is hidden for the fixed-frame tool even when the base would show it.
  if (control == kIdHelp) return ParamDialog::visible(control) && tool_kind(tool()) != kToolFixedFrame;
  return ParamDialog::visible(control);
}

bool SerialDialog::enabled(int control) const {
  // In the view-only trial run only Cancel can be used.
  if (view_only()) return control == kIdCancel;
  // The port list can be used only when it has more than one port.
  if (control == kIdPortList) return ports_.size() > 1;
  if (control == kIdDialCommand) return dial_mode_ == kDialOther;
  // The transfer button needs both the check and a route in the record.
  if (control == kIdTransferButton) return transfer_ && record().route_kind != plclink::kRouteNone;
  if (among(kFrameFormat, control)) return !frame_format_fixed();
  return ParamDialog::enabled(control);
}

std::vector<int> SerialDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdPortList, kIdBaudList, kIdDialCommand, kIdTimeoutList,
          kIdLineTimeoutList, kIdInitCommand};
}

void SerialDialog::press_ok() {
  plclink::OpenRecord copy = record();
  copy.line_word1 = static_cast<std::int16_t>(baud_);
  copy.port_number = static_cast<std::int16_t>(port_index_ + 1);
  const int timeout = entry_number(timeout_text_);
  // A time-out below 1, including unreadable text read as 0, shows the error and leaves the dialog
  // open.
  if (timeout < kTimeoutLow) {
    show_result(kErrInvalidTimeout);
    return;
  }
  copy.timeout = static_cast<std::uint32_t>(timeout);
  const int autoentry = (auto_baud_ ? kAutoBaud : 0) | (auto_parity_ ? kAutoParity : 0) |
                        (auto_data_ ? kAutoData : 0);
  // The fixed-frame tool on the transfer kind without transfer is forced to 8 data bits, 1 stop
  // bit, a serial port and no route.
  if (tool_kind(tool()) == kToolFixedFrame && kind() == kKindVolkaTransfer && !transfer_) {
    copy.line_word2 = 8;
    copy.line_word4 = 1;
    copy.line_word3 = static_cast<std::int16_t>(parity_);
    copy.port_kind = plclink::kPortSerial;
    copy.auto_entry = static_cast<std::uint16_t>(autoentry);
    copy.route_kind = plclink::kRouteNone;
  } else {
    copy.line_word2 = eight_data_ ? 8 : 7;
    copy.line_word3 = static_cast<std::int16_t>(parity_);
    copy.line_word4 = one_stop_ ? 1 : 2;
    if (is_modem()) {
      copy.port_kind = plclink::kPortModem;
      // A typed negative such as "-5" is stored as 0.
      copy.modem_timeout = static_cast<std::uint32_t>(std::max(0, entry_number(line_timeout_text_)));
      copy.dial_mode = static_cast<std::int16_t>(dial_mode_);
      set_field(copy.text1, init_command_);
      set_field(copy.dial_prefix, dial_command_);
    } else {
      copy.port_kind = plclink::kPortSerial;
      copy.auto_entry = static_cast<std::uint16_t>(autoentry);
      // With transfer off on the transfer kind, the route is cleared.
      if (kind() == kKindVolkaTransfer && !transfer_) copy.route_kind = plclink::kRouteNone;
    }
  }
  const plclink::OpenRecord& old = record();
  // Port kind and route fields are not compared here.
  bool differs = copy.port_number != old.port_number || copy.timeout != old.timeout ||
                 copy.line_word1 != old.line_word1 || copy.line_word2 != old.line_word2 ||
                 copy.line_word3 != old.line_word3 || copy.line_word4 != old.line_word4 ||
                 copy.auto_entry != old.auto_entry;
  // The modem fields are compared for a modem and for the transfer kind; the dial command is not
  // compared.
  if (is_modem() || kind() == kKindVolkaTransfer) {
    differs = differs || copy.modem_timeout != old.modem_timeout || copy.dial_mode != old.dial_mode ||
              field_text(copy.text1) != field_text(old.text1);
  }
  // No route_differs is passed, so a change here does not by itself reset the route.
  finish_ok(copy, differs);
}

}  // namespace commsetup
