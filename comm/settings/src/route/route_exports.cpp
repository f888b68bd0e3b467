/*
 * Runs the station and route entry points: the IP-unit route dialog, the station designation
 * dialog and the online hierarchy walk. Each public entry point takes the station lock and, when
 * the lock is held, refuses with a busy warning. Each works on a CRouteModel or dialog holding a
 * copy of the caller's OpenRecord. On success it writes results back through the caller's
 * pointers: the chosen station and route text, and for the online walk a 64-bit station map in two
 * 32-bit words plus 26 status bytes. run_hbx_online reads the own station's unit table first, then
 * either opens the hierarchy dialog or probes the route through the link unit it arrived by.
 */
#include "route/route_exports.h"

#include <cstring>

#include "frame/library_state.h"
#include "frame/result_message.h"
#include "frame/texts.h"
#include "plccmd/dialogs.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/network.h"
#include "plclink/routing_api.h"
#include "plcresources/res_dll.h"
#include "route/hierarchy_dialog.h"
#include "route/ipunit_route_dialog.h"
#include "route/route_ui.h"
#include "route/station_dialog.h"
#include "route/station_lock.h"

namespace commsetup {
namespace {

// Returned by run_ipunit_route_set when no dialog can be shown, where the other entry points
// return kRouteResultRefused.
constexpr int kDialogFailed = -1;
// A line_word4 of this value on an Ethernet port sends the call to the IP-unit route dialog
// instead of the hierarchy or station dialog.
constexpr int kHeaderUsesUnit = 1;
// A caller's route text longer than this many characters is discarded and rebuilt from the open
// task.
constexpr int kCallerTextMost = 118;
constexpr std::size_t kReplyBuffer = 2050;
// The status block is 26 bytes read as hex pairs from character 21 of the "#MH00" reply, so it
// spans characters 21 to 72; kStateAt is the pair tested before a one-station map is assumed.
constexpr std::size_t kStatusBytes = 26;
constexpr std::size_t kStatusAt = 21;
constexpr std::size_t kStateAt = 3;
// A caller's route text must be longer than this to be replayed with its own hops.
constexpr std::size_t kLongRoute = 16;

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }


// Reads the route text stored for the record's task, with its check code, through a model that is
// given only the record; with no task open it returns that model's working text.
std::string task_route_of(const plclink::OpenRecord& record) {
  CRouteModel model;
  model.record = record;
  return model.task_route_text();
}

// The hierarchy dialog of HbxOnLine: a walk from the PLC on the line (its
// CPU port when `arrival` is 0, else the link unit it came in through);
// Confirm hands back the route, with a station map when one is asked for.
int run_online_hierarchy(const OnlineCall& call, int arrival) {
  plclink::OpenRecord& record = *call.record;
  // An IP-unit line has its own route dialog, so the walk is refused with a warning.
  if (plclink::is_ethernet_port(record.port_kind) && record.line_word4 == kHeaderUsesUnit) {
    warn_result(record, call.program_key, kCodeNotForIpunit);
    return kRouteResultRefused;
  }
  const bool map_requested = call.station_map != nullptr;
  // Both map words are cleared up front, so a refusal or Cancel leaves the caller an empty map.
  if (map_requested) call.station_map[0] = call.station_map[1] = 0;
  int unit_station = call.unit_station != nullptr ? *call.unit_station : 0;
  // Any station outside 0-99 that is not the link-unit or all-stations marker starts the dialog at
  // 0.
  if (!((unit_station >= 0 && unit_station <= 99) || unit_station == kStationLinkUnit || unit_station == kStationAll)) {
    unit_station = 0;
  }
  std::string text = read_route_buffer(call.route_text);
  // Only texts whose characters 4-5 read "0C" or "LC" are kept; any other text of five or more
  // characters starts the walk with no route.
  if (text.size() >= 5 && text.substr(4, 2) != "0C" && text.substr(4, 2) != "LC") text.clear();
  plcresources::CResDll resources;
  resources.Load(&record, kResourceBaseName);
  RouteUi& ui = route_ui();
  // No dialog can be shown: the user is told and the call is refused.
  if (!ui.can_show_dialogs()) {
    ui.notify(application_title(), kCannotCreateDialog);
    return kRouteResultRefused;
  }
  CRouteModel model;
  model.record = record;
  model.caller_record = &record;
  model.caption = text_or_empty(call.program_key);
  model.caller_name = text_or_empty(call.caller_text);
  model.station = unit_station;
  model.chosen_station = unit_station;
  model.input_route_text = text;
  model.working_route_text = text;
  model.help_file = text_or_empty(call.help_file);
  model.help_context = call.help_context;
  // Arriving through a link unit starts the walk at that unit rather than at the CPU, and
  // cpu_target is cleared for it.
  model.kind = arrival == 0 ? kKindViaCpu : kKindViaUnit;
  model.cpu_target = arrival == 0 ? 1 : 0;
  if (arrival != 0) {
    std::string reply;
    // The link address of the unit the line came in through gives the route head; an unreadable
    // hex pair (negative) leaves it 0.
    model.read_link_address(kStationLinkUnit, &reply);
    model.route_head = std::max(hex_pair(reply, kLinkHeadAt), 0);
  }
  HierarchyDialog dialog(model, false, false);
  if (!dialog.open()) return kRouteResultRefused;
  const int result = ui.run_hierarchy_dialog(dialog);
  // Cancel is passed back as is; any other non-OK result becomes kRouteResultRefused.
  if (result != HierarchyDialog::kOk) return result == HierarchyDialog::kCancel ? result : kRouteResultRefused;
  int station = model.station;
  // With a map asked for, the route keeps the probe function so the station map can still be read
  // along it; otherwise it is made final.
  std::string route = with_function(model.input_route_text, map_requested ? kFunctionProbe : kFunctionFinal);
  std::uint64_t map = 0;
  std::array<std::uint8_t, kStatusBytes> status{};
  if (map_requested) {
    // The unit of the chosen cell: its station, its network's map and
    // status, read along the route to it.
    station = dialog.confirmed_unit();
    model.parse_route_text(route);
    // The probe goes out through the CPU or through the arrival unit, matching how the walk
    // started, with the hops just parsed from the route.
    if (arrival == 0) model.send_cpu_route_probe(model.relay_stations.data(), model.relay_positions.data());
    else model.send_unit_route_probe(model.relay_stations.data(), model.relay_positions.data());
    char reply[kReplyBuffer] = {};
    // A failed probe's core code is reported in place of the map read.
    int read = model.failure != 0 ? model.result : plclink::kOk;
    // Reads the map of the confirmed unit's network; the reply carries the station map from kMapAt
    // and the status pairs from kStatusAt.
    if (read == plclink::kOk) read = QorMH00(&model.record, static_cast<std::int16_t>(station), 6, 0, reply);
    if (read != plclink::kOk) {
      warn_result(record, call.program_key, read);
      return kRouteResultRefused;
    }
    if (!parse_station_map(reply, map)) map = 0;
    // With no map in the reply, only the unit's own station is marked: station 3 gives bit 2, that
    // is 0x4.
    if (map == 0 && station >= 1 && station <= 64) map = std::uint64_t{1} << (station - 1);
    for (std::size_t i = 0; i < kStatusBytes; ++i) {
      const int byte = hex_pair(reply, kStatusAt + 2 * i);
      status[i] = static_cast<std::uint8_t>(byte < 0 ? 0 : byte);
    }
  }
  // The caller's record takes the model's copy, with any changes the dialog made, except its task
  // number, which stays the caller's.
  const std::int16_t task = record.task_number;
  record = model.record;
  record.task_number = task;
  if (call.unit_station != nullptr) *call.unit_station = static_cast<std::int16_t>(station);
  write_route_buffer(call.route_text, route);
  if (map_requested) {
    // Low 32 bits first: a map with only station 33 set gives words 0 and 1.
    call.station_map[0] = static_cast<std::int32_t>(map & 0xFFFFFFFFu);
    call.station_map[1] = static_cast<std::int32_t>(map >> 32);
  }
  if (call.status != nullptr && map_requested) std::copy(status.begin(), status.end(), call.status);
  // Confirm's result, so the caller can tell it from kRouteResultRefused.
  return result;
}

}  // namespace

// Shows the IP-unit route dialog for `record`. On OK it stores the chosen station in the caller's
// pointer and the task, and writes or clears the caller's route text; any other result leaves them
// untouched.
int run_ipunit_route_set(plclink::OpenRecord& record, WindowId parent, const char* program_key,
                         const char* caller_text, bool view_only, std::int16_t* station,
                         char* route_text) {
  plcresources::CResDll resources;
  resources.Load(&record, kResourceBaseName);
  create_dialog_font(record.language);
  // Holds the application title for the call; it is restored explicitly when the lock check fails
  // and after the dialog closes.
  ApplicationTitle title(text_or_empty(program_key));
  int chosen_station = station != nullptr ? *station : 0;
  // Only one station dialog may run at a time; a caller that cannot take the lock gets the busy
  // warning.
  const std::optional<StationLock> lock = StationLock::take();
  if (!lock) {
    title.restore();
    warn_result(record, program_key, kCodeBusy);
    return kRouteResultRefused;
  }
  // A record with no link mode is treated as the own station.
  if (record.link_mode == 0) record.link_mode = kKindOwn;
  std::string text;
  if (route_text != nullptr) {
    text = read_route_buffer(route_text);
    // An empty or over-long caller text is replaced by the open task's route and unit number; with
    // no task the dialog starts at station 0 with no route.
    if (text.empty() || text.size() > static_cast<std::size_t>(kCallerTextMost)) {
      text.clear();
      if (record.task_number != 0) {
        if (const plclink::TaskBlock* block = QorTaskGetDataHandle(record.task_number)) {
          chosen_station = block->unit_number;
        }
        text = task_route_of(record);
      } else {
        chosen_station = 0;
      }
      // Only a task route containing "#0C" is offered to the dialog.
      if (text.find("#0C") == std::string::npos) text.clear();
    }
  }
  RouteUi& ui = route_ui();
  if (!ui.can_show_dialogs()) {
    ui.notify(application_title(), kCannotCreateDialog);
    return kDialogFailed;
  }
  IpunitRouteDialog dialog(record, program_key, text_or_empty(caller_text), view_only, chosen_station, text);
  const int result = ui.run_ipunit_route_dialog(dialog, parent);
  title.restore();
  if (result == IpunitRouteDialog::kOk) {
    if (station != nullptr) *station = static_cast<std::int16_t>(dialog.station());
    // The task's unit number is set even when the caller passed no station pointer.
    QorSetTaskUnitNo(&record, dialog.station());
    if (route_text != nullptr) {
      // An empty route from the dialog clears the caller's text rather than writing an empty one.
      if (dialog.route_text().empty()) {
        // Zero bytes over the old text, never past the buffer.
        const std::size_t old = std::strlen(std::string(read_route_buffer(route_text)).c_str());
        std::memset(route_text, 0, std::min(old + 1, kRouteBufferSize));
      } else {
        write_route_buffer(route_text, dialog.route_text());
      }
    }
  }
  return result;
}

// Shows the station designation dialog, or the IP-unit route dialog for an Ethernet line whose
// header uses the unit. OK and Cancel are returned as the dialog gave them; any other result
// becomes kRouteResultRefused.
int run_station_designation(const StationCall& call) {
  plclink::OpenRecord& record = *call.record;
  int station = entry_station(call.station != nullptr ? *call.station : 0, record.link_mode);
  if (record.port_kind == plclink::kPortEthernet && record.line_word4 == kHeaderUsesUnit) {
    // The IP-unit dialog works on a local copy; the caller's station changes only on OK.
    std::int16_t ipunit_station = static_cast<std::int16_t>(station);
    const int result = run_ipunit_route_set(record, call.parent, call.program_key, call.caller_text,
                                            call.view_only != 0, &ipunit_station, call.route_text);
    if (result == IpunitRouteDialog::kOk && call.station != nullptr) *call.station = ipunit_station;
    return result;
  }
  create_dialog_font(record.language);
  std::int16_t local_station = static_cast<std::int16_t>(station);
  CRouteModel model;
  model.record = record;
  model.caller_record = &record;
  model.caption = text_or_empty(call.program_key);
  model.caller_name = text_or_empty(call.caller_text);
  model.station = station;
  model.chosen_station = station;
  // The model writes the chosen station here during the dialog, and it is copied to the caller
  // whatever the dialog returns.
  model.station_out = &local_station;
  // The model clears this caller buffer directly when the user falls back to the own station.
  model.caller_route_buffer = call.route_text;
  model.help_file = text_or_empty(call.help_file);
  model.help_context = call.help_context;
  model.help_context2 = call.second_context;
  ApplicationTitle title(model.caption);
  std::string text = read_route_buffer(call.route_text);
  // A route text not of the "0C" or "LC" form is also cleared in the caller's buffer, so it is not
  // offered again.
  if (text.size() >= 5 && text.substr(4, 2) != "0C" && text.substr(4, 2) != "LC") {
    text.clear();
    call.route_text[0] = '\0';
  }
  model.input_route_text = text;
  model.working_route_text = text;
  const std::optional<StationLock> lock = StationLock::take();
  if (!lock) {
    model.show_warning(kCodeBusy);
    return kRouteResultRefused;
  }
  // The default link mode is applied after the model copied the record, so the model's kind
  // carries it but the model's record does not.
  if (record.link_mode == 0) record.link_mode = kKindOwn;
  model.kind = record.link_mode;
  plcresources::CResDll resources;
  resources.Load(&record, kResourceBaseName);
  RouteUi& ui = route_ui();
  if (!ui.can_show_dialogs()) {
    ui.notify(application_title(), kCannotCreateDialog);
    return kRouteResultRefused;
  }
  StationDialog dialog(model, call.view_only != 0, call.second_view != 0);
  const int result = ui.run_station_dialog(dialog, call.parent);
  if (call.station != nullptr) *call.station = local_station;
  return result == StationDialog::kOk || result == StationDialog::kCancel ? result : kRouteResultRefused;
}

// Starts an online walk from the PLC on the line. It clears an earlier probe route and reads the
// own station's unit table. It then either opens the hierarchy dialog or, for mode 1 through a
// link unit, probes the route and reads that unit's network map and status without a dialog,
// returning 1 on that path.
int run_hbx_online(const OnlineCall& call) {
  plclink::OpenRecord& record = *call.record;
  create_dialog_font(record.language);
  ApplicationTitle title(text_or_empty(call.program_key));
  const std::optional<StationLock> lock = StationLock::take();
  if (!lock) {
    warn_result(record, call.program_key, kCodeBusy);
    return kRouteResultRefused;
  }
  // A serial line's settings are detected first; if that fails the walk is refused without a
  // message.
  if (record.port_kind == plclink::kPortSerial && QorComAutoSet(&record, 0, nullptr) != plclink::kOk) {
    return kRouteResultRefused;
  }
  // The task's current route is used first; the caller's text is used only when the task yields
  // none.
  std::string current = task_route_of(record);
  if (current.empty()) current = read_route_buffer(call.route_text);
  // Characters 8-9 hold the route text's function field.
  if (current.size() >= 10 && current.substr(8, 2) == "08") {
    // The probe route of an earlier walk is switched off first.
    char reply[kReplyBuffer] = {};
    // When the link unit answers, the final route is sent through it with no hops; otherwise it
    // goes through the own station's CPU. Neither result is checked.
    if (QorHLA(&record, kStationLinkUnit, reply) == plclink::kOk) {
      QorLC2(&record, kStationLinkUnit, 0, kFunctionFinal, kAreaUnit, 0, 0, nullptr, nullptr);
    } else {
      QorLC2(&record, kStationOwn, 1, kFunctionFinal, kAreaCpu, 0, 0, nullptr, nullptr);
    }
  }
  std::array<plclink::NetworkTableEntry, plclink::kNetworkUnitsMost> table{};
  std::uint16_t count = 0;
  std::int16_t arrival = 0;
  // Reads the own station's unit table; `arrival` is the position of the unit the line came in
  // through, 0 for the CPU port.
  const int read = Qor34(&record, kStationOwn, table.data(), &count, &arrival);
  if (read != plclink::kOk) {
    warn_result(record, call.program_key, read);
    return kRouteResultRefused;
  }
  // Arrival through the CPU, or any mode but 1, goes to the hierarchy dialog.
  if (arrival == 0 || call.mode != 1) return run_online_hierarchy(call, arrival);
  int unit_station = kStationLinkUnit;
  // The station of the hierarchy link unit at the arrival position is used; if none matches, the
  // link-unit marker stays, and with several matches the last one wins.
  for (std::size_t i = 0; i < count && i < table.size(); ++i) {
    if (table[i].kind == 2 && table[i].sequence == arrival) unit_station = table[i].value;
  }
  const std::string caller = read_route_buffer(call.route_text);
  const ParsedRoute parsed = parse_route_text(caller);
  int result = plclink::kOk;
  // A caller route over 16 characters that parses is replayed with its hops, and the caller's
  // station then overrides the one found in the table.
  if (caller.size() > kLongRoute && parsed.form != RouteForm::none) {
    std::array<std::uint8_t, kRelayHopsMost> stations{};
    std::array<std::uint8_t, kRelayHopsMost> positions{};
    for (int i = 0; i < parsed.hops.count; ++i) {
      stations[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(parsed.hops.stations[static_cast<std::size_t>(i)]);
      positions[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(parsed.hops.positions[static_cast<std::size_t>(i)]);
    }
    result = QorLC2(&record, kStationLinkUnit, 0, kFunctionProbe, kAreaUnit, 0,
                    static_cast<std::uint8_t>(parsed.hops.count), stations.data(), positions.data());
    if (call.unit_station != nullptr) unit_station = *call.unit_station;
  } else {
    result = QorLC2(&record, kStationLinkUnit, 0, kFunctionProbe, kAreaUnit, 0, 0, nullptr, nullptr);
  }
  // Taken right after the probe is sent, so the caller gets the route as the task now holds it.
  const std::string result_text = task_route_of(record);
  char reply[kReplyBuffer] = {};
  if (result == plclink::kOk) result = QorHLA(&record, kStationLinkUnit, reply);
  if (result == plclink::kOk) {
    // The link-address reply only shows that the unit answers; the buffer is cleared so the map
    // parse sees only the "#MH00" reply.
    std::memset(reply, 0, sizeof reply);
    result = QorMH00(&record, static_cast<std::int16_t>(unit_station), 6, 0, reply);
  }
  if (result != plclink::kOk) {
    warn_result(record, call.program_key, result);
    return kRouteResultRefused;
  }
  std::uint64_t map = 0;
  if (!parse_station_map(reply, map)) map = 0;
  // With no map, the unit's own bit is set only when the state pair at kStateAt reads 0 or 1 and
  // the station is 1-64.
  if (map == 0 && hex_pair(reply, kStateAt) >= 0 && hex_pair(reply, kStateAt) < 2 && unit_station >= 1 &&
      unit_station <= 64) {
    map = std::uint64_t{1} << (unit_station - 1);
  }
  if (call.unit_station != nullptr) *call.unit_station = static_cast<std::int16_t>(unit_station);
  if (call.station_map != nullptr) {
    call.station_map[0] = static_cast<std::int32_t>(map & 0xFFFFFFFFu);
    call.station_map[1] = static_cast<std::int32_t>(map >> 32);
  }
  if (call.status != nullptr) {
    for (std::size_t i = 0; i < kStatusBytes; ++i) {
      const int byte = hex_pair(reply, kStatusAt + 2 * i);
      call.status[i] = static_cast<std::uint8_t>(byte < 0 ? 0 : byte);
    }
  }
  write_route_buffer(call.route_text, result_text);
  return 1;
}

}  // namespace commsetup
