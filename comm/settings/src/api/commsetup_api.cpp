// The flat exports of commsetup.
#include "commsetup/commsetup.h"

#include <string>

#include "dialogs/runel_dialog.h"
#include "frame/ethernet_initial.h"
#include "frame/library_state.h"
#include "frame/settings_ui.h"
#include "frame/texts.h"
#include "modemlink/modemlink.h"
#include "plcresources/res_dll.h"
#include "route/route_exports.h"
#include "runner/param_runner.h"

namespace {

using namespace commsetup;

// Turns a null C string into an empty std::string, so that caller_text and help_file are always
// owned strings; program_key is stored as given, null included.
std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Fills in the fields that every parameter-dialog entry point shares. Each caller then adds its
// help contexts, kind mask and flags before calling run_param_export.
RunArguments common_arguments(std::uint32_t parent, const char* caller_text, const char* program_key,
                              const char* help_file) {
  RunArguments args;
  args.parent = parent;
  args.program_key = program_key;
  args.caller_text = text_of(caller_text);
  args.help_file = text_of(help_file);
  return args;
}

// Shared body of QorParamSet and QorParamSet02, which differ only in full_write: true for
// QorParamSet and false for QorParamSet02. Unlike CreateQorParamSetDlg, it takes a list of help
// contexts and builds the kind mask with false as the third argument. It also hands on the
// station, status and route_text outputs and keeps the raw trial value.
std::int32_t param_set(OpenRecord* record, const char* program_key, std::uint32_t parent,
                       const char* caller_text, const char* help_file,
                       const std::int32_t* help_contexts, std::int16_t context_count,
                       const std::int16_t* kinds, std::int16_t kind_count, std::int16_t* station,
                       std::int16_t* status, char* route_text, std::int16_t write,
                       std::int16_t trial, bool full_write) {
  // Any exception while building the arguments or running the dialogs becomes kCommSetupBusy, so
  // no C++ exception leaves the extern "C" entry point.
  try {
    RunArguments args = common_arguments(parent, caller_text, program_key, help_file);
    args.help_contexts = contexts_from_list(help_contexts, context_count);
    args.mask = mask_from_kind_list(kinds, kind_count, false);
    args.kind_count = kind_count;
    args.station = station;
    args.status = status;
    args.route_text = route_text;
    // The flags depend on write, trial and whether a record was given. A null record is passed on
    // to run_param_export rather than refused here.
    args.flags = flags_from(write, trial, record != nullptr);
    // Keeps the caller's trial value as it came in. CreateQorParamSetDlg passes 0 here even though
    // its trial still feeds the flags.
    args.trial_argument = trial;
    args.full_write = full_write;
    return run_param_export(record, std::move(args));
  } catch (...) {
    return kCommSetupBusy;
  }
}

}  // namespace

// Single-context form: one help context, a kind mask built with true, and no station, status or
// route_text outputs (they stay at RunArguments defaults). It always uses full_write.
COMMSETUP_API std::int32_t CreateQorParamSetDlg(std::uint32_t parent, const char* caller_text,
                                                const char* program_key, const char* help_file,
                                                std::int32_t help_context, OpenRecord* record,
                                                std::int16_t write, std::int16_t trial,
                                                const std::int16_t* kinds,
                                                std::int16_t kind_count) {
  try {
    RunArguments args = common_arguments(parent, caller_text, program_key, help_file);
    args.help_contexts = contexts_from_one(help_context);
    args.mask = mask_from_kind_list(kinds, kind_count, true);
    args.kind_count = kind_count;
    args.flags = flags_from(write, trial, record != nullptr);
    // Trial still reaches the flags above; only the raw value handed on is zeroed.
    args.trial_argument = 0;
    args.full_write = true;
    return run_param_export(record, std::move(args));
  } catch (...) {
    return kCommSetupBusy;
  }
}

COMMSETUP_API std::int32_t QorParamSet(OpenRecord* record, const char* program_key,
                                       std::uint32_t parent, const char* caller_text,
                                       const char* help_file, const std::int32_t* help_contexts,
                                       std::int16_t context_count, const std::int16_t* kinds,
                                       std::int16_t kind_count, std::int16_t* station,
                                       std::int16_t* status, char* route_text,
                                       std::int16_t write, std::int16_t trial) {
  return param_set(record, program_key, parent, caller_text, help_file, help_contexts,
                   context_count, kinds, kind_count, station, status, route_text, write, trial,
                   true);
}

COMMSETUP_API std::int32_t QorParamSet02(OpenRecord* record, const char* program_key,
                                         std::uint32_t parent, const char* caller_text,
                                         const char* help_file,
                                         const std::int32_t* help_contexts,
                                         std::int16_t context_count, const std::int16_t* kinds,
                                         std::int16_t kind_count, std::int16_t* station,
                                         std::int16_t* status, char* route_text,
                                         std::int16_t write, std::int16_t trial) {
  return param_set(record, program_key, parent, caller_text, help_file, help_contexts,
                   context_count, kinds, kind_count, station, status, route_text, write, trial,
                   false);
}

// Returns 0 for a null record without touching anything. Otherwise it writes the Ethernet defaults
// into the record and always returns 1.
COMMSETUP_API std::int32_t QorIPDEthernetInitial(OpenRecord* record) {
  if (record == nullptr) return 0;
  set_ethernet_defaults(*record);
  return 1;
}

COMMSETUP_API std::int32_t QorRUNELSet(OpenRecord* record, std::uint32_t parent,
                                       std::int16_t* slot, std::int16_t* axis) {
  try {
    // An axis of 0 becomes 1 before anything else. It is written back to the caller even when the
    // dialog cannot be shown, is cancelled or throws.
    if (axis != nullptr && *axis == 0) *axis = 1;
    // A null slot or axis pointer gives the dialog kNotAsked for that value instead of a number.
    RunelStationDialog dialog(slot != nullptr ? *slot : kNotAsked, axis != nullptr ? *axis : kNotAsked);
    SettingsUi& ui = settings_ui();
    // Returns 0 when no dialog can be shown; slot and axis stay as they were, apart from the axis
    // change above.
    if (!ui.can_show_dialogs()) return 0;
    // The resource object is a local, so it stays alive for the whole dialog run below.
    plcresources::CResDll resources;
    resources.Load(record, kResourceBaseName);
    ui.run_runel_dialog(dialog, parent);
    // Any end code other than kCommSetupOk returns 0 and writes nothing back.
    if (dialog.end_code() != kCommSetupOk) return 0;
    // Values are written back only through non-null pointers, narrowed to 16 bits.
    if (slot != nullptr) *slot = static_cast<std::int16_t>(dialog.slot());
    if (axis != nullptr) *axis = static_cast<std::int16_t>(dialog.axis());
    return 1;
  } catch (...) {
    // Here an exception gives 0, not kCommSetupBusy as in the parameter entry points.
    return 0;
  }
}

// The same callback, null included, goes both to the parameter dialogs and to modemlink. The
// result is always 0.
COMMSETUP_API std::int32_t SetCommDlgCallHelp(CommSetupHelpCallback callback) {
  set_parameter_help_callback(callback);
  SetModemCallHelp(callback);
  return 0;
}

// Sets only the route and station dialog callback; always returns 0.
COMMSETUP_API std::int32_t SetRouteDlgCallHelp(CommSetupHelpCallback callback) {
  set_route_help_callback(callback);
  return 0;
}

// A null record or route_text is refused before any dialog runs; station may be null.
// second_context, view_only and second_view keep their StationCall defaults, which QorNetworkSet
// sets instead.
COMMSETUP_API std::int32_t CreateQorCMSetDlg(std::uint32_t parent, const char* caller_text,
                                             const char* program_key, const char* help_file,
                                             std::int32_t help_context, OpenRecord* record,
                                             std::int16_t* station, char* route_text) {
  if (record == nullptr || route_text == nullptr) return commsetup::kRouteResultRefused;
  commsetup::StationCall call;
  call.parent = parent;
  call.caller_text = caller_text;
  call.program_key = program_key;
  call.help_file = help_file;
  call.help_context = help_context;
  call.record = record;
  call.station = station;
  call.route_text = route_text;
  return commsetup::run_station_designation(call);
}

COMMSETUP_API std::int32_t HbxOnLine(OpenRecord* record, std::uint32_t parent,
                                     const char* caller_text, const char* program_key,
                                     const char* help_file, std::int32_t help_context,
                                     std::int32_t mode, std::int16_t* unit_station,
                                     char* route_text, std::int32_t* station_map,
                                     std::uint8_t* status) {
  // Only the record is checked. Every output pointer, null or not, is passed on as given to
  // run_hbx_online.
  if (record == nullptr) return commsetup::kRouteResultRefused;
  commsetup::OnlineCall call;
  call.record = record;
  call.parent = parent;
  call.caller_text = caller_text;
  call.program_key = program_key;
  call.help_file = help_file;
  call.help_context = help_context;
  call.mode = mode;
  call.unit_station = unit_station;
  call.route_text = route_text;
  call.station_map = station_map;
  call.status = status;
  return commsetup::run_hbx_online(call);
}

COMMSETUP_API std::int32_t QorNetworkSet(std::uint32_t parent, const char* caller_text,
                                         const char* program_key, const char* help_file,
                                         std::int32_t help_context, std::int32_t second_context,
                                         OpenRecord* record, std::int16_t* station,
                                         char* route_text, std::int32_t view_only,
                                         std::int32_t second_view) {
  if (record == nullptr || route_text == nullptr) return commsetup::kRouteResultRefused;
  // A record for a tool without tasks that names task 0 is refused as well. For example, tool_code
  // == kToolWithoutTask with task_number 0 returns kRouteResultRefused.
  if (record->tool_code == commsetup::kToolWithoutTask && record->task_number == 0) {
    return commsetup::kRouteResultRefused;
  }
  commsetup::StationCall call;
  call.parent = parent;
  call.caller_text = caller_text;
  call.program_key = program_key;
  call.help_file = help_file;
  call.help_context = help_context;
  call.second_context = second_context;
  call.record = record;
  call.station = station;
  call.route_text = route_text;
  call.view_only = view_only;
  call.second_view = second_view;
  return commsetup::run_station_designation(call);
}

// The last parameter has no name and is ignored. view_only is turned into a bool, so any non-zero
// value means true.
COMMSETUP_API std::int32_t QorIPUNITRouteSet(OpenRecord* record, std::uint32_t parent,
                                             const char* program_key, const char* caller_text,
                                             std::int32_t view_only, std::int16_t* station,
                                             char* route_text, std::int32_t) {
  if (record == nullptr) return commsetup::kRouteResultRefused;
  return commsetup::run_ipunit_route_set(*record, parent, program_key, caller_text, view_only != 0,
                                         station, route_text);
}
