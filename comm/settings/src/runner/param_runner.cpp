/*
 * Runs the parameter dialogs for one record under a system-wide lock. run_param_dialogs takes the
 * lock, then repeats run_once until a pass reports done. Each pass builds the allowed mask, a type
 * box and one dialog per allowed kind. It then loops over the current kind's dialog, or the modem
 * entry for modem kinds set outside dialog 130, until OK, a modem result, cancel or an error.
 * After that it may store the record to file, restart the task for a trial, reset the station
 * route and report status. run_param_export supplies either the caller's record or one opened from
 * the saved settings.
 */
#include "runner/param_runner.h"

#include <cstring>
#include <memory>

#include "dialogs/param_dialog.h"
#include "dialogs/serial_dialog.h"
#include "dialogs/small_dialogs.h"
#include "ethernet/ether_remote_dialog.h"
#include "ethernet/ether_set_dialog.h"
#include "ethernet/multi_ether_dialog.h"
#include "frame/library_state.h"
#include "frame/result_message.h"
#include "frame/texts.h"
#include "modemlink/modemlink.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "plcresources/res_dll.h"
#include "runner/network_type_box.h"
#include "runner/param_lock.h"

namespace commsetup {
namespace {

// Result code shown to the user when another run holds the lock.
constexpr int kErrParamBusy = -11011;
constexpr int kToolSettingsProgram = 3;
constexpr std::int16_t kOwnStation = 1;  // StationKind: the station the port is attached to
// Byte size of the help-context array handed to the modem entry: 17 entries times 4 bytes, which
// is 68.
constexpr std::int32_t kModemContextBytes = kKindCount * 4;
// The bits that mask_from_kind_list removes when asked to exclude Ethernet.
constexpr KindMask kEthernetKinds = kind_bit(kKindEthernet) | kind_bit(kKindEthernetLocal);

// The tools whose modem is set in dialog 130 rather than in modemlink's.
bool modem_in_serial_dialog(int tool_code) {
  // For example, tool code 116 gives tool kind 16, so its modem is edited in the serial dialog.
  const int tool = tool_kind(tool_code);
  return tool == 1 || tool == 5 || tool == 16;
}

// Kinds of one family share a dialog class and differ only by kind. Kind 10 gets nullptr, which
// the run loop reports as a dialog that cannot be created.
std::unique_ptr<ParamDialog> make_dialog(int kind, RunContext& run, int context, std::uint32_t flags) {
  switch (kind) {
    case kKindVolka:
    case kKindModem:
    case kKindRs232c:
    case kKindVolkaTransfer:
      return std::make_unique<SerialDialog>(kind, run, context, flags);
    case kKindFixedSerial:
      return std::make_unique<FixedSerialDialog>(run, context, flags);
    case kKindBoardH:
    case kKindBoardP:
    case kKindNoConnection:
      return std::make_unique<BoardDialog>(kind, run, context, flags);
    case kKindUsb:
    case kKindUsbLong:
      return std::make_unique<UsbDialog>(kind, run, context, flags);
    case kKindEthernet:
    case kKindEthernet2:
      return std::make_unique<EtherSetDialog>(kind, run, context, flags);
    case kKindEthernetRemote:
    case kKindEthernetRemote2:
      return std::make_unique<EtherRemoteDialog>(kind, run, context, flags);
    case kKindEthernetLocal:
    case kKindEthernetLocal2:
      return std::make_unique<MultiEtherDialog>(kind, run, context, flags);
    default:
      return nullptr;  // kind 10
  }
}

// Returns 0 when the record has no positive task number or no task block is found.
std::uint32_t task_window_of(const plclink::OpenRecord& record) {
  if (record.task_number <= 0) return 0;
  const plclink::TaskBlock* block = QorTaskGetDataHandle(record.task_number);
  return block != nullptr ? block->task_window : 0;
}

// repeat makes run_param_dialogs start a whole new pass under the same lock.
enum class Outcome { done, repeat };

struct Pass {
  Outcome outcome = Outcome::done;
  int result = kResultCancel;
};

// One pass of the run, under the run's lock.
Pass run_once(const RunArguments& a) {
  plclink::OpenRecord& record = *a.record;
  SettingsUi& ui = settings_ui();
  // The tool code adjusts the mask before the box sees it, so the start kind and the box entries
  // both follow the adjusted mask.
  const KindMask mask = adjust_kind_mask(record.tool_code, a.mask);
  plcresources::CResDll resources;
  resources.Load(&record, kResourceBaseName);
  // The box may rewrite record.port_kind, so this must come before anything that reads it.
  NetworkTypeBox box(record, mask);
  RunContext run;
  run.record = &record;
  run.program_key = a.program_key;
  run.caller_text = a.caller_text;
  run.help_file = a.help_file;
  run.parent = a.parent;
  run.mask = box.mask();
  run.box = &box;

  // Dialogs exist only for allowed kinds and only when the UI can show dialogs. Otherwise every
  // lookup below is null and the run ends with the cannot-create notice and kResultBusy.
  std::array<std::unique_ptr<ParamDialog>, kKindCount> dialogs;
  if (ui.can_show_dialogs()) {
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (has_kind(box.mask(), kind)) {
        dialogs[static_cast<std::size_t>(kind)] =
            make_dialog(kind, run, a.help_contexts[static_cast<std::size_t>(kind)], a.flags);
      }
    }
  }
  auto dialog_of = [&](int kind) -> ParamDialog* {
    return kind >= 0 && kind < kKindCount ? dialogs[static_cast<std::size_t>(kind)].get() : nullptr;
  };

  std::uint32_t run_flags = a.flags;
  int kind = box.current_kind();
  int result = kResultCancel;
  // Each turn shows the dialog of the box's current kind. OK and the two modem results leave the
  // loop; cancel or a negative result ends the pass. Any other result, such as 3, goes round again
  // with whatever kind the box now holds.
  for (;;) {
    kind = box.current_kind();
    ParamDialog* dialog = dialog_of(kind);
    if (dialog == nullptr) {
      ui.notify(application_title(), kCannotCreateDialog);
      return {Outcome::done, kResultBusy};
    }
    // The modem entry gets the allowed kinds as 0/1 flags and returns the kind the user settled on
    // through chosen; an out-of-range value leaves the box unchanged.
    if (kind == kKindModem && !modem_in_serial_dialog(record.tool_code)) {
      record.port_kind = plclink::kPortModem;
      std::array<std::int16_t, kKindCount> kinds{};
      for (int k = 0; k < kKindCount; ++k) kinds[static_cast<std::size_t>(k)] = has_kind(box.mask(), k) ? 1 : 0;
      std::int32_t chosen = kind;
      result = QorModemEntry(&record, a.program_key != nullptr ? a.program_key : "", a.parent,
                             a.caller_text.c_str(), a.help_file.c_str(), a.help_contexts.data(),
                             kModemContextBytes, kinds.data(), kKindCount, &chosen, a.trial_argument);
      if (chosen >= 0 && chosen < kKindCount) box.set_current_kind(chosen);
      kind = box.current_kind();
      ParamDialog* chosen_dialog = dialog_of(kind);
      if (result == kResultModemConnected || result == kResultOk) {
        if (chosen_dialog != nullptr) {
          if (result == kResultModemConnected) {
            chosen_dialog->set_status(chosen_dialog->status() & ~kStatusModemDisconnected);
          }
          // Leaving the start kind marks the route for reset, marks the record as the caller's and
          // drops the trial flag.
          if (kind != box.start_kind()) {
            chosen_dialog->set_flags((chosen_dialog->flags() | kParamRouteReset | kParamOwnRecord) &
                                     ~kParamTest);
            chosen_dialog->set_status(chosen_dialog->status() | kStatusKindChanged);
          }
        }
      } else if (result == kResultModemDisconnected) {
        if (chosen_dialog != nullptr) {
          chosen_dialog->set_status(chosen_dialog->status() | kStatusModemDisconnected);
        }
        run_flags &= ~kParamTest;
        break;
      }
    } else {
      dialog->open();
      const std::optional<WindowPlace> place = ui.run_param_dialog(*dialog, a.parent);
      // A dialog closed without an end code is treated as Cancel, so the dereference below always
      // has a value.
      if (!dialog->end_code()) dialog->press_cancel();
      dialog->close(place);
      result = *dialog->end_code();
    }
    if (result == kResultOk || result == kResultModemConnected || result == kResultModemDisconnected) break;
    if (result == kResultCancel || result < 0) return {Outcome::done, result};
  }

  // The dialog of the last kind shown decides the route reset and the reported status.
  ParamDialog* final_dialog = dialog_of(kind);
  int store_result = plclink::kOk;
  // full_write selects QorFileWrite over QorFileWrite02. A failure is stored in record.result and
  // shown here.
  if ((run_flags & kParamWrite) != 0) {
    const char* key = a.program_key != nullptr ? a.program_key : "";
    store_result = a.full_write ? QorFileWrite(&record, key) : QorFileWrite02(&record, key);
    if (store_result != plclink::kOk) {
      record.result = store_result;
      show_result_message(record, a.program_key, store_result);
    }
  }

  const bool modem_disconnected =
      final_dialog != nullptr && (final_dialog->status() & kStatusModemDisconnected) != 0;
  // The task restart runs only after a good store, for an own-record trial run from the settings
  // program on the modem kind with the modem not disconnected.
  if (store_result == plclink::kOk && (run_flags & kParamOwnRecord) != 0 &&
      (run_flags & kParamTest) != 0 && !modem_disconnected &&
      tool_kind(record.tool_code) == kToolSettingsProgram && kind == kKindModem) {
    ui.set_wait_cursor(true);
    // The task window is read before QorClose, and QorStart receives it.
    const std::uint32_t window = task_window_of(record);
    QorClose(&record);
    const int started = QorStart(window, &record);
    ui.set_wait_cursor(false);
    // A failed restart shows its message and repeats the whole pass.
    if (started != plclink::kOk) {
      show_result_message(record, a.program_key, started);
      return {Outcome::repeat, started};
    }
  }

  // The route reset clears the caller's station number and route text, the task's LC area and unit
  // number when a task exists, and returns the link mode to the own station. The route text is
  // zeroed only up to its current length, so the buffer must be NUL-terminated.
  if (final_dialog != nullptr && (final_dialog->flags() & kParamRouteReset) != 0) {
    if (a.station != nullptr) *a.station = 0;
    if (a.route_text != nullptr) std::memset(a.route_text, 0, std::strlen(a.route_text));
    if (record.task_number != 0) {
      QorTaskClrLCArea(record.task_number);
      QorSetTaskUnitNo(&record, 0);
    }
    record.link_mode = kOwnStation;
  }
  if (a.status != nullptr && final_dialog != nullptr) {
    std::uint16_t status = final_dialog->status();
    // The kind-changed bit is added whenever the final kind differs from the start kind, whichever
    // path changed it.
    if (kind != box.start_kind()) status |= kStatusKindChanged;
    *a.status = static_cast<std::int16_t>(status);
  }
  // A store that failed is the run's result: the caller must not take the
  // settings for saved.
  return {Outcome::done, store_result != plclink::kOk ? store_result : result};
}

}  // namespace

int run_param_dialogs(const RunArguments& a) {
  // The status is cleared first, so a busy or cancelled run still reports 0.
  if (a.status != nullptr) *a.status = 0;
  ApplicationTitle title(a.program_key != nullptr ? a.program_key : "");
  std::optional<ParamLock> lock = ParamLock::take();
  if (!lock) {
    // On busy the title is restored before the message and kResultBusy is returned without running
    // any pass.
    title.restore();
    show_result_message(*a.record, a.program_key, kErrParamBusy);
    return kResultBusy;
  }
  for (;;) {
    const Pass pass = run_once(a);
    if (pass.outcome == Outcome::done) return pass.result;
  }
}

// A null list allows kind 0 only. Entries past 17 are ignored. For example, {1,0,1} gives mask 5.
// If Ethernet removal leaves nothing, the mask falls back to 1.
KindMask mask_from_kind_list(const std::int16_t* kinds, int count, bool without_ethernet) {
  KindMask mask = 0;
  if (kinds == nullptr) {
    mask = 1;
  } else {
    const int n = std::min(count, kKindCount);
    for (int i = 0; i < n; ++i) {
      if (kinds[i] != 0) mask |= kind_bit(i);
    }
  }
  if (without_ethernet) mask &= ~kEthernetKinds;
  return mask == 0 ? 1 : mask;
}

// Only kinds 0 and 1 get the context; every other kind gets 0.
std::array<int, kKindCount> contexts_from_one(int help_context) {
  std::array<int, kKindCount> contexts{};
  contexts[0] = contexts[1] = help_context;
  return contexts;
}

// A null list gives all zeros. A list longer than 17 is cut, and a shorter one leaves the rest 0.
std::array<int, kKindCount> contexts_from_list(const std::int32_t* list, int count) {
  std::array<int, kKindCount> contexts{};
  if (list == nullptr) return contexts;
  const int n = std::min(count, kKindCount);
  for (int i = 0; i < n; ++i) contexts[static_cast<std::size_t>(i)] = list[i];
  return contexts;
}

// For example, write 1, trial 0 and own_record true give 0x50000000.
std::uint32_t flags_from(int write, int trial, bool own_record) {
  return (write != 0 ? kParamWrite : 0) | (trial != 0 ? kParamTest : 0) |
         (own_record ? kParamOwnRecord : 0);
}

int run_param_export(plclink::OpenRecord* record, RunArguments arguments) {
  plclink::OpenRecord own{};
  if (record != nullptr) {
    create_dialog_font(record->language);
    // A port kind outside the none-to-USB range is replaced by serial port 1 before the run
    // starts.
    if (record->port_kind < plclink::kPortNone || record->port_kind > plclink::kPortUsb) {
      record->port_kind = plclink::kPortSerial;
      record->port_number = 1;
    }
    arguments.record = record;
  } else {
    // Without a record of the caller's the run edits the program's saved
    // settings; the caller learns the result from the file alone.
    QorFileOpen(&own, arguments.program_key != nullptr ? arguments.program_key : "");
    arguments.record = &own;
  }
  // The dialog font created for the caller's language is released whatever the run returns.
  const int result = run_param_dialogs(arguments);
  dialog_font().Release();
  return result;
}

}  // namespace commsetup
