/*
 * Implements the two Ethernet dialogs and the port and address arithmetic they share.
 * MultiEtherDialog fills its fields from the record and reads the destination list on opening. It
 * keeps the rows in a map keyed by station, beside a selection set and a mark, and opens one
 * EtherDestDialog per row to add or change it. Add, change, delete and OK first pass
 * take_and_check, and the rows' computer ports are recounted only after it passes.
 */
#include "ethernet/multi_ether_dialog.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "dialogs/dialog_values.h"
#include "ethernet/ether_entry.h"
#include "ethernet/ether_list_dialog.h"
#include "ethernet/ether_list_file.h"
#include "ethernet/ethernet_ids.h"
#include "frame/result_message.h"
#include "frame/texts.h"
#include "plclink/codes.h"
#include "plclink/destinations.h"

namespace commsetup {
namespace {

// Valid first ports are 0 or 1025 to 32704, but only those up to 32514 are counted from; with
// station 254 that highest one gives 32514 + 254 - 1 = 32767.
constexpr int kFirstPortLowest = 1025;
constexpr int kFirstPortHighest = 32704;
constexpr int kCountedPortHighest = 32514;
constexpr int kReservedPorts = 1024;
constexpr int kNoStation = 255;
constexpr int kHeaderUnit = 1;
constexpr int kHeaderWithoutUnit = 2;

bool first_port_valid(long long port) {
  return port == 0 || (port >= kFirstPortLowest && port <= kFirstPortHighest);
}

// Skips leading spaces, reads digits up to the first non-digit and keeps the low byte: " 7x" gives
// 7, "" gives 0, "300" gives 44.
int octet_of(std::string_view part) {
  int value = 0;
  std::size_t i = 0;
  while (i < part.size() && part[i] == ' ') ++i;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) value = (value * 10 + (part[i] - '0')) & 0xFFFF;
  return value & 0xFF;
}

}  // namespace

// First port 0 gives 0; 1025 to 32514 puts station s at first + s - 1 (2000 and 3 give 2002); any
// other first port, such as 32600, gives 1024 + s (1027 for station 3).
int computer_port_for(int first, int station) {
  if (first == 0) return 0;
  if (first >= kFirstPortLowest && first <= kCountedPortHighest) return station + first - 1;
  return station + kReservedPorts;
}

int counting_first_port(long long first) {
  return first_port_valid(first) ? static_cast<int>(first) : kFirstPortLowest;
}

std::string destination_address_text(std::string_view text) {
  int octets[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4 && !text.empty(); ++k) {
    const std::size_t dot = k < 3 ? text.find('.') : std::string_view::npos;
    const std::string_view part = text.substr(0, dot);
    octets[k] = octet_of(k < 3 ? part.substr(0, 3) : part);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
         std::to_string(octets[3]);
}

// ---- dialog 168 ----

EtherDestDialog::EtherDestDialog(const MultiEtherEntry& entry, bool adding, int first_port, int range,
                                 const plclink::OpenRecord& record, const char* program_key, StationTaken taken)
    : entry_(entry),
      adding_(adding),
      opened_station_(entry.station),
      first_port_(first_port),
      range_(range),
      record_(record),
      program_key_(program_key),
      taken_(std::move(taken)) {
  use_unit = entry.header == kHeaderUnit;
  station = std::to_string(entry.station);
  address = entry.address;
  port = std::to_string(entry.port);
  computer_port_ = std::to_string(entry.computer_port);
}

int EtherDestDialog::dialog_id() const { return kDialogEtherDest; }

// The station text is always kept. The computer port is recounted only for a number that parses
// and can be shown: anything but 255 in the 254 range, or up to 64 in the 64 range. With first
// port 2000, typing 5 shows 2004.
void EtherDestDialog::type_station(const std::string& text) {
  station = text;
  const auto n = edit_number(text);
  if (!n) return;
  const bool shown = range_ == kLongStationRange ? *n != kNoStation : *n <= kShortStationRange;
  if (shown) computer_port_ = std::to_string(computer_port_for(first_port_, static_cast<int>(*n)));
}

void EtherDestDialog::press_ok() {
  // Checks run port, station range, then duplicate; each failure focuses its field, shows its
  // message and returns without ending the dialog.
  const long long p = edit_number(port).value_or(-1);
  if (!dest_port_valid(p)) {
    focus_ = kIdTargetPort;
    show_result_message(record_, program_key_, kErrDestPortRange);
    return;
  }
  const long long s = edit_number(station).value_or(-1);
  if (s < 1 || s > range_) {
    focus_ = kIdTargetStation;
    show_result_message(record_, program_key_, kErrStationRange);
    return;
  }
  // Only an added row or a changed station is checked against the list, so keeping a row's own
  // station passes although the list holds it.
  if ((adding_ || s != opened_station_) && taken_ && taken_(static_cast<int>(s))) {
    focus_ = kIdTargetStation;
    show_result_message(record_, program_key_, kErrStationTaken);
    return;
  }
  focus_ = 0;
  entry_.port = static_cast<int>(p);
  entry_.station = static_cast<int>(s);
  entry_.computer_port = computer_port_for(first_port_, entry_.station);
  entry_.header = use_unit ? kHeaderUnit : kHeaderWithoutUnit;
  entry_.address = destination_address_text(address);
  end(kIdOk);
}

// ---- dialog 166 ----

MultiEtherDialog::MultiEtherDialog(int kind, RunContext& run, int help_context, std::uint32_t flags)
    : ParamDialog(kDialogEthernetLocal, kind, run, help_context, flags) {}

void MultiEtherDialog::on_open() {
  // The 254 range needs the second local Ethernet kind in the run's mask; the range bounds the
  // list read, the station checks and the station text width.
  range_ = has_kind(run_.mask, kKindEthernetLocal2) ? kLongStationRange : kShortStationRange;
  computer_address_ = address_text(commsetup::own_address());
  focus_ = 0;
  // Fields are read only when settings_read() is false: from the dialog's record if the kind is
  // unchanged, else from a fresh Ethernet record. Invalid values fall back to first port 0, own
  // station 64, single port 1025 and single station 1.
  if (!settings_read()) {
    plclink::OpenRecord source{};
    if (kind_unchanged()) {
      source = record();
    } else {
      source = fresh_record();
      source.port_kind = plclink::kPortEthernet;
      read_port_settings(source);
    }
    auto_address = source.ip_auto != 0;
    own_address = field_text(source.text1);
    if (own_address.empty()) own_address = computer_address_;
    const int first = source.line_word2;
    first_port = std::to_string(first_port_valid(first) ? first : 0);
    own_station = std::to_string(station_valid(source.port_number) ? int{source.port_number} : 64);
    timeout = shown_ether_timeout(source.timeout);
    connect_timeout = shown_connect_timeout(source.connect_time);
    link_unit = source.use_qornet == 1;
    single_address = field_text(source.unit_name);
    single_port = std::to_string(source.unit_word > 0 ? int{source.unit_word} : 1025);
    single_station = std::to_string(station_valid(source.line_word3) ? int{source.line_word3} : 1);
    single_use_unit = source.line_word4 == kHeaderUnit;
  }
  if (auto_address) own_address = computer_address_;
  entries_.clear();
  selected_.clear();
  std::array<plclink::DestinationEntry, kLongStationRange> read{};
  const int count = QorReadMultiEther(read.data(), range_);
  bool skipped = false;
  for (int i = 0; i < count; ++i) {
    const plclink::DestinationEntry& d = read[static_cast<std::size_t>(i)];
    // A line outside the range or a second line of one station has no
    // row of its own: it is left out, and the user is told.
    if (d.station < 1 || d.station > range_ || station_taken(d.station)) {
      skipped = true;
      continue;
    }
    MultiEtherEntry entry;
    entry.station = d.station;
    entry.header = d.unit_flag == kHeaderUnit ? kHeaderUnit : kHeaderWithoutUnit;
    entry.port = d.unit_port;
    entry.computer_port = d.computer_port;
    entry.address = destination_address_text(field_text(d.unit_address));
    entries_[entry.station] = entry;
  }
  if (skipped) {
    settings_ui().warn(message_caption(record(), run_.program_key), settings_string(kStrSkippedDestinations));
  }
  // Checked once, with its message: the ports are counted only from a
  // first port that passes.
  if (!entries_.empty()) recompute_ports(true);
  else take_and_check(true);
}

std::vector<MultiEtherEntry> MultiEtherDialog::rows() const {
  std::vector<MultiEtherEntry> out;
  for (const auto& [station, entry] : entries_) out.push_back(entry);
  return out;
}

std::string MultiEtherDialog::station_text(int station) const {
  char text[8];
  // Station 7 shows as "007" in the 254 range and "07" in the 64 range.
  std::snprintf(text, sizeof text, range_ == kLongStationRange ? "%03d" : "%02d", station);
  return text;
}

void MultiEtherDialog::set_selection(const std::vector<int>& stations) {
  // A click beside the rows selects the row holding the mark again.
  if (stations.empty()) {
    if (station_taken(mark_)) selected_ = {mark_};
    return;
  }
  // Stations without a row are dropped; the mark moves to the first given station only if any was
  // kept.
  selected_.clear();
  for (int s : stations) {
    if (station_taken(s)) selected_.insert(s);
  }
  if (!selected_.empty()) mark_ = stations.front();
}

void MultiEtherDialog::select_all() {
  selected_.clear();
  for (const auto& [station, entry] : entries_) selected_.insert(station);
}

void MultiEtherDialog::fail(int code, int control, bool messages) {
  if (!messages) return;
  focus_ = control;
  show_result(code);
}

// Checks first port, then own station; the first failure stops. Only success resets focus to 0.
bool MultiEtherDialog::take_and_check(bool messages) {
  if (!first_port_valid(edit_number(first_port).value_or(-1))) {
    fail(kErrFirstPortRange, kIdMultiFirstPort, messages);
    return false;
  }
  if (!station_valid(edit_number(own_station).value_or(-1))) {
    fail(kErrStationRange, kIdMultiOwnStation, messages);
    return false;
  }
  focus_ = 0;
  return true;
}

// Nothing happens for an empty list or failed checks; the dereference relies on take_and_check
// having parsed the first port. First port 0 then sets every row's computer port to 0.
void MultiEtherDialog::recompute_ports(bool messages) {
  if (entries_.empty() || !take_and_check(messages)) return;
  const int first = counting_first_port(*edit_number(first_port));
  for (auto& [station, entry] : entries_) entry.computer_port = computer_port_for(first, station);
}

void MultiEtherDialog::toggle_auto_address() {
  auto_address = !auto_address;
  if (auto_address) own_address = computer_address_;
}

void MultiEtherDialog::toggle_link_unit() { link_unit = !link_unit; }
void MultiEtherDialog::toggle_single_use_unit() { single_use_unit = !single_use_unit; }
// The recount is silent, so an invalid first port gets no message until a button checks it.
void MultiEtherDialog::leave_first_port() { recompute_ports(false); }

void MultiEtherDialog::add_entry(const MultiEtherEntry& entry) { entries_[entry.station] = entry; }

void MultiEtherDialog::press_add() {
  if (!take_and_check(true)) return;
  // The lowest free station from 1 to range_ is proposed; with all taken no dialog opens.
  int proposed = 0;
  for (int s = 1; s <= range_ && proposed == 0; ++s) {
    if (!station_taken(s)) proposed = s;
  }
  if (proposed == 0) {
    show_result(kErrNoFreeStation);
    return;
  }
  const int first = counting_first_port(*edit_number(first_port));
  MultiEtherEntry entry;
  entry.station = proposed;
  entry.computer_port = computer_port_for(first, proposed);
  EtherDestDialog dest(entry, true, first, range_, record(), run_.program_key,
                       [this](int s) { return station_taken(s); });
  // Cancel changes nothing; an added row becomes the only selected row and holds the mark.
  if (settings_ui().run_sub_dialog(dest) != kIdOk) return;
  add_entry(dest.entry());
  selected_ = {dest.entry().station};
  mark_ = dest.entry().station;
}

void MultiEtherDialog::press_change() {
  if (!take_and_check(true)) return;
  const int first = counting_first_port(*edit_number(first_port));
  // Copied because renaming a station edits selected_ during the loop. Rows are edited one dialog
  // at a time in station order; a new station erases the old row and moves its selection before
  // the row is stored under it.
  const std::vector<int> stations(selected_.begin(), selected_.end());
  bool last_ok = false;
  for (int s : stations) {
    const auto it = entries_.find(s);
    if (it == entries_.end()) continue;
    EtherDestDialog dest(it->second, false, first, range_, record(), run_.program_key,
                         [this](int taken) { return station_taken(taken); });
    last_ok = settings_ui().run_sub_dialog(dest) == kIdOk;
    if (!last_ok) continue;
    const MultiEtherEntry& changed = dest.entry();
    if (changed.station != s) {
      entries_.erase(s);
      selected_.erase(s);
      selected_.insert(changed.station);
    }
    add_entry(changed);
  }
  // Only the last dialog's result decides whether ports are recounted.
  if (last_ok) recompute_ports(true);
}

void MultiEtherDialog::press_delete() {
  if (!take_and_check(true) || selected_.empty()) return;
  if (!settings_ui().ask_yes_no(message_caption(record(), run_.program_key),
                                result_message_text(record(), kErrDeleteQuestion))) {
    return;
  }
  // Only listed stations are ever selected, so equal sizes mean every row; otherwise at least one
  // row remains below.
  if (selected_.size() == entries_.size()) {
    entries_.clear();
    selected_.clear();
    return;
  }
  // lowest is the position, in the list before deletion, of the first deleted row; the row now
  // there is selected, or the last row if that is past the end. Rows 1, 3, 5, 7 with 5 and 7
  // deleted give 2, clamped to 1: station 3.
  std::size_t lowest = entries_.size();
  std::size_t index = 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++index) {
    if (selected_.count(it->first) != 0) {
      lowest = std::min(lowest, index);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  selected_.clear();
  auto it = entries_.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(std::min(lowest, entries_.size() - 1)));
  selected_.insert(it->first);
  mark_ = it->first;
}

// Leaves addressing, own address and the list; the recount applies first port 0, so every row's
// computer port becomes 0.
void MultiEtherDialog::press_initialise() {
  first_port = "0";
  own_station = "64";
  timeout = kDefaultEtherTimeout;
  connect_timeout = kDefaultConnectTimeout;
  link_unit = true;
  single_use_unit = true;
  single_address.clear();
  single_port = "1025";
  single_station = "1";
  recompute_ports(true);
}

void MultiEtherDialog::press_ok() {
  if (!take_and_check(true)) return;
  plclink::OpenRecord copy = record();
  copy.port_kind = plclink::kPortEthernet;
  copy.ip_auto = auto_address ? 1 : 0;
  if (auto_address) own_address = computer_address_;
  set_field(copy.text1, own_address);
  copy.port_number = static_cast<std::int16_t>(*edit_number(own_station));
  copy.line_word2 = static_cast<std::uint16_t>(*edit_number(first_port));
  copy.timeout = static_cast<std::uint32_t>(timeout);
  copy.connect_time = connect_timeout;
  copy.use_qornet = link_unit ? 1 : 0;
  copy.line_word4 = single_use_unit ? kHeaderUnit : kHeaderWithoutUnit;
  set_field(copy.unit_name, single_address);
  // The checks have already passed, so this recount shows no message; it aligns the rows' computer
  // ports with the first port before complete_ok writes them.
  recompute_ports(true);
  // An invalid single port or station blocks OK only with the link unit; otherwise the copy keeps
  // the record's old value.
  const long long port = edit_number(single_port).value_or(-1);
  if (dest_port_valid(port)) {
    copy.unit_word = static_cast<std::int16_t>(port);
  } else if (link_unit) {
    focus_ = kIdMultiSinglePort;
    show_result(kErrDestPortRange);
    return;
  }
  const long long station = edit_number(single_station).value_or(-1);
  if (station_valid(station)) {
    copy.line_word3 = static_cast<std::int16_t>(station);
  } else if (link_unit) {
    focus_ = kIdMultiSingleStation;
    show_result(kErrStationRange);
    return;
  }
  const plclink::OpenRecord& old = record();
  // The route counts as changed when the own station or first port differs; a timeout change is
  // passed separately.
  const bool route_differs = copy.port_number != old.port_number || copy.line_word2 != old.line_word2;
  finish_ok(copy, copy.timeout != old.timeout, route_differs);
}

// The destination list is written last, after every check and the trial
// connection, so that a dialog that stays open or is cancelled leaves the
// list as it was.
bool MultiEtherDialog::complete_ok() {
  // Rows go out in station order; the terminator entry is counted in the size passed to the write.
  std::vector<plclink::DestinationEntry> list;
  for (const auto& [station, entry] : entries_) {
    plclink::DestinationEntry d{};
    d.station = static_cast<std::int16_t>(station);
    d.unit_flag = static_cast<std::int16_t>(entry.header);
    d.unit_port = entry.port;
    d.computer_port = entry.computer_port;
    set_field(d.unit_address, entry.address);
    list.push_back(d);
  }
  list.push_back(plclink::DestinationEntry{});  // ends the list
  if (QorWriteMultiEther2(list.data(), static_cast<std::int32_t>(list.size()), range_) < 0) {
    show_result(kErrListWrite);
    return false;
  }
  return true;
}

bool MultiEtherDialog::enabled(int control) const {
  switch (control) {
    case kIdMultiOwnAddress: return !auto_address;
    case kIdMultiChange:
    case kIdMultiDelete: return !selected_.empty();
    case kIdMultiStationLabel:
    case kIdMultiOwnStation:
    case kIdMultiStationRange:
    case kIdMultiSingleStationLabel:
    case kIdMultiSingleStation:
    case kIdMultiSingleStationRange:
      return !link_unit || single_use_unit;
    default: return ParamDialog::enabled(control);
  }
}

bool MultiEtherDialog::visible(int control) const {
  switch (control) {
    case kIdMultiList:
    case kIdMultiAdd:
    case kIdMultiChange:
    // Exactly one group shows: the list and its buttons without the link unit, the single
    // destination with it.
    case kIdMultiDelete: return !link_unit;
    case kIdMultiSingleGroup:
    case kIdMultiSingleUseUnit:
    case kIdMultiSingleAddressLabel:
    case kIdMultiSingleAddress:
    case kIdMultiSinglePortLabel:
    case kIdMultiSinglePort:
    case kIdMultiSinglePortRange:
    case kIdMultiSingleStationLabel:
    case kIdMultiSingleStation:
    case kIdMultiSingleStationRange: return link_unit;
    default: return ParamDialog::visible(control);
  }
}

std::vector<int> MultiEtherDialog::font_kept_controls() const {
  return {kIdNetworkType, kIdMultiOwnAddress, kIdMultiFirstPort, kIdMultiOwnStation, kIdMultiTimeout,
          kIdMultiConnectTimeout, kIdMultiSingleAddress, kIdMultiSinglePort, kIdMultiList};
}

}  // namespace commsetup
