/*
 * Chooses between the unit's own PLC and a station reached by a numbered route, and produces the
 * route text for that choice. The constructor looks for a "#0C" selection in the incoming route
 * text to choose route mode and the route number; build_station_list then offers stations 1 to 63,
 * or only 0 without a route. ok either clears the task's LC area, selects the route through
 * Qor0C_02 and reads back the task's route text, or without a task formats the selection text
 * itself; it then stores the mode in the record's link_mode.
 */
#include "route/ipunit_route_dialog.h"

#include <cstdio>

#include "frame/result_message.h"
#include "frame/texts.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plclink/routing_api.h"
#include "route/route_model.h"
#include "route/route_text.h"
#include "route/route_ui.h"

namespace commsetup {
namespace {

constexpr std::string_view kSelectionCommand = "#0C";

// The task's route text with its check code and CR.
std::string task_route(const plclink::OpenRecord& record) {
  // A temporary model only formats the record's task route text.
  CRouteModel model;
  model.record = record;
  return model.task_route_text();
}

}  // namespace

std::string ipunit_selection_text(int port_kind, int station, int route) {
  char field[8];
  const bool numbered = (station != 0 && port_kind == plclink::kPortEthernet) ||
                        port_kind == plclink::kPortEthernet17 ||
                        port_kind == plclink::kPortEthernetServer;
  // Keeping station % 100 holds the field to two digits, for example 105 gives "05".
  if (numbered) std::snprintf(field, sizeof field, "%02d", station % 100);
  return selection_route_text(numbered ? std::string_view(field) : std::string_view("EE"), route);
}

IpunitRouteDialog::IpunitRouteDialog(plclink::OpenRecord& record, const char* program_key,
                                     std::string caller_text, bool view_only, int station,
                                     std::string route_text)
    : record_(record),
      program_key_(program_key),
      caller_text_(std::move(caller_text)),
      view_only_(view_only),
      mode_((record.link_mode & 1) != 0 ? kKindOwn : kKindRoute1),
      station_(station),
      route_text_(std::move(route_text)) {
  const std::size_t mark = route_text_.find(kSelectionCommand);
  // The route digit is the second character after "#0C", and it must exist; for example "#0Cx3"
  // gives "03", route 3. A value of 0 or an unreadable one gives route 1.
  if (mark != std::string::npos && mark + kSelectionCommand.size() + 1 < route_text_.size()) {
    mode_ = kKindRoute1;
    const int digit = hex_pair(std::string("0") + route_text_[mark + kSelectionCommand.size() + 1], 0);
    route_number_ = digit > 0 ? digit : 1;
    routes_enabled_ = true;
  } else {
    // Without a selection command, own mode is used and the incoming route text is dropped.
    route_text_.clear();
    mode_ = kKindOwn;
    routes_enabled_ = false;
  }
  build_station_list();
}

std::string IpunitRouteDialog::title() const {
  std::string title = dialog_caption(kIpunitRouteDialogId);
  if (!caller_text_.empty()) title += " - " + caller_text_;
  return title;
}

void IpunitRouteDialog::build_station_list() {
  stations_.clear();
  if (route_chosen()) {
    for (int s = 1; s <= kIpunitStationsMost; ++s) stations_.push_back(s);
    // The station passed in is preselected when it lies in 1 to 63, else station 1.
    station_index_ = station_ >= 1 && station_ <= kIpunitStationsMost ? station_ - 1 : 0;
  } else {
    stations_.push_back(0);
    station_index_ = 0;
  }
}

void IpunitRouteDialog::mode_changed(int mode) {
  // A refused selection keeps OK off until the user changes the choice.
  if (mode != mode_ && !ok_enabled_) ok_enabled_ = true;
  mode_ = mode;
  build_station_list();
}

void IpunitRouteDialog::choose_no_route() {
  routes_enabled_ = false;
  route_number_ = 0;
  mode_changed(kKindOwn);
}

void IpunitRouteDialog::choose_route() {
  routes_enabled_ = true;
  route_number_ = 1;
  mode_changed(kKindRoute1);
}

void IpunitRouteDialog::select_station(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < stations_.size()) station_index_ = index;
}

void IpunitRouteDialog::select_route(int route) {
  if (route >= 1 && route <= kIpunitRoutesMost) route_number_ = route;
}

void IpunitRouteDialog::ok() {
  if (!ok_enabled()) return;
  // In own mode the list holds only station 0.
  station_ = stations_.empty() ? 0 : stations_[static_cast<std::size_t>(station_index_)];
  if (!route_chosen()) {
    if (record_.task_number != 0) QorTaskClrLCArea(record_.task_number);
    route_text_.clear();
  } else if (record_.task_number != 0) {
    const int result = Qor0C_02(&record_, static_cast<std::int16_t>(station_),
                                static_cast<std::int16_t>(route_number_));
    if (result != plclink::kOk) {
      warn_result(record_, program_key_, result);
      // OK stays off until mode_changed sees a different mode; choosing another station or route
      // does not turn it back on.
      ok_enabled_ = false;
      return;
    }
    ok_enabled_ = true;
    route_text_ = task_route(record_);
  } else {
    route_text_ = ipunit_selection_text(record_.port_kind, station_, route_number_);
  }
  // Every successful branch stores the mode in link_mode.
  record_.link_mode = static_cast<std::int16_t>(mode_);
  end_code_ = kOk;
}

}  // namespace commsetup
