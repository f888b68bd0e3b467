/*
 * Models three parameter dialogs without widgets: the fixed-frame serial dialog, the network board
 * dialog and the USB dialog. Each follows one path. on_open returns at once when settings_read()
 * is true; otherwise it fills the fields from the working record, or, when the kind changed, from
 * a fresh record that has its port kind set and read_port_settings applied. The choose and type
 * methods then edit the fields. press_ok writes the fields into a copy of the working record and
 * passes it to finish_ok, with a flag that is true when port fields differ. Stored values out of
 * range are replaced by defaults as they are read.
 */
#include "dialogs/small_dialogs.h"

#include <algorithm>

#include "dialogs/dialog_values.h"
#include "frame/texts.h"
#include "plclink/codes.h"

namespace commsetup {
namespace {

// Time-out limits in seconds, shared by all three dialogs: a stored value outside 1..60 is shown
// as 5.
constexpr int kTimeoutDefault = 5;
constexpr int kTimeoutLow = 1;
constexpr int kTimeoutHigh = 60;
// Code passed to show_result when a time-out is refused; finish_ok is then not called.
constexpr int kErrInvalidTimeout = -11020;
constexpr int kToolSettingsHelpHidden = 2;
constexpr int kBaud9600 = 3;
constexpr int kBaud19200 = 4;
constexpr int kOddParity = 1;
constexpr int kUsbManagerIndex = 84;
// Variant 1 erases kUsbLongLowest - 1 = 4 values from the front of the time-out list.
constexpr int kUsbLongLowest = 5;

bool in(int value, int low, int high) { return value >= low && value <= high; }
// Example: in_or(0, 1, 60, 5) gives 5, and in_or(30, 1, 60, 5) gives 30.
int in_or(int value, int low, int high, int otherwise) { return in(value, low, high) ? value : otherwise; }

// Both ends are included, so counting(0, 3) gives {0, 1, 2, 3}; the result is empty when first >
// last.
std::vector<int> counting(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// These seven fields are the only ones compared to decide whether the port settings changed.
bool same_port_fields(const plclink::OpenRecord& a, const plclink::OpenRecord& b) {
  return a.port_number == b.port_number && a.timeout == b.timeout &&
         a.line_word1 == b.line_word1 && a.line_word2 == b.line_word2 &&
         a.line_word3 == b.line_word3 && a.line_word4 == b.line_word4 &&
         a.auto_entry == b.auto_entry;
}

}  // namespace

// ---- Dialog 170 ----

FixedSerialDialog::FixedSerialDialog(RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogFixedSerial, kKindFixedSerial, run, help_context, flags) {}

int FixedSerialDialog::port_selection() const {
  // Index 0..4 stands for COM1..COM5; a record port of 6..15 leaves an index of 5..14, so -1 is
  // returned and no entry is selected.
  return in(port_index_, 0, kPortEntries - 1) ? port_index_ : -1;
}

void FixedSerialDialog::take_values(const plclink::OpenRecord& source) {
  // Only the 19200 code counts as fast; any other value, stored or invalid, shows 9600.
  fast_ = source.line_word1 == kBaud19200;
  const auto timeout = static_cast<int>(source.timeout);
  // Example: a stored time-out of 0 is shown as list_text_for gives it for 5.
  timeout_text_ = list_text_for(timeout_values(), in_or(timeout, kTimeoutLow, kTimeoutHigh, kTimeoutDefault));
}

void FixedSerialDialog::on_open() {
  if (settings_read()) return;
  // A port of 0 or 16 becomes 1, which gives port_index_ 0.
  const int port = in_or(record().port_number, 1, 15, 1);
  port_index_ = port - 1;
  if (kind_unchanged()) {
    take_values(record());
    return;
  }
  plclink::OpenRecord fresh = fresh_record();
  fresh.port_kind = plclink::kPortSerial;
  fresh.port_number = static_cast<std::int16_t>(port);
  read_port_settings(fresh);
  take_values(fresh);
}

void FixedSerialDialog::choose_port(int entry) {
  if (!in(entry, 0, kPortEntries - 1)) return;
  plclink::OpenRecord copy = record();
  // Zeroes every byte of the copy from kOpenDataOffset to the end, so read_port_settings starts
  // without the previous port's data.
  std::fill(reinterpret_cast<char*>(&copy) + plclink::kOpenDataOffset,
            reinterpret_cast<char*>(&copy) + plclink::kOpenRecordSize, '\0');
  copy.port_kind = plclink::kPortSerial;
  copy.port_number = static_cast<std::int16_t>(entry + 1);
  // On the same port with an unchanged kind, the working record's speed and time-out are kept and
  // not read again.
  if (kind_unchanged() && copy.port_number == record().port_number) {
    copy.line_word1 = record().line_word1;
    copy.timeout = record().timeout;
  } else {
    read_port_settings(copy);
  }
  // Set only after the entry passed the range check, so an invalid entry leaves the selection
  // alone.
  port_index_ = entry;
  take_values(copy);
}

void FixedSerialDialog::press_initialise() {
  port_index_ = 0;
  timeout_text_ = std::to_string(kTimeoutDefault);
  fast_ = true;
}

void FixedSerialDialog::press_ok() {
  // Any value under 1, such as "0", is refused before the record is touched.
  const int timeout = entry_number(timeout_text_);
  if (timeout < kTimeoutLow) {
    show_result(kErrInvalidTimeout);
    return;
  }
  plclink::OpenRecord copy = record();
  copy.port_kind = plclink::kPortSerial;
  copy.port_number = static_cast<std::int16_t>(port_index_ + 1);
  copy.line_word1 = fast_ ? kBaud19200 : kBaud9600;
  copy.timeout = static_cast<std::uint32_t>(timeout);
  // The frame format is written every time: 8 data bits, 1 stop bit, odd parity, and auto_entry
  // cleared.
  copy.line_word2 = 8;
  copy.line_word4 = 1;
  copy.line_word3 = kOddParity;
  copy.auto_entry = 0;
  finish_ok(copy, !same_port_fields(copy, record()));
}

bool FixedSerialDialog::enabled(int control) const {
  // In view-only mode, Cancel is the only control left enabled.
  if (view_only()) return control == kIdCancel;
  return ParamDialog::enabled(control);
}

std::vector<int> FixedSerialDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdFixedPortList, kIdFixedTimeoutList};
}

// ---- Dialog 152 ----

BoardDialog::BoardDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogBoard, kind, run, help_context, flags) {}

std::vector<int> BoardDialog::board_values() { return counting(0, 3); }
std::vector<int> BoardDialog::segment_values() { return counting(0, 42); }
std::vector<int> BoardDialog::interrupt_values() { return counting(0, 15); }

void BoardDialog::on_open() {
  // Computed before the settings_read return, so visibility is right on every path.
  board_group_shown_ = kind() != kKindNoConnection;
  if (settings_read()) return;
  plclink::OpenRecord source = record();
  if (!kind_unchanged()) {
    // For no connection, the fields keep their member defaults.
    if (kind() == kKindNoConnection) return;
    source = fresh_record();
    source.port_kind = static_cast<std::int16_t>(kind() == kKindBoardH ? plclink::kPortBoardH
                                                                        : plclink::kPortBoardP);
    read_port_settings(source);
  }
  if (kind() == kKindNoConnection) return;
  const bool h_board = kind() == kKindBoardH;
  // Each board kind has its own defaults: an H board gets segment 8 and interrupt 10, a P board 0
  // and 0; for example, line_word1 50 on an H board gives segment 8.
  segment_ = in_or(source.line_word1, 0, 42, h_board ? 8 : 0);
  board_ = in_or(source.port_number, 0, 3, 0);
  interrupt_ = in_or(source.line_word3, 0, 15, h_board ? 10 : 0);
  timeout_ = in_or(static_cast<int>(source.timeout), kTimeoutLow, kTimeoutHigh, kTimeoutDefault);
  // A value that no entry shows is shown, and taken, as the first entry.
  if (std::find(timeout_values().begin(), timeout_values().end(), timeout_) == timeout_values().end()) {
    timeout_ = timeout_values().front();
  }
}

// For no connection, segment and interrupt are left as they are.
void BoardDialog::press_initialise() {
  if (kind() == kKindBoardH) {
    segment_ = 8;
    interrupt_ = 10;
  } else if (kind() == kKindBoardP) {
    segment_ = 0;
    interrupt_ = 0;
  }
  board_ = 0;
  timeout_ = kTimeoutDefault;
}

void BoardDialog::press_ok() {
  plclink::OpenRecord copy = record();
  // Only board kinds check and write the time-out; no connection writes just kPortNone.
  if (kind() == kKindBoardH || kind() == kKindBoardP) {
    copy.port_kind = static_cast<std::int16_t>(kind() == kKindBoardH ? plclink::kPortBoardH
                                                                      : plclink::kPortBoardP);
    copy.port_number = static_cast<std::int16_t>(board_);
    copy.line_word1 = static_cast<std::int16_t>(segment_);
    copy.line_word3 = static_cast<std::int16_t>(interrupt_);
    if (!in(timeout_, kTimeoutLow, kTimeoutHigh)) {
      show_result(kErrInvalidTimeout);
      return;
    }
    copy.timeout = static_cast<std::uint32_t>(timeout_);
  } else {
    copy.port_kind = plclink::kPortNone;
  }
  const plclink::OpenRecord& old = record();
  // Only four fields are compared; a change of port_kind alone does not set the flag.
  const bool differs = copy.port_number != old.port_number || copy.timeout != old.timeout ||
                       copy.line_word1 != old.line_word1 || copy.line_word3 != old.line_word3;
  finish_ok(copy, differs);
}

bool BoardDialog::visible(int control) const {
  switch (control) {
    case kIdBoardLabel:
    case kIdSegmentLabel:
    case kIdInterruptLabel:
    case kIdBoardTimeoutLabel:
    case kIdBoardList:
    case kIdSegmentList:
    case kIdInterruptList:
    case kIdBoardTimeoutList:
    case kIdBoardInitialise:
      return board_group_shown_;
    case kIdHelp:
      // Help also needs a tool kind other than 2 and the base class's consent.
      return board_group_shown_ && tool_kind(tool()) != kToolSettingsHelpHidden &&
             ParamDialog::visible(control);
    default:
      return ParamDialog::visible(control);
  }
}

bool BoardDialog::enabled(int control) const {
  // View-only mode turns off OK, Initialise and the editing lists, and enables everything else
  // without asking the base class.
  if (view_only()) {
    switch (control) {
      case kIdOk:
      case kIdBoardInitialise:
      case kIdNetworkType:
      case kIdBoardList:
      case kIdSegmentList:
      case kIdInterruptList:
      case kIdBoardTimeoutList:
        return false;
      default:
        return true;
    }
  }
  return ParamDialog::enabled(control);
}

std::vector<int> BoardDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdBoardList, kIdSegmentList, kIdInterruptList, kIdBoardTimeoutList};
}

// ---- Dialog 185 ----

UsbDialog::UsbDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogUsb, kind, run, help_context, flags) {}

std::vector<int> UsbDialog::timeout_entries() const {
  std::vector<int> values(timeout_values().begin(), timeout_values().end());
  // Example: when the time-out list begins 1, 2, 3, 4, 5, variant 1 begins at 5.
  if (long_variant()) values.erase(values.begin(), values.begin() + (kUsbLongLowest - 1));
  return values;
}

void UsbDialog::on_open() {
  // The snapshot is taken before the settings_read return, so press_cancel can always restore it.
  shown_ = record();
  if (settings_read()) return;
  plclink::OpenRecord source = record();
  if (!kind_unchanged()) {
    source = fresh_record();
    source.port_kind = plclink::kPortUsb;
    read_port_settings(source);
  }
  int timeout = static_cast<int>(source.timeout);
  // Variant 1 raises a time-out under 5 to 5 before the range check; for example, 0 gives 5.
  if (long_variant() && timeout < kUsbLongLowest) timeout = kUsbLongLowest;
  timeout = in_or(timeout, kTimeoutLow, kTimeoutHigh, kTimeoutDefault);
  const std::vector<int> entries = timeout_entries();
  timeout_text_ = list_text_for(entries, timeout);
}

void UsbDialog::choose_timeout(int entry) {
  // entry indexes the filtered list, so for variant 1 entry 0 is the base list's fifth value.
  const std::vector<int> entries = timeout_entries();
  if (entry >= 0 && entry < static_cast<int>(entries.size())) {
    timeout_text_ = std::to_string(entries[static_cast<std::size_t>(entry)]);
  }
}

void UsbDialog::press_ok() {
  // A time-out that is no number would be stored as 0, which no line can
  // wait: refused as the other dialogs refuse it.
  const int timeout = entry_number(timeout_text_);
  if (timeout < kTimeoutLow) {
    show_result(kErrInvalidTimeout);
    return;
  }
  plclink::OpenRecord copy = record();
  copy.port_kind = plclink::kPortUsb;
  copy.port_number = kUsbManagerIndex;
  copy.timeout = static_cast<std::uint32_t>(timeout);
  finish_ok(copy, false);
}

void UsbDialog::press_cancel() {
  // Puts back the working record as it was when the dialog opened, before the base class handles
  // Cancel.
  record() = shown_;
  ParamDialog::press_cancel();
}

bool UsbDialog::enabled(int control) const {
  // The model box only shows a value and is never editable.
  if (control == kIdUsbModel) return false;
  return ParamDialog::enabled(control);
}

std::vector<int> UsbDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdUsbModel, kIdTimeoutList};
}

}  // namespace commsetup
