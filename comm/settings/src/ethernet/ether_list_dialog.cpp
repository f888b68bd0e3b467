/*
 * Keeps the model of two Ethernet dialogs: a list of saved connection entries and an entry editor
 * it opens for Add and Change. The list dialog loads its rows from the list file on open() and
 * keeps three parallel pieces of state (entries_, selected_ and focused_), which every sort, add
 * and delete must keep in step. After each change that is accepted, it writes the whole list back
 * through save(). The entry dialog copies one entry into text fields, then checks and converts
 * those fields back into the entry on OK. Both dialogs hide or disable controls by the caller's
 * tool code.
 */
#include "ethernet/ether_list_dialog.h"

#include <algorithm>
#include <numeric>

#include "dialogs/dialog_values.h"
#include "ethernet/ether_list_file.h"
#include "ethernet/ethernet_ids.h"
#include "frame/result_message.h"
#include "frame/settings_ui.h"
#include "frame/texts.h"
#include "runner/network_kinds.h"

namespace commsetup {
namespace {

constexpr std::size_t kTitleChars = 38;
constexpr const char* kNewEntryTitle = "Default";
constexpr const char* kFixedEndpointAddress = "192.168.0.2";
constexpr std::uint32_t kFixedEndpointPort = 8600;
constexpr std::uint8_t kHeaderWithoutUnit = 2;

// Builds the ether time-out list once, on first use, and returns the same vector after that: 1 to
// 10 in steps of 1, 15 to 60 in fives, 70 to 200 in tens, and 250 to 950 in fifties, which is 10 +
// 10 + 14 + 15 = 49 values in ascending order.
const std::vector<int>& timeouts() {
  static const std::vector<int> values = [] {
    std::vector<int> v;
    for (int i = 1; i <= 10; ++i) v.push_back(i);
    for (int i = 15; i <= 60; i += 5) v.push_back(i);
    for (int i = 70; i <= 200; i += 10) v.push_back(i);
    for (int i = 250; i <= 950; i += 50) v.push_back(i);
    return v;
  }();
  return values;
}

constexpr int kConnectTimeouts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 40, 50, 60, 90, 120, 150, 180};

// Maps a stored time-out to an item the list control can show. A value that fails `valid` gives
// `fallback`, and so does a value that passes but falls between list steps. For example, 12 is not
// in the ether list (10 is followed by 15), so it shows as the fallback.
int shown(std::span<const int> values, long long value, bool (*valid)(long long), int fallback) {
  if (!valid(value)) return fallback;
  const auto it = std::find(values.begin(), values.end(), static_cast<int>(value));
  return it == values.end() ? fallback : *it;
}

// Removes every comma from a title before it is stored in an entry.
std::string without_commas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// Case-blind comparison of ASCII letters; other bytes as they are.
int compare_text(const std::string& a, const std::string& b) {
  // Compares folded bytes only up to the shorter length. When that common prefix is equal, the
  // shorter string sorts first, so "abc" against "ABCD" gives -1.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Addresses in octet order, first octet first.
std::uint32_t address_order(std::uint32_t address) {
  // Reverses the four bytes, so the octet in the low byte becomes the most significant one. For
  // example, 0x0200A8C0 becomes 0xC0A80002, so a plain integer comparison orders addresses octet
  // by octet.
  return (address & 0xFF) << 24 | (address >> 8 & 0xFF) << 16 | (address >> 16 & 0xFF) << 8 | address >> 24;
}

// Returns -1, 0 or 1 using only operator<, matching the sign convention of compare_text so sort_by
// can treat every column the same way.
template <typename T>
int compare_value(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::span<const int> ether_timeout_values() { return timeouts(); }
std::span<const int> connect_timeout_values() { return kConnectTimeouts; }
// Falls back to kDefaultEtherTimeout when the value fails ether_timeout_valid or is not one of the
// 49 list values.
int shown_ether_timeout(long long value) {
  return shown(ether_timeout_values(), value, [](long long v) { return ether_timeout_valid(v); },
               kDefaultEtherTimeout);
}
// Falls back to kDefaultConnectTimeout when the value fails connect_timeout_valid or is not one of
// the 21 list values.
int shown_connect_timeout(long long value) {
  return shown(connect_timeout_values(), value, [](long long v) { return connect_timeout_valid(v); },
               kDefaultConnectTimeout);
}

// Accepts only plain decimal digits, with no sign or blanks. The nine-digit cap keeps the result
// below 1,000,000,000, so the sum cannot overflow. Empty text, or text with any other character,
// gives nullopt.
std::optional<long long> edit_number(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// ---- dialog 165 ----

EtherEditDialog::EtherEditDialog(const EtherCaller& caller, const CEtherDataObj* entry)
    : caller_(caller), adding_(entry == nullptr) {
  // An existing entry is copied, so the caller's entry stays unchanged until it takes entry()
  // after OK.
  if (entry != nullptr) {
    entry_ = *entry;
  } else {
    entry_ = new_ether_entry();
    entry_.title = kNewEntryTitle;
    // For the fixed-endpoint tool, a new entry starts with own port 0 and the fixed destination
    // address and port.
    if (caller_.tool() == kToolFixedEndpoint) {
      entry_.own_port = 0;
      entry_.set_dest_address(kFixedEndpointAddress);
      entry_.dest_port = kFixedEndpointPort;
    }
  }
  title = entry_.title;
  own_port = std::to_string(entry_.own_port);
  own_station = std::to_string(entry_.own_station);
  // A zero address is shown as an empty address control instead of being formatted.
  dest_address = entry_.dest_address == 0 ? std::string() : entry_.dest_address_text();
  dest_port = std::to_string(entry_.dest_port);
  dest_station = std::to_string(entry_.dest_station);
  // Both time-outs pass through the list lookup, so a stored value that is not on the lists opens
  // the dialog on the default item.
  timeout = shown_ether_timeout(entry_.timeout);
  connect_timeout = shown_connect_timeout(entry_.connect_timeout);
  use_unit = entry_.unit != 0;
  // Writes into the caller's working record, not just into this dialog: adding under a tool
  // without a unit stores header value 2 in line_word4. That is the value the settings dialog
  // writes when the unit is off.
  if (tool_without_unit(caller_.tool()) && adding_) {
    use_unit = false;
    caller_.record->line_word4 = kHeaderWithoutUnit;
  }
}

int EtherEditDialog::dialog_id() const { return kDialogEtherEdit; }

// Typed titles are cut to 38 characters.
void EtherEditDialog::type_title(const std::string& text) { title = cut_text(text, kTitleChars); }

// Records which control should get the focus, shows the error for `code`, and always returns
// false.
bool EtherEditDialog::fail(int code, int control) {
  focus_ = control;
  show_result_message(*caller_.record, caller_.program_key, code);
  return false;
}

void EtherEditDialog::press_ok() {
  const bool fixed = caller_.tool() == kToolFixedEndpoint;
  // The fixed-endpoint tool ignores the port and station edits and keeps the entry's values. For
  // other tools, text that does not parse becomes -1, so it still reaches the range check below
  // instead of being skipped.
  auto number = [&](const std::string& text, long long kept) -> long long {
    return fixed ? kept : edit_number(text).value_or(-1);
  };
  const long long own = number(own_port, entry_.own_port);
  const long long own_st = number(own_station, entry_.own_station);
  const long long dest = number(dest_port, entry_.dest_port);
  const long long dest_st = number(dest_station, entry_.dest_station);
  // The checks run in field order, so only the first bad field gets the message and the focus. The
  // entry is changed only after all four checks pass, which keeps a refused OK from altering
  // entry_.
  if (!own_port_valid(own)) return void(fail(kErrOwnPortRange, kIdEditOwnPort));
  if (!station_valid(own_st)) return void(fail(kErrStationRange, kIdEditOwnStation));
  if (!dest_port_valid(dest)) return void(fail(kErrDestPortRange, kIdEditDestPort));
  if (!station_valid(dest_st)) return void(fail(kErrStationRange, kIdEditDestStation));
  // Clearing the focus marks that OK was accepted.
  focus_ = 0;
  entry_.title = without_commas(title);
  entry_.own_port = static_cast<std::uint32_t>(own);
  entry_.own_station = static_cast<std::uint8_t>(own_st);
  entry_.dest_port = static_cast<std::uint32_t>(dest);
  entry_.dest_station = static_cast<std::uint8_t>(dest_st);
  entry_.set_dest_address(dest_address);
  // The time-outs are mapped through the lists once more, so the stored values are always list
  // items or the defaults.
  entry_.timeout = static_cast<std::uint16_t>(shown_ether_timeout(timeout));
  entry_.connect_timeout = static_cast<std::uint16_t>(shown_connect_timeout(connect_timeout));
  entry_.stamp();
  // A new entry under a tool without a unit, or under the fixed-endpoint tool, is always saved
  // with unit 0. An existing entry follows the check box.
  const bool no_unit = adding_ && (tool_without_unit(caller_.tool()) || fixed);
  entry_.unit = no_unit ? 0 : (use_unit ? 1 : 0);
  end(kIdOk);
}

// The station controls need both the unit check box and a tool that has a unit. The port edits are
// locked for the fixed-endpoint tool, because press_ok keeps the entry's ports there.
bool EtherEditDialog::enabled(int control) const {
  const int tool = caller_.tool();
  switch (control) {
    case kIdEditUseUnit:
      return !tool_without_unit(tool);
    case kIdEditOwnStation:
    case kIdEditDestStation:
    case kIdEditOwnStationLabel:
    case kIdEditDestStationLabel:
    case kIdEditOwnStationRange:
    case kIdEditDestStationRange:
      return use_unit && !tool_without_unit(tool);
    case kIdEditOwnPort:
    case kIdEditDestPort:
      return tool != kToolFixedEndpoint;
    default:
      return true;
  }
}

bool EtherEditDialog::visible(int control) const {
  // Only the fixed-endpoint tool hides controls: the unit box and all station controls. Every
  // control stays visible for the other tools.
  if (caller_.tool() != kToolFixedEndpoint) return true;
  switch (control) {
    case kIdEditOwnStation:
    case kIdEditDestStation:
    case kIdEditUseUnit:
    case kIdEditOwnStationLabel:
    case kIdEditDestStationLabel:
    case kIdEditOwnStationRange:
    case kIdEditDestStationRange:
      return false;
    default:
      return true;
  }
}

// ---- dialog 163 ----

EtherListDialog::EtherListDialog(const EtherCaller& caller) : caller_(caller) {}

int EtherListDialog::dialog_id() const { return kDialogEtherList; }

void EtherListDialog::show(int code) const {
  show_result_message(*caller_.record, caller_.program_key, code);
}

// Shows the wait cursor only around the file read. A read error is reported, but the rows are
// still replaced by whatever was read, which is empty in that case. The selection is then rebuilt
// to match the new row count, with the first row selected and focused when there is one.
void EtherListDialog::open() {
  settings_ui().set_wait_cursor(true);
  EtherListRead read = read_ether_list();
  settings_ui().set_wait_cursor(false);
  if (read.code != 0) show(read.code);
  entries_ = std::move(read.entries);
  selected_.assign(entries_.size(), false);
  focused_.reset();
  if (!entries_.empty()) {
    selected_[0] = true;
    focused_ = 0;
  }
}

int EtherListDialog::column_header(int column) const {
  static constexpr int kHeaders[kColumnCount] = {
      kStrColumnTitle, kStrColumnOwnPort, kStrColumnOwnStation, kStrColumnDestAddress,
      kStrColumnDestPort, kStrColumnDestStation, kStrColumnTimeout, kStrColumnConnectTimeout,
      kStrColumnUnit, kStrColumnUpdateTime};
  // A column outside 0 to 9 gives string id 0.
  return column >= 0 && column < kColumnCount ? kHeaders[column] : 0;
}

bool EtherListDialog::column_hidden(int column) const {
  return caller_.tool() == kToolFixedEndpoint && (column == kColOwnStation || column == kColDestStation);
}

std::string EtherListDialog::cell_text(std::size_t row, int column) const {
  // `row` is not checked, so callers must pass a value below row_count().
  const CEtherDataObj& e = entries_[row];
  switch (column) {
    case kColTitle: return e.title;
    case kColOwnPort: return std::to_string(e.own_port);
    case kColOwnStation: return std::to_string(e.own_station);
    case kColDestAddress: return e.dest_address_text();
    case kColDestPort: return std::to_string(e.dest_port);
    case kColDestStation: return std::to_string(e.dest_station);
    case kColTimeout: return std::to_string(e.timeout);
    case kColConnectTimeout: return std::to_string(e.connect_timeout);
    case kColUnit: return settings_string(e.unit != 0 ? kStrUnitUsed : kStrUnitNotUsed);
    case kColUpdateTime: return e.update_time;
    default: return {};
  }
}

bool EtherListDialog::select_forbidden() const {
  // Select is forbidden only for the settings-program tool when the caller's flags include
  // kParamTest.
  return caller_.tool() == kToolSettingsProgram && (caller_.flags & kParamTest) != 0;
}

bool EtherListDialog::enabled(int control) const {
  // OK needs at least one selected row and a Select that is allowed. Change and Delete need at
  // least one selected row.
  const bool any = std::find(selected_.begin(), selected_.end(), true) != selected_.end();
  if (control == kIdOk) return any && !select_forbidden();
  if (control == kIdListChange || control == kIdListDelete) return any;
  return true;
}

void EtherListDialog::set_selection(const std::vector<std::size_t>& rows) {
  // A click beside the rows never leaves the list without a selection:
  // the row holding the mark is selected again.
  if (rows.empty()) {
    if (focused_ && *focused_ < entries_.size()) {
      selected_.assign(entries_.size(), false);
      selected_[*focused_] = true;
    }
    return;
  }
  // Indexes past the end are ignored. The focus moves to the first listed row only when that row
  // exists.
  selected_.assign(entries_.size(), false);
  for (std::size_t r : rows) {
    if (r < entries_.size()) selected_[r] = true;
  }
  if (!rows.empty() && rows.front() < entries_.size()) focused_ = rows.front();
}

void EtherListDialog::select_all() { selected_.assign(entries_.size(), true); }

void EtherListDialog::sort_by(int column) {
  // The unit column and out-of-range columns do nothing.
  if (column == kColUnit || column < 0 || column >= kColumnCount) return;
  // A column sorts ascending first; clicking it again turns the order round.
  const bool ascending = column == last_sorted_ ? !ascending_ : true;
  auto compare = [column](const CEtherDataObj& a, const CEtherDataObj& b) {
    switch (column) {
      case kColTitle: return compare_text(a.title, b.title);
      case kColOwnPort: return compare_value(a.own_port, b.own_port);
      case kColOwnStation: return compare_value(a.own_station, b.own_station);
      case kColDestAddress: return compare_value(address_order(a.dest_address), address_order(b.dest_address));
      case kColDestPort: return compare_value(a.dest_port, b.dest_port);
      case kColDestStation: return compare_value(a.dest_station, b.dest_station);
      case kColTimeout: return compare_value(a.timeout, b.timeout);
      case kColConnectTimeout: return compare_value(a.connect_timeout, b.connect_timeout);
      // The default case covers the update-time column, which is compared as text.
      default: return compare_text(a.update_time, b.update_time);
    }
  };
  // Sort the rows with their selection.
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts an index permutation instead of the entries, so the same order can be applied to
  // entries_, selected_ and focused_. stable_sort keeps equal rows in their previous order in both
  // directions, because the predicate uses a strict < or >.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const int c = compare(entries_[x], entries_[y]);
    return ascending ? c < 0 : c > 0;
  });
  std::vector<CEtherDataObj> entries;
  std::vector<bool> selected;
  std::optional<std::size_t> focused;
  for (std::size_t i = 0; i < order.size(); ++i) {
    entries.push_back(std::move(entries_[order[i]]));
    selected.push_back(selected_[order[i]]);
    // The focused row keeps the focus at its new position.
    if (focused_ == order[i]) focused = i;
  }
  entries_ = std::move(entries);
  selected_ = std::move(selected);
  focused_ = focused;
  ascending_ = ascending;
  last_sorted_ = column;
}

void EtherListDialog::press_select() {
  if (select_forbidden()) return;
  // Select needs exactly one selected row. With none it does nothing; with several it shows
  // kErrSelectOne and the dialog stays open.
  const auto count = std::count(selected_.begin(), selected_.end(), true);
  if (count == 0) return;
  if (count > 1) {
    show(kErrSelectOne);
    return;
  }
  const auto first = static_cast<std::size_t>(std::find(selected_.begin(), selected_.end(), true) - selected_.begin());
  // A copy is handed back, and its unit is cleared for tools without a unit, whatever the file
  // holds.
  chosen_ = entries_[first];
  if (tool_without_unit(caller_.tool())) chosen_->unit = 0;
  end(kIdOk);
}

void EtherListDialog::save() {
  // Rewrites the whole list. On failure the error is shown and the rows in memory are kept.
  const int code = write_ether_list(entries_);
  if (code != 0) show(code);
}

void EtherListDialog::press_add() {
  // A null entry makes the editor start a new default entry. Cancel leaves the list and the file
  // untouched.
  EtherEditDialog edit(caller_, nullptr);
  if (settings_ui().run_sub_dialog(edit) != kIdOk) return;
  CEtherDataObj entry = edit.entry();
  if (tool_without_unit(caller_.tool())) entry.unit = 0;
  entries_.push_back(std::move(entry));
  // The new row is appended at the end, then becomes the only selected row and the focused row
  // before the list is saved.
  selected_.assign(entries_.size(), false);
  selected_.back() = true;
  focused_ = entries_.size() - 1;
  save();
}

bool EtherListDialog::edit_row(std::size_t row) {
  // `row` must be below row_count(). The editor works on a copy, and the row is replaced only when
  // the editor returns OK.
  EtherEditDialog edit(caller_, &entries_[row]);
  if (settings_ui().run_sub_dialog(edit) != kIdOk) return false;
  entries_[row] = edit.entry();
  return true;
}

void EtherListDialog::double_click(std::size_t row) {
  if (row < entries_.size() && edit_row(row)) save();
}

void EtherListDialog::press_change() {
  bool changed = false;
  // Opens one editor for each selected row in turn. Cancelling one does not stop the others, and
  // the file is written once if any editor returned OK.
  for (std::size_t r = 0; r < entries_.size(); ++r) {
    if (selected_[r] && edit_row(r)) changed = true;
  }
  if (changed) save();
}

void EtherListDialog::press_delete() {
  const auto count = static_cast<std::size_t>(std::count(selected_.begin(), selected_.end(), true));
  if (count == 0) return;
  const std::string caption = message_caption(*caller_.record, caller_.program_key);
  if (!settings_ui().ask_yes_no(caption, result_message_text(*caller_.record, kErrDeleteQuestion))) return;
  // When every row is selected, the list is simply emptied.
  if (count == entries_.size()) {
    entries_.clear();
    selected_.clear();
    focused_.reset();
  } else {
    std::size_t lowest = entries_.size();
    // Erases from the back, so the indexes of the rows still to be erased stay valid. The last one
    // erased is the lowest selected index. For example, with 5 rows and rows 1 and 4 selected, row
    // 4 and then row 1 are erased, and row 1 of the 3 left is selected. With rows 3 and 4
    // selected, min(3, 2) selects row 2.
    for (std::size_t r = entries_.size(); r-- > 0;) {
      if (!selected_[r]) continue;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(r));
      lowest = r;
    }
    // At least one row remains here, because fewer than all rows were selected, so size() - 1
    // cannot wrap.
    const std::size_t now = std::min(lowest, entries_.size() - 1);
    selected_.assign(entries_.size(), false);
    selected_[now] = true;
    focused_ = now;
  }
  // The list is saved only after the user confirms the delete, and the empty list is saved too.
  save();
}

}  // namespace commsetup
