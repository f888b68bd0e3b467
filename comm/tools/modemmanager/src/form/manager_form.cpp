/*
 * Drives form 101 without any widget. open loads the destination book into list_ and the port
 * settings into ports_, then starts a one-second line monitor timer that end stops. Edits pass
 * through control_enabled; mark_changed flags a port only when a value really differs, and
 * book_changed_ covers the list. save, initialise and query_close write the flagged ports and the
 * book back. dial_row checks a row's number and connect opens the task and dials on the current
 * port; the monitor timer, disconnect and query_close all end a call through hang_up, with the
 * monitor timer stopped meanwhile.
 */
#include "form/manager_form.h"

#include <cstring>

#include "book/properties_text.h"
#include "platform/endpoint.h"
#include "plclink/codes.h"
#include "plclink/modem.h"
#include "plclink/record_fields.h"
#include "plclink/result_texts.h"
#include "plclink/blocks_api.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "port/dial_text.h"
#include "texts/manager_texts.h"

namespace modemmanager {
namespace {

// dial_row checks and shows only this many leading characters of a row's number, while connect
// dials from the entry's own number field.
constexpr std::size_t kDialNumberRead = 31;
// Holds the modem's reply in line_lost; QorTelAlarm is given one byte less, so the zero-filled
// array keeps a terminating zero.
constexpr std::size_t kStatusTextSize = 81;
// The buffer that QorNewGetErrMsg fills in show_error.
constexpr std::size_t kMessageSize = 512;

// The controls that edit a port's stored settings; control_enabled locks all of them in a copy
// that does not hold MODEMMANAGER.
bool is_port_control(int control) {
  switch (control) {
    case kDialPulseRadio:
    case kDialToneRadio:
    case kDialOtherRadio:
    case kPrefixEdit:
    case kInitialCommandEdit:
    case kDefaultCommandButton:
    case kPlcTimeoutList:
    case kLineTimeoutList:
    case kAddButton:
    case kDeleteButton:
      return true;
    default:
      return false;
  }
}

}  // namespace

// prompts, timers and host are kept as references and must outlive the form; app is copied into
// app_.
ManagerForm::ManagerForm(const AppState& app, modem::Prompts& prompts, modem::Timers& timers,
                         FormHost& host)
    : app_(app), prompts_(prompts), timers_(timers), host_(host) {}

// Stops the line monitor through end, so timers_ is not left with a running timer for this form.
ManagerForm::~ManagerForm() { end(); }

// The timer is stopped only when open started it, so a second call, or a call after a failed open,
// does nothing.
void ManagerForm::end() {
  if (opened_) timers_.stop(*this, kLineMonitorTimer);
  opened_ = false;
}

// The order is: load the book (a bad status shows its message and ends the program), warn about an
// out-of-range count but go on, read the ports, fill the list, and only then start the monitor and
// mark the form opened.
bool ManagerForm::open() {
  const modem::LoadedBook loaded = modem::load_book(modem::book_path(), modem::BookForm::manager);
  if (loaded.status != modem::BookStatus::ok) {
    show_book_message(loaded.status);
    return false;
  }
  // The warning shows the out-of-range count next to the header's count; the loaded entries are
  // still used.
  if (loaded.count_out_of_range) {
    prompts_.show(modem::format_text(text(kStrBookCountOutOfRange), *loaded.count_out_of_range,
                                     loaded.book.header.count),
                  text(kStrProgramTitle), modem::Icon::exclamation);
  }
  ports_ = modem::read_port_settings(modem::kManagerProgramKey, modem::PortForm::manager);
  // Remembers the port as read, before the single-port override below, so that save and
  // query_close can tell that the current port moved and mark it changed.
  stored_port_ = ports_.current_port;
  // With exactly one usable port, that port becomes current; control_enabled then locks the port
  // list.
  if (ports_.usable_ports.size() == 1) ports_.current_port = ports_.usable_ports.front();
  if (!fill_list(loaded.book.entries)) return false;
  title_ = text(kStrProgramTitle);
  timers_.start(*this, kLineMonitorTimer, kLineMonitorMs);
  opened_ = true;
  return true;
}

// The list takes at most kMaxDestinations rows, so a fill is good when it holds min(entries,
// maximum) rows; with five entries more than the maximum, the maximum is expected. Any shortfall
// clears the list and ends the program.
bool ManagerForm::fill_list(const std::vector<modem::DestinationEntry>& entries) {
  list_.fill(entries);
  if (list_.count() != static_cast<int>(std::min<std::size_t>(entries.size(), modem::kMaxDestinations))) {
    prompts_.show(text(kStrListFailed), text(kStrProgramTitle), modem::Icon::stop);
    list_.clear();
    return false;
  }
  list_.select(0);
  return true;
}

// A read failure is the default message; write and create failures pick their own texts.
void ManagerForm::show_book_message(modem::BookStatus status) {
  int id = kStrBookReadFailed;
  if (status == modem::BookStatus::write_failed) id = kStrBookWriteFailed;
  if (status == modem::BookStatus::create_failed) id = kStrBookCreateFailed;
  prompts_.show(text(id), text(kStrProgramTitle), modem::Icon::stop);
}

// --- Port settings.

std::string ManagerForm::prefix_text() const {
  // Pulse and tone show fixed texts instead of the stored prefix; only the other mode shows the
  // port's own prefix, and only in that mode is the prefix edit enabled.
  switch (dial_mode()) {
    case modem::kDialPulse: return text(kStrPulsePrefix);
    case modem::kDialTone: return text(kStrTonePrefix);
    default: return port(current_port()).dial_prefix;
  }
}

// Maps the port's stored timeout to its position in the fixed list of choices; choose_plc_timeout
// maps a position back to a value.
int ManagerForm::plc_timeout_position() const {
  return modem::timeout_position(modem::plc_timeout_values(), port(current_port()).plc_timeout);
}

int ManagerForm::line_timeout_position() const {
  return modem::timeout_position(modem::line_timeout_values(), port(current_port()).line_timeout);
}

// Only sets the flag and never clears it; only a successful write of the port clears it.
void ManagerForm::mark_changed(bool differs) {
  if (differs) ports_.port(current_port()).changed = true;
}

// Ignored while the port list is locked (connected, or exactly one usable port) and for a port
// outside the usable set.
void ManagerForm::choose_port(int n) {
  if (!control_enabled(kPortList) || !ports_.usable(n)) return;
  ports_.current_port = n;
}

void ManagerForm::choose_dial_mode(int mode) {
  // The check on the pulse radio stands for all three radios, which control_enabled treats alike;
  // a mode outside pulse to other is ignored.
  if (!control_enabled(kDialPulseRadio) || mode < modem::kDialPulse || mode > modem::kDialOther) return;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.dial_mode != mode);
  p.dial_mode = static_cast<std::int16_t>(mode);
}

// A locked edit returns true without storing anything; a text too long for the field returns false
// and also stores nothing.
bool ManagerForm::leave_prefix(const std::string& text_typed) {
  if (!control_enabled(kPrefixEdit)) return true;
  if (!modem::fits_field(text_typed, modem::kDialPrefixChars)) return false;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.dial_prefix != text_typed);
  p.dial_prefix = text_typed;
  return true;
}

bool ManagerForm::leave_initial_command(const std::string& text_typed) {
  if (!control_enabled(kInitialCommandEdit)) return true;
  if (!modem::fits_field(text_typed, modem::kInitialCommandChars)) return false;
  modem::ModemPortSettings& p = ports_.port(current_port());
  mark_changed(p.initial_command != text_typed);
  p.initial_command = text_typed;
  return true;
}

// Goes through leave_initial_command, so the default text gets the same size check and change
// marking as a typed one.
void ManagerForm::put_default_command() {
  if (!control_enabled(kDefaultCommandButton)) return;
  leave_initial_command(text(kStrDefaultInitialCommand));
}

// position indexes plc_timeout_values(), so position 0 stores the first value; a locked list or an
// out-of-range position changes nothing.
void ManagerForm::choose_plc_timeout(int position) {
  const auto values = modem::plc_timeout_values();
  if (!control_enabled(kPlcTimeoutList) || position < 0 ||
      position >= static_cast<int>(values.size())) {
    return;
  }
  modem::ModemPortSettings& p = ports_.port(current_port());
  const auto value = static_cast<std::int16_t>(values[static_cast<std::size_t>(position)]);
  mark_changed(p.plc_timeout != value);
  p.plc_timeout = value;
}

// Works like choose_plc_timeout, with the line timeout values.
void ManagerForm::choose_line_timeout(int position) {
  const auto values = modem::line_timeout_values();
  if (!control_enabled(kLineTimeoutList) || position < 0 ||
      position >= static_cast<int>(values.size())) {
    return;
  }
  modem::ModemPortSettings& p = ports_.port(current_port());
  const auto value = static_cast<std::int16_t>(values[static_cast<std::size_t>(position)]);
  mark_changed(p.line_timeout != value);
  p.line_timeout = value;
}

// --- The destination list.

void ManagerForm::sort_by(modem::ListColumn column) {
  if (!control_enabled(kDestinationList)) return;
  list_.sort_by(column);
}

// Only records the row to scroll to; the view picks it up once through take_scroll_top.
void ManagerForm::bring_into_view(int i) { scroll_top_ = list_.top_row_for(i); }

// Hands out the pending row and clears it, so each bring_into_view scrolls only once.
std::optional<int> ManagerForm::take_scroll_top() {
  std::optional<int> top = scroll_top_;
  scroll_top_.reset();
  return top;
}

// The dialog's title is the program title, two spaces and the details text.
modem::EntryTexts ManagerForm::entry_texts() const {
  return {text(kStrProgramTitle) + "  " + text(kStrDetails), text(kStrProgramTitle),
          text(kStrNoNumber), text(kStrEntryInitialiseQuestion)};
}

// The dialog is read-only in a copy that does not hold MODEMMANAGER; a dialog that ends without an
// end code counts as closed.
void ManagerForm::run_entry_dialog(modem::DestinationEntry& entry, int& end_code) {
  modem::DestinationEntryDialog dialog(modem::EntryVariant::manager, entry, read_only(), prompts_,
                                       entry_texts());
  dialog.set_help_handler([this] { host_.open_help(app_.help_file, kHelpContextEntry); });
  host_.run_entry_dialog(dialog);
  end_code = dialog.end_code().value_or(modem::kEntryEndClose);
}

// The book is full once the list has kMaxDestinations rows. Only the Register and Connect endings
// keep the new entry, and Connect then dials the new last row at once.
void ManagerForm::add() {
  if (!control_enabled(kAddButton)) return;
  if (list_.count() > modem::kMaxDestinations - 1) {
    prompts_.show(text(kStrBookFull), text(kStrProgramTitle), modem::Icon::stop);
    return;
  }
  modem::DestinationEntry entry = modem::new_destination();
  int end_code = modem::kEntryEndClose;
  run_entry_dialog(entry, end_code);
  if (end_code != modem::kEntryEndRegister && end_code != modem::kEntryEndConnect) return;
  if (!list_.append(modem::row_of(entry))) {
    prompts_.show(text(kStrListFailed), text(kStrProgramTitle), modem::Icon::stop);
    return;
  }
  const int row = list_.count() - 1;
  list_.select(row);
  bring_into_view(row);
  book_changed_ = true;
  if (end_code == modem::kEntryEndConnect) dial_row(row);
}

// Edits a copy of the selected row. The row is replaced and the book marked changed only when the
// entry's bytes differ from the copy taken before; Connect dials even when nothing changed.
void ManagerForm::edit_selected() {
  if (!control_enabled(kDestinationList)) return;
  const std::optional<int> selected = list_.selected();
  if (!selected) return;
  const int row = *selected;
  modem::DestinationEntry entry = modem::entry_of(list_.row(row));
  const modem::DestinationEntry before = entry;
  int end_code = modem::kEntryEndClose;
  run_entry_dialog(entry, end_code);
  if (end_code != modem::kEntryEndRegister && end_code != modem::kEntryEndConnect) return;
  if (std::memcmp(&entry, &before, sizeof entry) != 0) {
    list_.replace(row, modem::row_of(entry));
    list_.select(row);
    bring_into_view(row);
    book_changed_ = true;
  }
  if (end_code == modem::kEntryEndConnect) dial_row(row);
}

// Deleting row k selects row k-1, or row 0 when k was 0; deleting row 3, for example, selects row
// 2.
void ManagerForm::delete_selected() {
  if (!control_enabled(kDeleteButton)) return;
  if (list_.empty()) {
    prompts_.show(text(kStrNothingToDelete), text(kStrProgramTitle), modem::Icon::stop);
    return;
  }
  const std::optional<int> selected = list_.selected();
  if (!selected) return;
  list_.remove(*selected);
  const int next = *selected > 0 ? *selected - 1 : 0;
  list_.select(next);
  bring_into_view(next);
  book_changed_ = true;
}

// --- Commands.

bool ManagerForm::command_enabled(int id) const {
  // Save and Initialise are only for the copy that holds MODEMMANAGER; Initialise, Connect and
  // Disconnect also follow the line state.
  switch (id) {
    case kCmdSave: return app_.owner;
    case kCmdInitialise: return app_.owner && !connected_;
    case kCmdConnect: return !connected_;
    case kCmdDisconnect: return connected_;
    default: return true;
  }
}

// The checks run in order: the status list is always enabled and every other control is locked
// while connected. After that the port list is locked only when exactly one port is usable, port
// controls need ownership, and the prefix edit also needs the other dial mode.
bool ManagerForm::control_enabled(int control) const {
  if (control == kStatusList) return true;
  if (connected_) return false;
  if (control == kPortList) return ports_.usable_ports.size() != 1;
  if (control == kDestinationList) return true;
  if (is_port_control(control)) {
    if (!app_.owner) return false;
    if (control == kPrefixEdit) return dial_mode() == modem::kDialOther;
    return true;
  }
  return true;
}

// Connect opens the add dialog when the list is empty and otherwise edits the selected row; the
// dialling comes from the dialog's Connect ending, and with no row selected nothing happens.
void ManagerForm::command(int id) {
  if (!command_enabled(id)) return;
  switch (id) {
    case kCmdSave: save(); break;
    case kCmdInitialise: initialise(); break;
    case kCmdConnect:
      if (list_.empty()) add();
      else if (list_.selected()) edit_selected();
      break;
    case kCmdDisconnect: disconnect(); break;
    case kCmdHelp: host_.open_help(app_.help_file, kHelpContextForm); break;
    default: break;
  }
}

// Writes each changed port from 1 to kComPorts and goes on after a failure, so one bad port does
// not hold back the others; only the last failure's code is shown, once.
bool ManagerForm::write_changed_ports() {
  bool written = true;
  int failure = plclink::kOk;
  for (int n = 1; n <= modem::kComPorts; ++n) {
    modem::ModemPortSettings& p = ports_.port(n);
    if (!p.changed) continue;
    const int result =
        modem::write_port(ports_, n, modem::kManagerProgramKey, modem::PortForm::manager);
    if (result != plclink::kOk) {
      // The port stays marked changed, so that it is written again.
      written = false;
      failure = result;
      continue;
    }
    p.changed = false;
    // Once the current port is written it becomes the stored port, so query_close no longer sees
    // it as moved.
    if (n == current_port()) stored_port_ = n;
  }
  if (!written) show_error(failure);
  return written;
}

// An unchanged book is not written. Success clears the flag; on failure the flag stays set, so a
// later save or close tries again.
bool ManagerForm::save_book() {
  if (!book_changed_) return true;
  const std::vector<modem::DestinationEntry> entries = list_.entries();
  const modem::BookStatus status =
      modem::save_book(modem::book_path(), modem::manager_header(0), entries);
  if (status != modem::BookStatus::ok) {
    show_book_message(status);
    return false;
  }
  book_changed_ = false;
  return true;
}

bool ManagerForm::save_ports_and_book() {
  // A current port that differs from the stored one is marked changed so that the choice gets
  // written. Both saves run even when the first fails, and the result is true only if both
  // succeed.
  if (current_port() != stored_port_) ports_.port(current_port()).changed = true;
  const bool ports = write_changed_ports();
  const bool book = save_book();
  return ports && book;
}

void ManagerForm::save() {
  // Does nothing in a read-only copy, even when called directly.
  if (!app_.owner) return;
  host_.focus_port_list();
  save_ports_and_book();
}

// No is the default answer. Yes resets every port to pulse dialling with the default texts and
// timeouts, marks each port changed, makes port 1 current and empties the book in memory; nothing
// is written until a save.
void ManagerForm::initialise() {
  if (!command_enabled(kCmdInitialise)) return;
  const modem::Answer answer = prompts_.ask(
      modem::Prompt{text(kStrInitialiseQuestion), text(kStrProgramTitle), modem::Icon::question,
                    modem::Buttons::yes_no, modem::Answer::no});
  if (answer != modem::Answer::yes) return;
  for (int n = 1; n <= modem::kComPorts; ++n) {
    modem::ModemPortSettings& p = ports_.port(n);
    p.dial_mode = modem::kDialPulse;
    p.dial_prefix = text(kStrDefaultDialPrefix);
    p.initial_command = text(kStrDefaultInitialCommand);
    p.hang_up_command.clear();
    p.plc_timeout = modem::kDefaultPlcTimeout;
    p.line_timeout = modem::kDefaultLineTimeout;
    p.changed = true;
  }
  ports_.current_port = 1;
  list_.clear();
  book_changed_ = true;
}

// During printing the frame may always close. With the line up, the user must agree to hang up,
// and a failed hang-up keeps the program open. Unsaved ports or book (counted only in the owning
// copy) then bring a Yes/No/Cancel question with Yes as default: No closes without saving, Cancel
// stays, and Yes closes only when everything was written.
bool ManagerForm::query_close(bool printing) {
  if (printing) return true;
  if (connected_) {
    const modem::Answer answer = prompts_.ask(
        modem::Prompt{text(kStrLineUpQuestion), text(kStrProgramTitle), modem::Icon::question,
                      modem::Buttons::yes_no, modem::Answer::no});
    if (answer != modem::Answer::yes) return false;
    // With the monitor stopped, its tick cannot start another hang-up while this one runs.
    timers_.stop(*this, kLineMonitorTimer);
    const bool down = hang_up();
    timers_.start(*this, kLineMonitorTimer, kLineMonitorMs);
    if (!down) return false;
    connected_ = false;
  }
  if (current_port() != stored_port_) ports_.port(current_port()).changed = true;
  bool unsaved = book_changed_;
  for (const modem::ModemPortSettings& p : ports_.ports) unsaved = unsaved || p.changed;
  if (!app_.owner || !unsaved) return true;
  const modem::Answer answer = prompts_.ask(
      modem::Prompt{text(kStrSaveQuestion), text(kStrProgramTitle), modem::Icon::question,
                    modem::Buttons::yes_no_cancel, modem::Answer::yes});
  if (answer == modem::Answer::no) return true;
  if (answer != modem::Answer::yes) return false;
  // What could not be written stays open for another try.
  return save_ports_and_book();
}

// --- The line.

const plclink::OpenRecord& ManagerForm::line_record() const {
  // Uses the call's port while line_port_ is set and otherwise the current port; ports count from
  // 1 and records from 0, so port 3 is records[2].
  return ports_.records.at(static_cast<std::size_t>((line_port_ > 0 ? line_port_ : current_port()) - 1));
}

// Keeps the newest kMaxStatusLines lines and drops the oldest first.
void ManagerForm::add_status(const std::string& line) {
  status_.push_back(line);
  while (status_.size() > kMaxStatusLines) status_.pop_front();
}

// A zeroed record carrying the app's language and tool code is what the error text is asked for
// with.
void ManagerForm::show_error(int code) {
  plclink::OpenRecord work{};
  work.language = static_cast<std::int16_t>(app_.language);
  work.tool_code = app_.tool_code;
  char message[kMessageSize] = {};
  QorNewGetErrMsg(&work, code, message);
  prompts_.show(message, text(kStrProgramTitle), modem::Icon::stop);
}

void ManagerForm::set_title(const std::string& title) {
  title_ = title;
  host_.set_title(title);
}

// connected_ is cleared first and set again only after the call is up and the confirm dialog has
// run. A failed connect has already shown its error; the focus then goes to the port list.
void ManagerForm::dial_row(int i) {
  connected_ = false;
  bring_into_view(i);
  const modem::DestinationRow& row = list_.row(i);
  const std::string number = row.number.substr(0, kDialNumberRead);
  if (number.empty()) {
    prompts_.show(text(kStrNoNumber), text(kStrProgramTitle), modem::Icon::exclamation);
    return;
  }
  // A number from a book that another program wrote is dialled only when
  // it is a number: "ATDT" followed by anything else would be a command.
  if (!modem::is_dial_number(number)) {
    prompts_.show(text(kStrNumberNotDialable), text(kStrProgramTitle), modem::Icon::stop);
    return;
  }
  // The call always goes out on the current port, which becomes line_port_ for the monitor and the
  // hang-up.
  const int n = current_port();
  if (!connect(n, modem::entry_of(row))) {
    host_.focus_port_list();
    return;
  }
  line_port_ = n;
  set_title(text(kStrProgramTitle) + " " + row.title);
  modem::ConnectConfirmDialog confirm(row.title, number, timers_);
  host_.run_confirm_dialog(confirm);
  host_.minimise();
  connected_ = true;
  // The window given with -h is told only while it is still alive.
  if (app_.caller_window != 0 && platform::endpoint_alive(app_.caller_window)) {
    // A caller that serves its window raises itself on it; a caller
    // without one is left alone.
    (void)platform::post_message(app_.caller_window, kMsgActivate, kActivateActive, 0);
  }
}

// Reads the port's stored record, then sets the task name (the task text plus " 3" for port 3),
// the modem port, the language, the tool code and the entry's line settings.
bool ManagerForm::connect(int n, const modem::DestinationEntry& entry) {
  plclink::OpenRecord& record = ports_.record(n);
  QorFileDirectRead(&record, modem::kModemPortCodeBase + n);
  const std::string task_name = text(kStrTaskName) + " " + std::to_string(n);
  modem::store_field(record.task_name, sizeof record.task_name, task_name);
  record.port_kind = plclink::kPortModem;
  record.port_number = static_cast<std::int16_t>(n);
  QorSetLanguage(&record, app_.language);
  record.tool_code = app_.tool_code;
  record.line_word1 = entry.baud_index;
  // Stores 8 minus the entry's data length code, so code 0 gives 8 and code 1 gives 7.
  record.line_word2 = static_cast<std::uint16_t>(8 - entry.data_length_code);
  record.line_word3 = entry.parity;
  // Stores the stop bit code plus one, so code 0 gives 1.
  record.line_word4 = static_cast<std::int16_t>(entry.stop_bit_code + 1);
  const modem::ModemPortSettings& p = ports_.port(n);

  // The status list is emptied and shown before the calls that take seconds.
  status_.clear();
  host_.refresh();
  // The call writes the port with the destination's line settings.
  if (modem::write_port(ports_, n, modem::kManagerProgramKey, modem::PortForm::manager) ==
      plclink::kOk) {
    // A good write clears the port's changed flag and makes it the stored port, so closing does
    // not ask to save it again.
    ports_.port(n).changed = false;
    stored_port_ = n;
  }
  add_status(text(kStrInitialiseModem));
  add_status(p.initial_command);

  QorSetToolNumber(&record, app_.tool_code);
  host_.refresh();
  // The start and the dial both run through while_painting, so the window keeps painting during
  // the waits; only a failed dial is followed by QorClose.
  int result = host_.while_painting([&] { return QorStart(app_.window, &record); });
  if (result == plclink::kOk) {
    add_status(text(kStrRingUp));
    const std::string dial = modem::dial_text(p.dial_mode, p.dial_prefix,
                                              modem::field_text(entry.number, sizeof entry.number));
    add_status(dial);
    host_.refresh();
    result = host_.while_painting([&] {
      const int dialled = QorTelOpen(&record, dial.c_str());
      if (dialled != plclink::kOk) QorClose(&record);
      return dialled;
    });
    host_.refresh();
  }
  // A cancel adds the cancel line and any other failure the error line; both then show the error
  // message and return false.
  if (result != plclink::kOk) {
    add_status(text(result == plclink::kErrCancelled ? kStrCancel : kStrError));
    show_error(result);
    return false;
  }
  return true;
}

// The reply text goes unused; the answer rests on QorAppSetModemflg returning 0 once the modem has
// been asked.
bool ManagerForm::line_lost() {
  plclink::OpenRecord& record = ports_.record(line_port_);
  // The manager learns of a lost carrier only when it is asked what the
  // modem said.
  char said[kStatusTextSize] = {};
  QorTelAlarm(&record, static_cast<std::int16_t>(sizeof said - 1), said, 0);
  return QorAppSetModemflg(&record) == 0;
}

// Uses the record and the hang-up command of line_port_. The window is restored first because
// dialling minimised it, and a dialog that ends without a code counts as cancelled.
bool ManagerForm::hang_up() {
  plclink::OpenRecord& record = ports_.record(line_port_);
  const std::string command = ports_.port(line_port_).hang_up_command;
  add_status(text(kStrRingOff));
  if (!command.empty()) add_status(command);
  host_.restore();
  host_.refresh();
  HangUpDialog dialog(record, command, timers_, prompts_);
  host_.run_hang_up_dialog(dialog);
  const int result = dialog.end_code().value_or(plclink::kErrCancelled);
  // A call that ended by itself belongs to no task any more: nothing to
  // report.
  if (result != plclink::kOk && result != plclink::kErrModemNotOwner) {
    add_status(text(kStrError));
    show_error(result);
  }
  // A failed hang-up keeps the task only while QorAppSetModemflg still reports the call; otherwise
  // the title is reset and the task closed.
  if (result != plclink::kOk && QorAppSetModemflg(&record) != 0) {
    // The call is still up: the task stays open for another Disconnect.
    return false;
  }
  set_title(text(kStrProgramTitle));
  QorClose(&record);
  return true;
}

// connected_ clears only when hang_up succeeded; the monitor starts again either way.
void ManagerForm::disconnect() {
  if (!connected_) return;
  timers_.stop(*this, kLineMonitorTimer);
  if (hang_up()) connected_ = false;
  host_.focus_port_list();
  timers_.start(*this, kLineMonitorTimer, kLineMonitorMs);
}

// Each tick stops the timer and starts it again after the check, so a slow check or a hang-up
// dialog cannot overlap the next tick. line_lost is asked only while connected, and hang_up runs
// only for a lost line.
void ManagerForm::on_timer(int id) {
  if (id != kLineMonitorTimer) return;
  timers_.stop(*this, kLineMonitorTimer);
  if (connected_ && line_lost() && hang_up()) connected_ = false;
  timers_.start(*this, kLineMonitorTimer, kLineMonitorMs);
}

}  // namespace modemmanager
