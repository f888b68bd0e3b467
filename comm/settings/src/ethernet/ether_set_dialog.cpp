/*
 * Edits the Ethernet connection fields of the working record through text fields: title, own
 * address, port and station, destination address, port and station, unit header, and two
 * time-outs. on_open fills the fields from the record or from freshly read port settings, then
 * applies the rules of the tool in use. The fields can also be filled from the list dialog, from
 * the chooser of running tasks, or reset by press_initialise. press_ok checks the fields in order
 * and hands a filled copy of the record to finish_ok. Several steps change the working record
 * directly, so on_open keeps a copy of it that press_cancel puts back.
 */
#include "ethernet/ether_set_dialog.h"

#include <algorithm>
#include <array>

#include "dialogs/dialog_values.h"
#include "dialogs/transfer_dialog.h"
#include "ethernet/ether_entry.h"
#include "ethernet/ether_list_dialog.h"
#include "ethernet/ether_list_file.h"
#include "ethernet/ethernet_ids.h"
#include "plccmd/dialogs.h"
#include "plclink/codes.h"
#include "plclink/ipunit_entry.h"
#include "plclink/settings.h"

namespace commsetup {
namespace {

constexpr std::size_t kTitleChars = 38;
constexpr std::size_t kStoredTitleChars = 39;
constexpr std::int16_t kHeaderUnit = 1;
constexpr std::int16_t kHeaderWithoutUnit = 2;
constexpr std::uint16_t kTransferRouted = 0x8000;
constexpr std::int16_t kUnitNotSet = -1;
constexpr const char* kDefaultTitle = "Default";
constexpr const char* kFixedEndpointAddress = "192.168.0.2";
constexpr int kFixedEndpointPort = 8600;
constexpr int kChooserChosen = 1;

// The chooser of running tasks fills the image of one entry; its block is
// held two bytes larger than the entry, as callers have always passed it.
struct ChooserBlock {
  plclink::IpunitEntry entry;
  std::uint8_t spare[2];
};
static_assert(sizeof(ChooserBlock) == 96);

// Strips only spaces and tabs at both ends; text made only of blanks becomes empty.
std::string trimmed(std::string text) {
  const auto not_blank = [](char c) { return c != ' ' && c != '\t'; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_blank));
  text.erase(std::find_if(text.rbegin(), text.rend(), not_blank).base(), text.end());
  return text;
}

// Controls that are disabled whenever the dialog is view-only, before any other rule is applied.
constexpr std::array<int, 15> kViewOnlyDisabled = {
    kIdOk, kIdSetInitialise, kIdNetworkType, kIdSetOwnAddress, kIdSetOwnPort, kIdSetOwnStation,
    kIdSetDestAddress, kIdSetDestPort, kIdSetDestStation, kIdSetBrowse, kIdSetTitle, kIdSetTimeout,
    kIdSetConnectTimeout, kIdSetUseUnit, kIdSetAutoAddress};
// The station edits with their labels and range texts. These are enabled by the unit check box and
// hidden for the fixed-endpoint tool.
constexpr std::array<int, 6> kStationControls = {kIdSetOwnStationLabel, kIdSetOwnStation, kIdSetOwnStationRange,
                                                 kIdSetDestStationLabel, kIdSetDestStation, kIdSetDestStationRange};

template <std::size_t N>
bool among(const std::array<int, N>& group, int control) {
  return std::find(group.begin(), group.end(), control) != group.end();
}

}  // namespace

EtherSetDialog::EtherSetDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogEthernet, kind, run, help_context, flags), title(kDefaultTitle) {}

// Field mapping: text2 holds the title, text1 the own address, line_word2 the own port,
// port_number the own station, unit_name the destination address, unit_word the destination port
// and line_word3 the destination station. A stored value that fails its check shows a default
// instead: own port 0, own station 64, destination port 1025 or destination station 1.
void EtherSetDialog::take_values(const plclink::OpenRecord& source) {
  title = trimmed(field_text(source.text2));
  auto_address = source.ip_auto != 0;
  own_address = trimmed(field_text(source.text1));
  if (own_address.empty()) own_address = computer_address_;
  own_port = std::to_string(own_port_valid(source.line_word2) ? int{source.line_word2} : 0);
  own_station = std::to_string(station_valid(source.port_number) ? int{source.port_number} : 64);
  dest_address = trimmed(field_text(source.unit_name));
  dest_port = std::to_string(dest_port_valid(source.unit_word) ? int{source.unit_word} : 1025);
  dest_station = std::to_string(station_valid(source.line_word3) ? int{source.line_word3} : 1);
  // Only header value 1 counts as using the unit.
  use_unit = source.line_word4 == kHeaderUnit;
  timeout = shown_ether_timeout(source.timeout);
  connect_timeout = shown_connect_timeout(source.connect_time);
}

void EtherSetDialog::on_open() {
  // Saved before any step below writes into the working record, so Cancel can undo those writes.
  initial_ = record();
  computer_address_ = address_text(commsetup::own_address());
  focus_ = 0;
  bool from_working = true;
  plclink::OpenRecord source{};
  if (!settings_read()) {
    if (kind_unchanged()) {
      source = record();
    } else {
      source = fresh_record();
      source.port_kind = plclink::kPortEthernet;
      read_port_settings(source);
      from_working = false;
    }
    take_values(source);
  }
  // For kind 12, the routing fields always come from the port settings. They are read fresh unless
  // source already is a fresh read, which includes the case where the settings were already read
  // and source was never filled. The working record takes these five route fields, and the
  // transfer box follows route_kind.
  if (is_kind12()) {
    if (from_working) {
      source = fresh_record();
      source.port_kind = plclink::kPortEthernet;
      read_port_settings(source);
    }
    transfer = source.route_kind != plclink::kRouteNone;
    plclink::OpenRecord& working = record();
    working.route_kind = source.route_kind;
    working.routing_route = source.routing_route;
    working.routing_unit = source.routing_unit;
    working.dest_route = source.dest_route;
    working.dest_unit = source.dest_unit;
  }
  // Automatic addressing overrides whatever own address was taken above.
  if (auto_address) own_address = computer_address_;
  unit_box_enabled_ = true;
  switch (tool_kind(tool())) {
    // The fixed-frame tool turns the unit off and locks the box, except for kind 12 with transfer
    // on.
    case kToolFixedFrame:
      if (!(is_kind12() && transfer)) {
        use_unit = false;
        unit_box_enabled_ = false;
        record().line_word4 = kHeaderWithoutUnit;
      }
      break;
    case kToolWithoutUnit:
    case kToolWithoutUnit2:
      use_unit = false;
      unit_box_enabled_ = false;
      record().line_word4 = kHeaderWithoutUnit;
      record().use_qornet = 0;
      break;
    // The fixed-endpoint tool fixes own port 0, takes the destination port from the record, and
    // writes stations 64 and 1 with header value 2 into the working record.
    case kToolFixedEndpoint:
      use_unit = false;
      own_port = "0";
      dest_port = std::to_string(record().unit_word);
      record().line_word4 = kHeaderWithoutUnit;
      record().port_number = 64;
      record().line_word3 = 1;
      break;
    default:
      break;
  }
}

void EtherSetDialog::type_title(const std::string& text) { title = cut_text(text, kTitleChars); }

// Acts only for kind 12 while no route is set yet. It then marks the route with 0x8000, clears the
// routing and destination units to -1, and stores the unit choice in dest_route.
void EtherSetDialog::apply_use_unit() {
  plclink::OpenRecord& working = record();
  if (is_kind12() && working.route_kind == plclink::kRouteNone) {
    working.route_kind = kTransferRouted;
    working.routing_route = 0;
    working.routing_unit = kUnitNotSet;
    working.dest_route = use_unit ? 1 : 0;
    working.dest_unit = kUnitNotSet;
  }
}

void EtherSetDialog::toggle_use_unit() {
  use_unit = !use_unit;
  apply_use_unit();
}

void EtherSetDialog::toggle_auto_address() {
  auto_address = !auto_address;
  if (auto_address) own_address = computer_address_;
}

// Turning transfer off also clears the unit and locks its box. Turning it on marks a route when
// none is set yet.
void EtherSetDialog::toggle_transfer() {
  transfer = !transfer;
  if (!transfer) {
    unit_box_enabled_ = false;
    use_unit = false;
  } else {
    if (record().route_kind == plclink::kRouteNone) record().route_kind = kTransferRouted;
    unit_box_enabled_ = true;
  }
  apply_use_unit();
}

void EtherSetDialog::press_transfer_settings() {
  TransferDialog dialog(record(), use_unit ? 1 : 0);
  dialog.open();
  settings_ui().run_transfer_dialog(dialog);
}

// Only OK with a chosen entry changes the fields; Cancel leaves them as they were.
void EtherSetDialog::press_list() {
  EtherListDialog list({&record(), run_.program_key, flags()});
  list.open();
  if (settings_ui().run_sub_dialog(list) != kIdOk || !list.chosen()) return;
  const CEtherDataObj& entry = *list.chosen();
  const int tool_code = tool_kind(tool());
  title = entry.title;
  // The fixed-endpoint tool keeps its own stations and takes the fixed ports instead, set at the
  // end of this function. The fixed-frame tool never takes the unit from the entry.
  if (tool_code != kToolFixedEndpoint) {
    own_port = std::to_string(entry.own_port);
    own_station = std::to_string(entry.own_station);
    dest_port = std::to_string(entry.dest_port);
    dest_station = std::to_string(entry.dest_station);
    use_unit = tool_code == kToolFixedFrame ? false : entry.unit != 0;
  }
  dest_address = entry.dest_address_text();
  timeout = shown_ether_timeout(entry.timeout);
  connect_timeout = shown_connect_timeout(entry.connect_timeout);
  if (tool_code == kToolFixedEndpoint) {
    own_port = "0";
    dest_port = std::to_string(kFixedEndpointPort);
  }
}

void EtherSetDialog::fail(int code, int control) {
  focus_ = control;
  show_result(code);
}

// No range checks are done here; the entry is appended to the file as typed.
void EtherSetDialog::press_add_to_list() {
  // Digits only reach the edits; an empty one cannot be taken.
  const auto own = edit_number(own_port);
  const auto own_st = edit_number(own_station);
  const auto dest = edit_number(dest_port);
  const auto dest_st = edit_number(dest_station);
  if (!own) return fail(kErrOwnPortRange, kIdSetOwnPort);
  if (!own_st) return fail(kErrStationRange, kIdSetOwnStation);
  if (!dest) return fail(kErrDestPortRange, kIdSetDestPort);
  if (!dest_st) return fail(kErrStationRange, kIdSetDestStation);
  // The new entry already carries this computer's address and the current stamp.
  CEtherDataObj entry = new_ether_entry();
  entry.title = title;
  entry.own_port = static_cast<std::uint32_t>(*own);
  entry.own_station = static_cast<std::uint8_t>(*own_st);
  entry.set_dest_address(dest_address);
  entry.dest_port = static_cast<std::uint32_t>(*dest);
  entry.dest_station = static_cast<std::uint8_t>(*dest_st);
  entry.timeout = static_cast<std::uint16_t>(timeout);
  entry.connect_timeout = static_cast<std::uint16_t>(connect_timeout);
  entry.unit = use_unit ? 1 : 0;
  const int code = append_ether_entry(entry);
  // Success shows kMsgAddedToList, and a failure shows the file's error code.
  show_result(code == 0 ? kMsgAddedToList : code);
}

// Resets the fields to the same defaults a new list entry uses. Tools without a unit also turn the
// unit off and clear use_qornet in the working record.
void EtherSetDialog::press_initialise() {
  const int tool_code = tool_kind(tool());
  title = kDefaultTitle;
  own_port = "0";
  if (tool_code == kToolFixedEndpoint) {
    dest_address = kFixedEndpointAddress;
    dest_port = std::to_string(kFixedEndpointPort);
  } else {
    own_station = "64";
    dest_port = "1025";
    dest_station = "1";
    dest_address.clear();
    // The fixed-frame tool keeps its current unit choice.
    if (tool_code != kToolFixedFrame) use_unit = true;
  }
  timeout = kDefaultEtherTimeout;
  connect_timeout = kDefaultConnectTimeout;
  if (tool_without_unit(tool_code)) {
    use_unit = false;
    unit_box_enabled_ = false;
    record().line_word4 = kHeaderWithoutUnit;
    record().use_qornet = 0;
  }
}

void EtherSetDialog::press_browse() {
  // Builds a filled copy of the record for the chooser, in which edits that do not parse count as
  // 0. The working record is not changed.
  plclink::OpenRecord copy = record();
  set_field(copy.text2, cut_text(title, kStoredTitleChars));
  set_field(copy.text1, own_address);
  copy.line_word2 = static_cast<std::uint16_t>(edit_number(own_port).value_or(0));
  copy.port_number = static_cast<std::int16_t>(edit_number(own_station).value_or(0));
  set_field(copy.unit_name, dest_address);
  copy.unit_word = static_cast<std::int16_t>(edit_number(dest_port).value_or(0));
  copy.line_word3 = static_cast<std::int16_t>(edit_number(dest_station).value_or(0));
  copy.line_word4 = use_unit ? kHeaderUnit : kHeaderWithoutUnit;
  copy.timeout = static_cast<std::uint32_t>(timeout);
  copy.connect_time = connect_timeout;
  ChooserBlock block{};
  // The fields change only when the chooser returns 1. The title and the connection time-out are
  // never taken from its result.
  if (QorGetTcpIpData(&copy, &block.entry) != kChooserChosen) return;
  const plclink::IpunitEntry& e = block.entry;
  own_port = std::to_string(e.computer_port);
  own_station = std::to_string(e.computer_station);
  dest_address = field_text(e.unit_address);
  dest_port = std::to_string(e.unit_port);
  dest_station = std::to_string(e.unit_station);
  timeout = shown_ether_timeout(e.timeout);
  // The fixed-frame tool keeps its unit choice; other tools follow the header from the chooser.
  if (tool_kind(tool()) != kToolFixedFrame) use_unit = e.header == kHeaderUnit;
}

void EtherSetDialog::press_ok() {
  // A view-only dialog never writes.
  if (view_only()) return;
  plclink::OpenRecord copy = record();
  copy.port_kind = plclink::kPortEthernet;
  set_field(copy.text2, cut_text(title, kStoredTitleChars));
  copy.ip_auto = auto_address ? 1 : 0;
  if (auto_address) own_address = computer_address_;
  set_field(copy.text1, own_address);
  // Each number is checked before it is stored, in field order, so the first bad field gets the
  // message and the focus. Text that does not parse becomes -1 for the range check.
  const long long own = edit_number(own_port).value_or(-1);
  if (!own_port_valid(own)) return fail(kErrOwnPortRange, kIdSetOwnPort);
  copy.line_word2 = static_cast<std::uint16_t>(own);
  const long long own_st = edit_number(own_station).value_or(-1);
  if (!station_valid(own_st)) return fail(kErrStationRange, kIdSetOwnStation);
  copy.port_number = static_cast<std::int16_t>(own_st);
  set_field(copy.unit_name, dest_address);
  const long long dest = edit_number(dest_port).value_or(-1);
  if (!dest_port_valid(dest)) return fail(kErrDestPortRange, kIdSetDestPort);
  copy.unit_word = static_cast<std::int16_t>(dest);
  const long long dest_st = edit_number(dest_station).value_or(-1);
  if (!station_valid(dest_st)) return fail(kErrStationRange, kIdSetDestStation);
  copy.line_word3 = static_cast<std::int16_t>(dest_st);
  copy.line_word4 = use_unit ? kHeaderUnit : kHeaderWithoutUnit;
  if (!ether_timeout_valid(timeout)) return fail(kErrTimeoutRange, kIdSetTimeout);
  copy.timeout = static_cast<std::uint32_t>(timeout);
  if (!connect_timeout_valid(connect_timeout)) return fail(kErrTimeoutRange, kIdSetConnectTimeout);
  copy.connect_time = connect_timeout;
  focus_ = 0;
  // Kind 12 without transfer clears the route in the copy.
  if (is_kind12() && !transfer) copy.route_kind = plclink::kRouteNone;
  const plclink::OpenRecord& old = record();
  // Two change flags go to finish_ok. route_differs covers the own station and port and the
  // destination address, port and station. differs covers the unit header and the time-out. The
  // connection time-out and the title are in neither flag.
  const bool route_differs = copy.port_number != old.port_number || copy.line_word2 != old.line_word2 ||
                             field_text(copy.unit_name) != field_text(old.unit_name) ||
                             copy.unit_word != old.unit_word || copy.line_word3 != old.line_word3;
  const bool differs = copy.line_word4 != old.line_word4 || copy.timeout != old.timeout;
  finish_ok(copy, differs, route_differs);
}

void EtherSetDialog::press_cancel() {
  // Puts back the record saved by on_open, undoing the direct writes made by on_open, the toggles
  // and press_initialise.
  record() = initial_;
  ParamDialog::press_cancel();
}

bool EtherSetDialog::enabled(int control) const {
  // The view-only check runs first, so it overrides every rule below it. Cancel stays enabled in
  // all cases.
  if (view_only() && among(kViewOnlyDisabled, control)) return false;
  if (control == kIdCancel) return true;
  const int tool_code = tool_kind(tool());
  switch (control) {
    case kIdSetOwnAddress: return !auto_address;
    case kIdSetUseUnit: return unit_box_enabled_;
    case kIdSetTransferSettings: return transfer;
    case kIdSetOwnPort:
    case kIdSetDestPort: return tool_code != kToolFixedEndpoint;
    default: break;
  }
  // The station controls follow the unit check box.
  if (among(kStationControls, control)) return use_unit;
  return ParamDialog::enabled(control);
}

bool EtherSetDialog::visible(int control) const {
  const int tool_code = tool_kind(tool());
  // The transfer controls exist only for kind 12.
  if (control == kIdSetTransfer || control == kIdSetTransferLabel || control == kIdSetTransferSettings) {
    return is_kind12();
  }
  if (tool_code == kToolFixedEndpoint && (control == kIdSetUseUnit || among(kStationControls, control))) {
    return false;
  }
  // The fixed-frame tool hides the Help button.
  if (control == kIdHelp && tool_code == kToolFixedFrame) return false;
  return ParamDialog::visible(control);
}

std::vector<int> EtherSetDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdSetTitle, kIdSetOwnAddress, kIdSetOwnPort, kIdSetOwnStation,
          kIdSetDestAddress, kIdSetDestPort, kIdSetDestStation, kIdSetTimeout, kIdSetConnectTimeout};
}

}  // namespace commsetup
