/*
 * Implements the shared base of the parameter dialogs. open copies the network-type box's fill and
 * builds the title, and the user's acts only set an end code that the view reads. A good OK ends
 * in finish_ok, which tries a connection with the edited copy before it replaces the working
 * record. Subclasses supply on_open and press_ok and may veto the end through complete_ok.
 * read_port_settings loads a port's saved settings by port code, and trial_connect closes the
 * working task before it starts one with the given record.
 */
#include "dialogs/param_dialog.h"

#include <cstring>

#include "dialogs/control_ids.h"
#include "frame/library_state.h"
#include "frame/result_message.h"
#include "frame/texts.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"

namespace commsetup {
namespace {

constexpr int kToolSettingsProgram = 3;

// The port code under which a port kind's settings are kept; 0 for the
// kinds that have none.
int port_code_of(const plclink::OpenRecord& record) {
  // Serial and modem ports add their number to a base, so serial port 3 gives kPortCodeComBase +
  // 3; the other kinds have one fixed code.
  switch (record.port_kind) {
    case plclink::kPortSerial: return plclink::kPortCodeComBase + record.port_number;
    case plclink::kPortModem:
    case plclink::kPortModemNoDial: return plclink::kPortCodeModemBase + record.port_number;
    case plclink::kPortBoardH: return plclink::kPortCodeBoardH0;
    case plclink::kPortBoardP: return plclink::kPortCodeBoardP;
    case plclink::kPortEthernet: return plclink::kPortCodeEthernet;
    case plclink::kPortEthernet17: return plclink::kPortCodeEthernet17;
    case plclink::kPortUsb: return plclink::kPortCodeUsb;
    default: return 0;
  }
}

}  // namespace

ParamDialog::ParamDialog(int dialog_id, int kind, RunContext& run, int help_context,
                         std::uint32_t flags)
    : run_(run), dialog_id_(dialog_id), kind_(kind), help_context_(help_context), flags_(flags) {}

ParamDialog::~ParamDialog() = default;

void ParamDialog::open() {
  // Clears the end code of an earlier showing so the view does not close again at once.
  end_.reset();
  fill_ = run_.box->fill();
  box_index_ = fill_.selection;
  title_ = settings_string(kStrTitle);
  if (!run_.caller_text.empty()) title_ += " - " + run_.caller_text;
  // Help is shown when the dialog has a help context or a parameter-help callback is registered.
  help_shown_ = help_context_ != 0 || parameter_help_callback() != nullptr;
  on_open();
}

void ParamDialog::close(std::optional<WindowPlace> place) {
  run_.box->detach(fill_, box_index_, place);
}

void ParamDialog::choose_kind(int entry_index) {
  // Entries outside the box's fill are ignored.
  if (entry_index < 0 || entry_index >= static_cast<int>(fill_.entries.size())) return;
  box_index_ = entry_index;
  // Choosing an entry of another kind ends the dialog so the run can show that kind's dialog; an
  // entry of the same kind only moves the selection.
  if (fill_.entries[static_cast<std::size_t>(entry_index)].kind != run_.box->current_kind()) {
    end(kResultOtherKind);
  }
}

void ParamDialog::press_help() {
  // A registered callback takes the place of the help file and gets the current kind.
  if (HelpCallback callback = parameter_help_callback()) {
    callback(run_.box->current_kind());
    return;
  }
  // The desktop's viewer takes a file only; the context cannot go with it.
  if (!run_.help_file.empty() && help_context_ != 0) {
    settings_ui().open_help_file(run_.help_file, help_context_);
  }
}

void ParamDialog::press_cancel() { end(kResultCancel); }

bool ParamDialog::enabled(int control) const {
  // The network-type box is enabled only when the fill allows it and the dialog is not the
  // view-only trial run.
  if (control == kIdNetworkType) return fill_.enabled && !view_only();
  return true;
}

bool ParamDialog::visible(int control) const {
  if (control == kIdHelp) return help_shown_;
  return true;
}

bool ParamDialog::view_only() const {
  return tool_kind(tool()) == kToolSettingsProgram && (flags_ & kParamTest) != 0;
}

plclink::OpenRecord ParamDialog::fresh_record() const {
  plclink::OpenRecord fresh{};
  // Only the bytes before kOpenDataOffset are copied; everything from that offset on stays zeroed.
  std::memcpy(&fresh, run_.record, plclink::kOpenDataOffset);
  return fresh;
}

int ParamDialog::read_port_settings(plclink::OpenRecord& record) {
  const int code = port_code_of(record);
  if (code == 0) return 0;
  // A null program key is passed as an empty string.
  const int result = QorIniParamRead2(&record, code, run_.program_key != nullptr ? run_.program_key : "");
  if (result == plclink::kOk) settings_read_ = true;
  return result;
}

int ParamDialog::trial_connect(plclink::OpenRecord& record) {
  // Unless both the own-record and test flags are set, no connection is tried and 0 is returned.
  if ((flags_ & kParamOwnRecord) == 0 || (flags_ & kParamTest) == 0) return 0;
  plclink::OpenRecord& working = *run_.record;
  // The task's window is kept before the close so that QorStart can open the connection again for
  // it.
  if (working.task_number > 0) {
    if (const plclink::TaskBlock* block = QorTaskGetDataHandle(working.task_number)) {
      if (block->task_window != 0) run_.task_window = block->task_window;
    }
  }
  // The working connection is closed before the trial one starts.
  QorClose(&working);
  const int result = QorStart(run_.task_window, &record);
  if (result != plclink::kOk) show_result(result);
  return result;
}

void ParamDialog::show_result(int code) const {
  show_result_message(*run_.record, run_.program_key, code);
}

void ParamDialog::finish_ok(const plclink::OpenRecord& copy, bool differs, bool route_differs) {
  plclink::OpenRecord tried = copy;
  // On a failed trial the old record is connected again and no end code is set, so the dialog
  // stays open.
  if (trial_connect(tried) != plclink::kOk) {
    // Open the old connection again; the dialog stays for another try.
    trial_connect(*run_.record);
    return;
  }
  if (!complete_ok()) {
    // When complete_ok refuses, the trial connection is closed and the old one reopened, but only
    // if a trial was made.
    if ((flags_ & kParamOwnRecord) != 0 && (flags_ & kParamTest) != 0) {
      QorClose(&tried);
      trial_connect(*run_.record);
    }
    return;
  }
  // Other status bits are kept; the changed bit is set only when the kind in the box changed.
  status_ = static_cast<std::uint16_t>((status_ & ~kStatusValuesChanged) |
                                       (kind_unchanged() ? 0 : kStatusValuesChanged));
  // Route reset follows only when the changed bit is the only status bit set.
  if (status_ == kStatusValuesChanged) flags_ |= kParamRouteReset;
  if (route_differs) {
    status_ |= kStatusValuesChanged;
    flags_ |= kParamRouteReset;
  }
  // Unlike route_differs, own-field changes mark the status without resetting the route.
  if (differs) status_ |= kStatusValuesChanged;
  *run_.record = tried;
  end(kResultOk);
}

}  // namespace commsetup
