/*
 * StationDialog edits a CRouteModel for the station choice: the constructor derives option and
 * kind from the model and the caller's route text, option and station edits go through apply_kind,
 * the CPU and unit buttons check the attached hardware before running the hierarchy dialog, and ok
 * writes station, kind and route text back to the caller while cancel restores the route.
 * LevelDialog reads and clears the route levels of the own station and shows their converted text.
 * Result codes become warning boxes in the record's language.
 */
#include "route/station_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/library_state.h"
#include "frame/result_message.h"
#include "frame/settings_ui.h"
#include "frame/texts.h"
#include "plccmd/dialogs.h"
#include "plccmd/route_texts.h"
#include "plclink/blocks_api.h"
#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plclink/record_fields.h"
#include "plclink/routing_api.h"
#include "plclink/status_reads.h"
#include "route/hierarchy_dialog.h"
#include "route/route_ui.h"

namespace commsetup {
namespace {

constexpr int kViewOnlyTool = 3;
// Bytes of route text that QorGetTaskLCdata fills, taken as 20 32-bit words.
constexpr std::size_t kTaskRouteBytes = 80;  // the route words of the task selection
constexpr std::string_view kNoRouteText = "%EE#0C00";
constexpr int kErrClassOwnText = 99;

// True only when the text is long enough and holds what at that offset, so a short text is never
// compared past its end.
bool field_is(std::string_view text, std::size_t at, std::string_view what) {
  return text.size() >= at + what.size() && text.substr(at, what.size()) == what;
}

}  // namespace

// Locked only when the caller's record has a tool code ending in 3 (e.g. 103) and the dialog is
// view-only; a locked dialog ignores option changes and OK.
StationDialog::StationDialog(CRouteModel& model, bool view_only, bool second_view)
    : model_(model),
      view_only_(view_only),
      second_view_(second_view),
      locked_(model.caller_record != nullptr && model.caller_record->tool_code % 100 == kViewOnlyTool &&
              view_only) {
  station_text_ = std::to_string(model_.chosen_station);
  route_number_ = 1;
  // Normalises the kind to the single bit of its option, e.g. kind 0 gives option 0 and kind 1.
  option_ = option_of_kind(model_.kind);
  model_.kind = kind_of_option(option_);
  // A route selection in the caller's text forces the first route kind; the second route digit is
  // read, so "#0C03" gives route 3, and a digit of 0 leaves route 1.
  const std::size_t mark = model_.input_route_text.find("#0C");
  if (mark != std::string::npos) {
    model_.kind = kKindRoute1;
    option_ = option_of_kind(kKindRoute1);
    const std::string& text = model_.input_route_text;
    const std::size_t digit_at = mark + 4;
    if (digit_at < text.size()) {
      const int digit = hex_pair(std::string("0") + text[digit_at], 0);
      if (digit > 0) route_number_ = digit;
    }
  }
  apply_kind();
}

std::string StationDialog::title() const {
  std::string title = settings_string(kStrStationTitle);
  if (!model_.caller_name.empty()) title += " - " + model_.caller_name;
  return title;
}

void StationDialog::set_station_text(std::string text) {
  // Two characters, digits only.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }), text.end());
  if (text.size() > 2) text.resize(2);
  station_text_ = text;
}

void StationDialog::set_route_number(int route) {
  if (route >= 1 && route <= kRoutesMost) route_number_ = route;
}

// After set_station_text the text holds at most two digits, so the value is 0 to 99; an empty text
// gives 0.
int StationDialog::station_number() const {
  int value = 0;
  for (const char c : station_text_) value = value * 10 + (c - '0');
  return value;
}

// A kind without a station range falls back to the own station; the station is clamped into the
// range (80 under a route kind becomes 63) and the hierarchy picture is cleared.
void StationDialog::apply_kind() {
  int first = 0, last = 0;
  if (!station_range(model_.kind, first, last)) {
    model_.kind = kKindOwn;
    station_range(model_.kind, first, last);
  }
  route_box_ = false;
  switch (model_.kind) {
    case kKindOwn: label_string_ = kStrStationOwnOnly; break;
    case kKindMultiDrop: label_string_ = kStrStationMultiDrop; break;
    case kKindRoute1:
    case kKindRoute2:
    case kKindRoute3:
      label_string_ = kStrStationRoute;
      route_box_ = true;
      break;
    default: label_string_ = kStrStationHierarchy; break;
  }
  station_items_.clear();
  for (int s = first; s <= last; ++s) station_items_.push_back(s);
  model_.station = std::clamp(station_number(), first, last);
  station_text_ = std::to_string(model_.station);
  model_.reset_hierarchy();
}

void StationDialog::choose_option(int index) {
  if (locked_ || index < 0 || index >= kOptionCount) return;
  option_ = index;
  model_.kind = kind_of_option(index);
  apply_kind();
}

// Takes over another task's route: its station and route text set the kind, the option and the
// route number.
void StationDialog::take_other_task() {
  std::int16_t unit = 0;
  std::int32_t words[kTaskRouteBytes / 4] = {};
  // Any return other than 1 leaves the dialog unchanged.
  if (QorGetTaskLCdata(&model_.record, &unit, words) != 1) return;
  // The spare zero byte terminates the copied words even when all 80 bytes are text.
  char raw[kTaskRouteBytes + 1] = {};
  std::memcpy(raw, words, kTaskRouteBytes);
  std::string text = raw;
  // A text without an LC or 0C command at characters 4-5 is treated as the no-route selection,
  // which then empties the input text.
  if (!field_is(text, 4, "LC") && !field_is(text, 4, "0C")) text = kNoRouteText;
  if (field_is(text, 4, "0C00")) {
    model_.input_route_text.clear();
  } else {
    model_.input_route_text = plclink::with_check_code(text);
  }
  model_.station = unit;
  model_.chosen_station = unit;
  station_text_ = std::to_string(unit);
  const int kind = kind_of_task_route(model_.input_route_text, unit, route_number_);
  option_ = option_of_kind(kind);
  model_.kind = kind;
  // The route number that kind_of_task_route set is kept across apply_kind.
  const int keep_route = route_number_;
  apply_kind();
  route_number_ = keep_route;
  station_text_ = std::to_string(model_.station);
}

void StationDialog::run_hierarchy() {
  // The hierarchy is read through the CPU only for the CPU kind.
  model_.cpu_target = model_.kind == kKindViaCpu ? 1 : 0;
  HierarchyDialog dialog(model_, view_only_, second_view_);
  if (!dialog.open()) return;
  route_ui().run_hierarchy_dialog(dialog);
  // The station shown follows the model only when the hierarchy dialog ended with OK.
  if (dialog.end_code() == HierarchyDialog::kOk) station_text_ = std::to_string(model_.station);
}

void StationDialog::via_cpu() {
  // High word -1 is a failure and ends here, 1 means attached to a CPU and 0 to a link unit; this
  // path needs the CPU.
  const std::int32_t word = model_.read_own_unit_table(true);
  const int high = word >> 16;
  if (high < 0) return;
  if (high == 0) {
    model_.show_warning(kCodeAttachedToUnit);
    return;
  }
  model_.target_station = kStationOwn;
  bool reset = false;
  // A unit relay already in the caller's text is replaced only after the user confirms: a CPU
  // route with head 0 is composed and the model is later reset to the own station.
  if (field_is(model_.input_route_text, 1, "AA#LC")) {
    if (!route_ui().ask(model_.caption, expand_line_breaks(model_.code_text(kCodeOtherKind)))) return;
    model_.route_head = 0;
    model_.cpu_target = 1;
    model_.compose_cpu_route(-1);
    reset = true;
  }
  model_.reset_hierarchy();
  model_.route_head = 0;
  if (reset) model_.reset_to_own_station();
  model_.read_cpu_type_checked(nullptr, 0);
  // The hierarchy dialog runs only when reading the CPU type left no failure and a positive
  // result.
  if (model_.failure == 0 && model_.result > 0) run_hierarchy();
}

void StationDialog::via_unit() {
  const std::int32_t word = model_.read_own_unit_table(true);
  const int high = word >> 16;
  if (high < 0) return;
  if (high == 1) {
    model_.show_warning(kCodeAttachedToCpu);
    return;
  }
  bool reset = false;
  // A CPU relay in the text needs the user's OK before the model is reset to the own station.
  if (field_is(model_.input_route_text, 1, "EE#LC")) {
    if (!route_ui().ask(model_.caption, expand_line_breaks(model_.code_text(kCodeOtherKind)))) return;
    reset = true;
  }
  model_.target_station = kStationLinkUnit;
  model_.reset_hierarchy();
  std::string reply;
  model_.read_link_address_checked(kStationLinkUnit, &reply, 0);
  // A failed read of the link unit's address leaves the arrival position at 0 and no dialog.
  if (model_.failure != 0) {
    model_.arrival_position = 0;
    return;
  }
  if ((link_status_decimal(reply) & kLinkStatusBad) != 0) {
    model_.show_warning(kCodeUnitReportsBad);
    return;
  }
  if (reset) model_.reset_to_own_station();
  // The route head comes from the unit's reply; an unreadable pair gives 0.
  model_.route_head = std::max(hex_pair(reply, kLinkHeadAt), 0);
  run_hierarchy();
}

// The help button shows when a help callback is registered or the model names a help file; help()
// prefers the callback.
bool StationDialog::help_shown() const {
  return route_help_callback() != nullptr || !model_.help_file.empty();
}

void StationDialog::help() {
  if (HelpCallback callback = route_help_callback()) {
    callback(0);
  } else if (!model_.help_file.empty()) {
    settings_ui().open_help_file(model_.help_file, model_.help_context);
  }
}

void StationDialog::show_levels() {
  if (model_.caller_record == nullptr) return;
  LevelDialog dialog(*model_.caller_record, model_.caption, model_.caller_route_buffer);
  route_ui().run_level_dialog(dialog);
}

// OK does nothing while locked or while the station lies outside the kind's range; only a full
// pass sets the end code.
void StationDialog::ok() {
  if (locked_) return;
  const int chosen = station_number();
  model_.chosen_station = chosen;
  model_.target_station = chosen;
  int first = 0, last = 0;
  if (!station_range(model_.kind, first, last)) {
    model_.kind = kKindOwn;
    return;
  }
  if (chosen < first || chosen > last) {
    if (model_.kind == kKindOwn) {
      model_.show_warning(kCodeOwnStationOnly);
    } else {
      std::string label = settings_string(label_string_);
      // The label's last character (a full-width colon, two bytes) gives
      // way to the request to stay in the range.
      if (label.size() >= 2 && static_cast<unsigned char>(label[label.size() - 2]) >= 0x80) {
        label.resize(label.size() - 2);
      } else if (!label.empty()) {
        label.pop_back();
      }
      route_ui().notify(application_title(), label + settings_string(kStrSetInRange));
    }
    return;
  }
  // Starting from the caller's buffer, each kind decides the text written back.
  std::string route_text = read_route_buffer(model_.caller_route_buffer);
  switch (model_.kind) {
    case kKindOwn:
    case kKindMultiDrop:
      // Own and multi-drop stations carry no route text, and the task's stored route area is
      // cleared.
      route_text.clear();
      if (model_.caller_record != nullptr) QorTaskClrLCArea(model_.caller_record->task_number);
      break;
    case kKindRoute1:
    case kKindRoute2:
    case kKindRoute3:
      // The route is selected at the own station, and the task's resulting route text, with check
      // code, goes back.
      model_.target_station = kStationOwn;
      model_.select_route_number(route_number_, -1);
      if (model_.failure != 0) {
        model_.show_warning(kCodeEmptyTable);
        return;
      }
      route_text = model_.task_route_text();
      break;
    case kKindViaCpu:
    case kKindViaUnit: {
      // A relay route held in the model's input text takes precedence over the caller's buffer; it
      // must be a relay whose form matches the kind.
      if (!model_.input_route_text.empty()) route_text = model_.input_route_text;
      const ParsedRoute parsed = parse_route_text(route_text);
      if (parsed.form != RouteForm::cpu_relay && parsed.form != RouteForm::unit_relay) {
        model_.show_warning(kCodeNoRelayRoute);
        return;
      }
      if (model_.kind == kKindViaCpu && parsed.form == RouteForm::unit_relay) {
        model_.show_warning(kCodeUnitRouteUnderCpu);
        return;
      }
      if (model_.kind == kKindViaUnit && parsed.form == RouteForm::cpu_relay) {
        model_.show_warning(kCodeCpuRouteUnderUnit);
        return;
      }
      model_.parse_route_text(route_text);
      if (model_.kind == kKindViaCpu) {
        model_.cpu_target = 1;
        model_.compose_cpu_route(0);
      } else {
        // A unit route without relay stations is composed without lists.
        model_.compose_unit_route(model_.relay_count == 0, 0);
      }
      break;
    }
    default: break;
  }
  // The station goes to the caller's output, the task and the record's link mode; a route text too
  // long for the buffer leaves it empty.
  model_.station = chosen;
  if (model_.station_out != nullptr) *model_.station_out = static_cast<std::int16_t>(chosen);
  QorSetTaskUnitNo(&model_.record, chosen);
  if (model_.caller_record != nullptr) model_.caller_record->link_mode = static_cast<std::int16_t>(model_.kind);
  write_route_buffer(model_.caller_route_buffer, route_text);
  end_code_ = kOk;
}

void StationDialog::cancel() {
  // The model's route is restored first, then the caller's own route selection is checked against
  // the task.
  model_.restore_route();
  const std::string caller = read_route_buffer(model_.caller_route_buffer);
  const ParsedRoute parsed = parse_route_text(caller);
  if (parsed.form == RouteForm::selection && parsed.route >= 1 && parsed.route <= kRoutesMost &&
      caller.size() >= 3) {
    // Put the caller's route selection back at its station when the walk
    // left the task on another one.
    const std::string field = caller.substr(1, 2);
    int at = 0;
    if (field == "AA") {
      at = kStationLinkUnit;
    } else if (field != "EE") {
      // Any other field is read as two hexadecimal digits and kept only within 1-64, else the own
      // station is used.
      const int value = hex_pair(field, 0);
      at = value >= 1 && value <= 64 ? value : 0;
    }
    const std::string task = model_.task_route_text();
    char command[8];
    std::snprintf(command, sizeof command, "#0C%02X", static_cast<unsigned>(parsed.route));
    // The walk's restore leaves the task without the selection (its text
    // empty or another route): select it again.
    if (task.find(command) == std::string::npos) {
      model_.target_station = at;
      model_.select_route_number(parsed.route, -1);
    }
  }
  end_code_ = kCancel;
}

// ---------------------------------------------------------------------------

LevelDialog::LevelDialog(plclink::OpenRecord& record, std::string caption, char* route_buffer)
    : record_(record), caption_(std::move(caption)), route_buffer_(route_buffer) {}

// Captioned with the dialog's caption, else the record's task name.
void LevelDialog::warn(int code) {
  std::string title = caption_.empty() ? std::string(record_.task_name) : caption_;
  route_ui().warn(title, expand_line_breaks(result_message_text(record_, code)));
}

// Codes of error class 99 are shown as they are; any other code is replaced by otherwise.
void LevelDialog::show_code(int code, int otherwise) {
  warn(QorErrClass(code) == kErrClassOwnText ? code : otherwise);
}

// The wait cursor lasts through the read and the conversion by QorNewCnvCmdLine; a failed read
// empties the text.
void LevelDialog::read() {
  WaitCursor wait;
  std::string data(kExRtTextRoom, '\0');
  const int result = QorExRT10(&record_, kStationOwn, data.data());
  if (result != plclink::kOk) {
    text_.clear();
    show_code(result, kCodeReadFailed);
    return;
  }
  std::string described(kExRtTextRoom, '\0');
  QorNewCnvCmdLine(&record_, -1, data.c_str(), described.data());
  text_ = described.c_str();
}

void LevelDialog::clear() {
  // Route 16 clears the levels; they are then read back to confirm it.
  const int cleared = Qor0C_02(&record_, kStationOwn, kRouteClear);
  if (cleared != plclink::kOk) {
    text_.clear();
    show_code(cleared, kCodeClearFailed);
    return;
  }
  std::string data(kExRtTextRoom, '\0');
  const int result = QorExRT10(&record_, kStationOwn, data.data());
  if (result != plclink::kOk) {
    text_.clear();
    // A failed read-back warns only for codes with their own text.
    if (QorErrClass(result) == kErrClassOwnText) warn(result);
    return;
  }
  // Up to the first ten characters of the read-back are read as a decimal number; 0 means no
  // levels remain, so the caller's route buffer is emptied and the converted text shown.
  const std::string first(data.c_str(), std::min<std::size_t>(std::strlen(data.c_str()), 10));
  if (std::strtol(first.c_str(), nullptr, 10) == 0) {
    if (route_buffer_ != nullptr) route_buffer_[0] = '\0';
    std::string described(kExRtTextRoom, '\0');
    QorNewCnvCmdLine(&record_, -1, data.c_str(), described.data());
    text_ = described.c_str();
    warn(kCodeLevelsCleared);
  } else {
    warn(kCodeClearFailed);
  }
}

}  // namespace commsetup
