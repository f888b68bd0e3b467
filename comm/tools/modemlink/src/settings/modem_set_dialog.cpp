/*
 * Models the modem settings dialog with no widgets: it lists network kinds, edits each COM port's
 * modem settings and chosen destination, and writes them back to the caller's open record. open()
 * must run first. It fills the network list and the port book, then copies the caller's port into
 * the destination fields through show_port. Those fields (title_, number_, baud_ and the three
 * radios) belong only to the current port. take_destination copies them back before a port switch,
 * OK or Connect. Each action first asks enabled(), and end() records the single end code the host
 * reads from end_code().
 */
#include "settings/modem_set_dialog.h"

#include <algorithm>
#include <array>

#include "book/book_file.h"
#include "book/properties_text.h"
#include "modemlink/modemlink.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "port/dial_text.h"
#include "texts/link_texts.h"

namespace modemlink {
namespace {

// The name of each network kind in the network-type list.
constexpr std::array<int, kModemEntryKinds> kKindNames = {
    kStrSerialLink,     kStrModem,         kStrBoardR,   kStrBoardV,     kStrEthernet,
    kStrNoConnection,   kStrRs232c,        kStrEthernetLocal, kStrEthernetRemote, kStrModem,
    kStrSerialLink,     kStrSerialLink,    kStrEthernet, kStrEthernetRemote, kStrEthernetLocal,
    kStrUsb,            kStrUsb};

// Lists the controls disabled whenever the dialog is opened in a mode other than
// kModemEntryNormal; Cancel and Help are absent, so they keep their normal rule.
bool locked_in_mode(int control) {
  switch (control) {
    case kNetworkType: case kPortList: case kDialPulseRadio: case kDialToneRadio:
    case kDialOtherRadio: case kPrefixEdit: case kInitialCommandEdit: case kDefaultCommandButton:
    case kPlcTimeoutList: case kLineTimeoutList: case kOkButton: case kInitialiseButton:
    case kConnectButton: case kBaudList: case kTitleEdit: case kNumberEdit: case kData7Radio:
    case kData8Radio: case kStop1Radio: case kStop2Radio: case kParityNoneRadio:
    case kParityOddRadio: case kParityEvenRadio: case kBookButton: case kAddToBookButton:
      return true;
    default:
      return false;
  }
}

}  // namespace

ModemSetDialog::ModemSetDialog(EntryArguments arguments, modem::Prompts& prompts,
                               modem::Timers& timers, LinkHost& host)
    : args_(std::move(arguments)), prompts_(prompts), timers_(timers), host_(host) {}

ModemSetDialog::~ModemSetDialog() = default;

void ModemSetDialog::open() {
  // While this dialog is open a modem manager started meanwhile comes up
  // read-only.
  if (auto mutex = platform::NamedMutex::open_or_create(kInstanceMutexName)) {
    // The mutex is kept only when this call created it, so only the first dialog to open holds it
    // for as long as it lives.
    if (mutex.value().created_new()) mutex_ = std::move(mutex.value());
  }
  caption_ = text(kStrTitle) + " - " + args_.caption;

  // Caps the caller's count at the size of kKindNames, so the name lookup below stays in range.
  const int kinds = std::clamp(args_.kind_count, 0, kModemEntryKinds);
  for (int kind = 0; kind < kinds && args_.kind_flags != nullptr; ++kind) {
    // Only kinds whose flag is exactly 1 are listed. Any other nonzero value hides the kind.
    if (args_.kind_flags[kind] != 1) continue;
    networks_.push_back({kind, text(kKindNames[static_cast<std::size_t>(kind)])});
    // kStrModem names two kinds, 1 and 9. If both are flagged, the later one becomes the modem
    // entry.
    if (kKindNames[static_cast<std::size_t>(kind)] == kStrModem) {
      modem_entry_ = static_cast<int>(networks_.size()) - 1;
    }
  }
  // With a modem entry, the chosen kind and help context come from it. Without one, the kind comes
  // from the caller's kind index, if given, and otherwise stays at the default of 1.
  if (modem_entry_ >= 0) {
    chosen_kind_ = networks_[static_cast<std::size_t>(modem_entry_)].kind;
    if (args_.help_contexts != nullptr) modem_help_context_ = args_.help_contexts[chosen_kind_];
  } else if (args_.kind_index != nullptr) {
    chosen_kind_ = *args_.kind_index;
  }

  ports_ = modem::read_port_settings(args_.program_key.c_str(), modem::PortForm::library);
  plclink::OpenRecord& caller = *args_.record;
  // A port number outside 1..kComPorts is replaced by the first usable port, or 1 when the survey
  // found none. The new number is written into the caller's record.
  if (caller.port_number < 1 || caller.port_number > modem::kComPorts) {
    caller.port_number = static_cast<std::int16_t>(
        ports_.usable_ports.empty() ? 1 : ports_.usable_ports.front());
  }
  ports_.current_port = caller.port_number;
  show_port(ports_.current_port);
}

void ModemSetDialog::show_port(int n) {
  const modem::ModemPortSettings& p = ports_.port(n);
  title_ = p.title;
  number_ = p.number;
  // The stored baud index is clamped into the list's range, so a bad value shows as the nearest
  // end of the list.
  baud_ = std::clamp<int>(p.baud_index, 0, modem::kBaudCount - 1);
  // Radio positions are offsets from the smallest value: 7 data bits gives 0 and 8 gives 1; 1 stop
  // bit gives 0 and 2 gives 1.
  data_radio_ = p.data_bits - 7;
  stop_radio_ = p.stop_bits - 1;
  parity_radio_ = p.parity;
}

void ModemSetDialog::take_destination(int n) {
  modem::ModemPortSettings& p = ports_.port(n);
  p.title = title_;
  p.number = number_;
  // Exact inverse of show_port, e.g. data radio 1 is written as 8 data bits.
  p.baud_index = static_cast<std::int16_t>(baud_);
  p.data_bits = static_cast<std::int16_t>(data_radio_ + 7);
  p.stop_bits = static_cast<std::int16_t>(stop_radio_ + 1);
  p.parity = static_cast<std::int16_t>(parity_radio_);
}

bool ModemSetDialog::enabled(int control) const {
  if (args_.mode != kModemEntryNormal) {
    if (locked_in_mode(control)) return false;
    // Outside normal mode, Disconnect is offered only in connected mode. In normal mode the next
    // line always disables it.
    if (control == kDisconnectButton) return args_.mode == kModemEntryConnectedMode;
  }
  if (control == kDisconnectButton) return false;
  // The port list is disabled only when exactly one port is usable; with none it stays enabled.
  if (control == kPortList) return ports_.usable_ports.size() != 1;
  // The prefix can be typed only for the "other" dial mode. Pulse and tone show fixed text, as in
  // prefix_text.
  if (control == kPrefixEdit) return port(current_port()).dial_mode == modem::kDialOther;
  if (control == kHelpButton) return help_shown();
  return true;
}

bool ModemSetDialog::help_shown() const {
  return !args_.help_file.empty() || args_.help_callback != nullptr;
}

// --- Network type and ports.

void ModemSetDialog::choose_network(int index) {
  if (!enabled(kNetworkType) || index < 0 || index >= static_cast<int>(networks_.size())) return;
  // Picking the modem entry itself changes nothing. Any other kind ends the dialog so the caller
  // can switch to that kind.
  if (index == modem_entry_) return;
  chosen_kind_ = networks_[static_cast<std::size_t>(index)].kind;
  end(kModemEntryOtherKind);
}

void ModemSetDialog::choose_port(int n) {
  if (!enabled(kPortList) || n < 1 || n > modem::kComPorts) return;
  const int previous = ports_.current_port;
  // The shown fields are saved into the old port and it is marked changed, even when the same port
  // is picked again. The fields are reloaded only when the port really differs.
  take_destination(previous);
  ports_.port(previous).changed = true;
  ports_.current_port = n;
  if (n != previous) show_port(n);
}

std::string ModemSetDialog::prefix_text() const {
  switch (port(current_port()).dial_mode) {
    case modem::kDialPulse: return text(kStrPulsePrefix);
    case modem::kDialTone: return text(kStrTonePrefix);
    default: return port(current_port()).dial_prefix;
  }
}

int ModemSetDialog::plc_timeout_position() const {
  return modem::timeout_position(modem::plc_timeout_values(), port(current_port()).plc_timeout);
}

int ModemSetDialog::line_timeout_position() const {
  return modem::timeout_position(modem::line_timeout_values(), port(current_port()).line_timeout);
}

void ModemSetDialog::mark_changed(bool differs) {
  // Only ever sets the flag; nothing here clears it except a successful Connect.
  if (differs) ports_.port(current_port()).changed = true;
}

void ModemSetDialog::choose_dial_mode(int mode) {
  // All three dial radios share the enabled rule of the pulse radio. Modes outside pulse..other
  // are ignored.
  if (!enabled(kDialPulseRadio) || mode < modem::kDialPulse || mode > modem::kDialOther) return;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.dial_mode != mode);
  p.dial_mode = static_cast<std::int16_t>(mode);
}

bool ModemSetDialog::leave_prefix(const std::string& text_typed) {
  // Returns true when disabled, so leaving the edit is never blocked. It returns false only for
  // text too long for the field, which leaves the stored prefix untouched.
  if (!enabled(kPrefixEdit)) return true;
  if (!modem::fits_field(text_typed, modem::kDialPrefixChars)) return false;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.dial_prefix != text_typed);
  p.dial_prefix = text_typed;
  return true;
}

bool ModemSetDialog::leave_initial_command(const std::string& text_typed) {
  if (!enabled(kInitialCommandEdit)) return true;
  if (!modem::fits_field(text_typed, modem::kInitialCommandChars)) return false;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.initial_command != text_typed);
  p.initial_command = text_typed;
  return true;
}

void ModemSetDialog::put_default_command() {
  // Goes through leave_initial_command, so the length check applies and the port is marked changed
  // only if the text differs.
  if (enabled(kDefaultCommandButton)) leave_initial_command(text(kStrDefaultInitialCommand));
}

void ModemSetDialog::choose_plc_timeout(int position) {
  const auto values = modem::plc_timeout_values();
  if (!enabled(kPlcTimeoutList) || position < 0 || position >= static_cast<int>(values.size())) return;
  modem::ModemPortSettings& p = ports_.port(current_port());
  // The position indexes the same value table that plc_timeout_position searches, so position and
  // value stay in step.
  const auto value = static_cast<std::int16_t>(values[static_cast<std::size_t>(position)]);
  mark_changed(p.plc_timeout != value);
  p.plc_timeout = value;
}

void ModemSetDialog::choose_line_timeout(int position) {
  const auto values = modem::line_timeout_values();
  if (!enabled(kLineTimeoutList) || position < 0 || position >= static_cast<int>(values.size())) return;
  modem::ModemPortSettings& p = ports_.port(current_port());
  const auto value = static_cast<std::int16_t>(values[static_cast<std::size_t>(position)]);
  mark_changed(p.line_timeout != value);
  p.line_timeout = value;
}

bool ModemSetDialog::type_title(const std::string& text_typed) {
  // Unlike the port fields, title, number and baud mark the port changed even when the value is
  // the same.
  if (!enabled(kTitleEdit) || !modem::fits_field(text_typed, modem::kTitleChars)) return false;
  title_ = text_typed;
  ports_.port(current_port()).changed = true;
  return true;
}

bool ModemSetDialog::type_number(const std::string& text_typed) {
  // The number must fit the field and also pass the dial-number check. Rejected text leaves
  // number_ as it was.
  if (!enabled(kNumberEdit) || !modem::fits_field(text_typed, modem::kNumberChars) ||
      !modem::is_dial_number(text_typed)) {
    return false;
  }
  number_ = text_typed;
  ports_.port(current_port()).changed = true;
  return true;
}

void ModemSetDialog::choose_baud(int position) {
  if (!enabled(kBaudList) || position < 0 || position >= modem::kBaudCount) return;
  baud_ = position;
  ports_.port(current_port()).changed = true;
}

// --- Buttons.

void ModemSetDialog::press(int control) {
  // After the dialog has ended, or for a disabled control, presses are ignored, so a second OK or
  // Connect cannot run again.
  if (end_ || !enabled(control)) return;
  switch (control) {
    case kOkButton: ok(); break;
    case kCancelButton: end(kModemEntryCancel); break;
    case kConnectButton: connect(); break;
    case kDisconnectButton:
      // Closes the caller's task before ending, so the caller gets the record back closed.
      QorClose(args_.record);
      end(kModemEntryDisconnected);
      break;
    case kInitialiseButton: initialise(); break;
    case kBookButton: choose_from_book(); break;
    case kAddToBookButton: add_to_book(); break;
    case kHelpButton: help(); break;
    case kDefaultCommandButton: put_default_command(); break;
    default: break;
  }
}

void ModemSetDialog::close_box() {
  if (!end_) end(kModemEntryCancel);
}

void ModemSetDialog::end(int code) {
  // The first code wins; later calls, including close_box after OK, cannot replace it.
  if (!end_) end_ = code;
}

void ModemSetDialog::stop_box(const std::string& message) {
  prompts_.show(message, text(kStrTitle), modem::Icon::stop);
}

bool ModemSetDialog::check_number() {
  // An empty number gets the core's own error text; a non-empty number that cannot be dialled gets
  // this library's text.
  if (number_.empty()) {
    stop_box(core_text(*args_.record, plclink::kErrNoPhoneNumber));
    return false;
  }
  if (!modem::is_dial_number(number_)) {
    stop_box(text(kStrNumberNotDialable));
    return false;
  }
  return true;
}

bool ModemSetDialog::write_ports() {
  std::vector<int> written = ports_.usable_ports;
  // The caller's port is stored even when the port survey did not find it.
  if (!ports_.usable(current_port())) written.push_back(current_port());
  for (int n : written) {
    const int result = modem::write_port(ports_, n, args_.program_key.c_str(), modem::PortForm::library);
    if (result != plclink::kOk) {
      stop_box(core_text(*args_.record, result));
      return false;
    }
  }
  return true;
}

void ModemSetDialog::set_caller_record(int n) {
  plclink::OpenRecord& caller = *args_.record;
  const modem::ModemPortSettings& p = ports_.port(n);
  // Besides filling the record, the port's title and number are stored under the dial keys for
  // port n.
  modem::put_port_into_record(p, n, caller, modem::PortForm::library);
  caller.port_kind = plclink::kPortModem;
  modem::write_dial_keys(n, p.title, p.number);
}

void ModemSetDialog::ok() {
  if (!check_number()) return;
  // The shown fields must go into the current port before write_ports; otherwise edits to title,
  // number or line settings made since the last port switch would not be stored.
  take_destination(current_port());
  if (!write_ports()) return;
  set_caller_record(current_port());
  end(kModemEntryOk);
}

void ModemSetDialog::connect() {
  if (!check_number()) return;
  take_destination(current_port());
  if (!write_ports()) return;
  plclink::OpenRecord& caller = *args_.record;
  // A task already open on the record is closed before the record is refilled and started again.
  if (caller.task_number > 0) QorClose(&caller);
  set_caller_record(current_port());
  // The port has just been written, so its change flag is cleared before starting.
  ports_.port(current_port()).changed = false;
  const int result = QorStart(args_.window, &caller);
  if (result != plclink::kOk) {
    stop_box(core_text(caller, result));
    // A failed start ends the dialog with the start's error code itself rather than a dialog code.
    end(result);
    return;
  }
  // After a successful start, the caption shows the destination title instead of the caller's
  // caption.
  caption_ = text(kStrTitle) + " " + title_;
  host_.set_caption(caption_);
  modem::ConnectConfirmDialog confirm(title_, number_, timers_);
  host_.run_confirm_dialog(confirm);
  end(kModemEntryConnected);
}

void ModemSetDialog::initialise() {
  // The question defaults to No. Any answer but Yes leaves the port as it was.
  const modem::Answer answer = prompts_.ask(
      modem::Prompt{text(kStrInitialiseQuestion), text(kStrTitle), modem::Icon::question,
                    modem::Buttons::yes_no, modem::Answer::no});
  if (answer != modem::Answer::yes) return;
  modem::ModemPortSettings& p = ports_.port(current_port());
  p.dial_mode = modem::kDialPulse;
  p.dial_prefix = text(kStrDefaultDialPrefix);
  p.initial_command = text(kStrDefaultInitialCommand);
  p.plc_timeout = modem::kDefaultPlcTimeout;
  p.line_timeout = modem::kDefaultLineTimeout;
  p.title.clear();
  p.number.clear();
  p.baud_index = modem::kDefaultBaudIndex;
  // Defaults match radio positions 1, 0 and 0 in show_port: 8 data bits, 1 stop bit and parity 0.
  p.data_bits = 8;
  p.stop_bits = 1;
  p.parity = 0;
  p.changed = true;
  show_port(current_port());
}

void ModemSetDialog::choose_from_book() {
  DestListDialog list(*args_.record, prompts_,
                      [this](modem::DestinationEntryDialog& d) { host_.run_entry_dialog(d); });
  if (!list.open()) return;
  host_.run_list_dialog(list);
  // Only a selection fills the port; cancelling the list leaves every field unchanged.
  if (list.end_code() != kListEndSelect) return;
  const modem::DestinationEntry& e = list.chosen();
  modem::ModemPortSettings& p = ports_.port(current_port());
  p.title = modem::field_text(e.title, sizeof e.title);
  p.number = modem::field_text(e.number, sizeof e.number);
  p.baud_index = e.baud_index;
  // The book stores a data-length code: code 0 gives 8 bits and code 1 gives 7.
  p.data_bits = static_cast<std::int16_t>(8 - e.data_length_code);
  p.stop_bits = static_cast<std::int16_t>(e.stop_bit_code + 1);
  p.parity = e.parity;
  p.changed = true;
  show_port(current_port());
}

modem::DestinationEntry ModemSetDialog::destination_from_controls() const {
  modem::DestinationEntry entry{};
  modem::store_field(entry.title, sizeof entry.title, title_);
  modem::store_field(entry.number, sizeof entry.number, number_);
  entry.baud_index = static_cast<std::int16_t>(baud_);
  // Inverse of the book mapping: radio 1 (8 bits) gives code 0, and radio 0 (7 bits) gives code 1,
  // which reads back as 8 - 1 = 7.
  entry.data_length_code = static_cast<std::int16_t>(1 - data_radio_);
  entry.stop_bit_code = static_cast<std::int16_t>(stop_radio_);
  entry.parity = static_cast<std::int16_t>(parity_radio_);
  return entry;
}

void ModemSetDialog::add_to_book() {
  // The entry is taken from the shown fields, not from the stored port, so unsaved edits are what
  // enter the book.
  const modem::DestinationEntry entry = destination_from_controls();
  if (!check_number()) return;
  const std::filesystem::path file = modem::book_path();
  modem::LoadedBook loaded = modem::load_book(file, modem::BookForm::library);
  if (loaded.status != modem::BookStatus::ok) {
    stop_box(text(book_message(loaded.status)));
    return;
  }
  // A header count out of range only shows a notice. The entries as loaded are still used and
  // saved.
  if (loaded.count_out_of_range) {
    show_count_notice(prompts_, *loaded.count_out_of_range, loaded.book.header.count);
  }
  // The check is made before the append, so the book can hold at most kMaxDestinations entries.
  if (static_cast<int>(loaded.book.entries.size()) >= modem::kMaxDestinations) {
    stop_box(text(kStrBookFull));
    return;
  }
  loaded.book.entries.push_back(entry);
  if (modem::save_book(file, loaded.book.header, loaded.book.entries) != modem::BookStatus::ok) {
    stop_box(text(kStrBookWriteFailed));
    return;
  }
  prompts_.show(core_text(*args_.record, kMsgDestinationAdded), text(kStrTitle), modem::Icon::none);
}

void ModemSetDialog::help() {
  // A caller's help callback takes precedence over the help file. With neither, nothing happens,
  // and the Help button is then disabled by help_shown.
  if (args_.help_callback != nullptr) {
    args_.help_callback(kHelpCallbackArgument);
  } else if (!args_.help_file.empty()) {
    host_.open_help(args_.help_file, modem_help_context_);
  }
}

}  // namespace modemlink
