/*
 * Builds the route hierarchy the dialogs walk. Each level holds up to kCellsPerLevel link cells
 * filled from a unit table, and level_map ties each unit-table index to its cell slot, so
 * link_child can point a chosen cell at the cell its route arrives on in the next level. The read
 * and compose methods call the CNetAccess operations, show any failure with an extra message,
 * refresh the working route text from the task and return error_word. restore_route switches off
 * the walk's probe route and reapplies the caller's route before the hierarchy is cleared.
 */
#include "route/route_model.h"

#include <algorithm>
#include <cstring>

#include "frame/library_state.h"
#include "frame/result_message.h"
#include "plclink/blocks_api.h"
#include "plclink/check_code.h"
#include "plclink/routing_api.h"
#include "route/route_ui.h"

namespace commsetup {
namespace {

// The task's route text is read into this many characters and cut to fit.
constexpr std::size_t kTaskRouteBuffer = 120;
// The function and area fields of a route text start at 8 and 10; the fields after them end before
// 16.
constexpr std::size_t kFunctionFieldAt = 8;
constexpr std::size_t kAreaFieldAt = 10;
constexpr std::size_t kCountFieldEnd = 16;
constexpr int kFillLimit = 6;  // a table of more units than a level holds is not shown

// Packs `high` into the upper 16 bits, with the low 16 bits of `low` below it: word_of(16, -1)
// gives 0x0010FFFF.
std::int32_t word_of(int high, int low) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) |
                                   (static_cast<std::uint32_t>(low) & 0xFFFFu));
}

}  // namespace

CRouteModel::CRouteModel() {
  // Every map entry starts as kNoCell, so a unit index has no cell until fill_level sets one.
  for (auto& level : level_map) level.fill(kNoCell);
}

// Cells are stored level after level; the index is not checked here, cell_valid does that.
CLinkCell& CRouteModel::cell(int level, int slot) {
  return cells[static_cast<std::size_t>(level * kCellsPerLevel + slot)];
}

const CLinkCell& CRouteModel::cell(int level, int slot) const {
  return cells[static_cast<std::size_t>(level * kCellsPerLevel + slot)];
}

bool CRouteModel::cell_valid(int level, int slot) const {
  if (level < 0 || level >= kLevelsMost || slot < 0 || slot >= kCellsPerLevel) return false;
  return cell(level, slot).valid != 0;
}

// Failure step above, core code below: failure 16 with result -1 gives 0x0010FFFF, and 0 means
// success.
std::int32_t CRouteModel::error_word() const { return word_of(failure, result); }

// Returns the index of the last level whose first cell is valid: levels 0 and 1 filled gives 1,
// none gives -1, and with every level filled it returns kLevelsMost.
int CRouteModel::level_count() const {
  for (int level = 0; level < kLevelsMost; ++level) {
    if (!cell_valid(level, 0)) return level - 1;
  }
  return kLevelsMost;
}

void CRouteModel::fill_level(int level, int count) {
  if (level < 0 || level >= kLevelsMost) return;
  auto& map = level_map[static_cast<std::size_t>(level)];
  map.fill(kNoCell);
  int next = 0;
  // Six cells and six map entries: units past them have no place.
  const int units = std::min({count, kUnitTableMost, kCellsPerLevel});
  for (int j = 0; j < units && next < kCellsPerLevel; ++j) {
    const UnitEntry& entry = unit_table[static_cast<std::size_t>(j)];
    // Only selectable and hierarchy-link units get a cell: a table of kinds 1, 2, 0 fills slots 0
    // and 1 and maps indexes 1 and 2 to them.
    if (entry.kind != kUnitLink && entry.kind != kUnitSelectable) continue;
    CLinkCell& target = cell(level, next);
    target.reset();
    target.entry = entry;
    target.valid = 1;
    map[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(next);
    ++next;
  }
  // Slots past the last filled one are reset, so cells from an earlier read do not remain.
  for (int slot = next; slot < kCellsPerLevel; ++slot) cell(level, slot).reset();
}

void CRouteModel::link_child(int level, int slot) {
  if (level < 0 || level >= kLevelsMost || slot < 0 || slot >= kCellsPerLevel) return;
  // Only one cell of a level has a child at a time.
  for (int s = 0; s < kCellsPerLevel; ++s) cell(level, s).child = kNoChild;
  // arrival_position counts from 1: 2 takes the cell at unit index 1 of the next level, and 0
  // leaves the cell with no child.
  const int position = arrival_position - 1;
  if (level + 1 >= kLevelsMost || position < 0 || position >= kCellsPerLevel) return;
  const int child = level_map[static_cast<std::size_t>(level + 1)][static_cast<std::size_t>(position)];
  cell(level, slot).child = static_cast<std::int16_t>(child == kNoCell ? kNoChild : child);
}

// Clears the cells and relay hops but leaves level_map as it was.
void CRouteModel::reset_hierarchy() {
  for (auto& c : cells) c.reset();
  relay_count = 0;
  relay_stations.fill(0);
  relay_positions.fill(0);
}

std::int32_t CRouteModel::finish_level_read(int level, int message) {
  // A successful read of zero units is turned into a failure of its own, result -1 with
  // kFailEmptyTable.
  if (failure == 0 && result == 0) {
    result = -1;
    failure = kFailEmptyTable;
    show_warning(kCodeEmptyTable);
    return error_word();
  }
  show_model_error(message);
  // On success `result` is the unit count; a count of kFillLimit or more leaves the level as it
  // was.
  if (failure == 0 && result < kFillLimit) fill_level(level, result);
  return error_word();
}

std::int32_t CRouteModel::read_target_level(int level, int message) {
  read_target_unit_table();
  return finish_level_read(level, message);
}

std::int32_t CRouteModel::read_station_level(int at, int level, int message) {
  read_unit_table(at);
  // Keeps the 0-based position the line arrives on at the own station, which select_route_number
  // uses.
  if (at == kStationOwn && failure == 0) own_position = static_cast<std::int16_t>(arrival_position - 1);
  return finish_level_read(level, message);
}

std::int32_t CRouteModel::next_level_via_cpu(int level, int slot, int message) {
  read_unit_table_via_cpu(chosen_station, cell(level, slot).entry, relay_stations.data(),
                          relay_positions.data());
  if (failure == 0 && result == 0) {
    result = -1;
    failure = kFailEmptyTable;
    show_warning(kCodeEmptyTable);
    return error_word();
  }
  show_model_error(message);
  if (failure == 0) {
    // The next level is filled before the cell is linked, since link_child reads that level's map.
    if (result < kFillLimit) fill_level(level + 1, result);
    link_child(level, slot);
    rebuild_working_text();
  }
  return error_word();
}

std::int32_t CRouteModel::compose_cpu_route(int message) {
  send_cpu_route(relay_stations.data(), relay_positions.data());
  show_model_error(message);
  rebuild_working_text();
  return error_word();
}

std::int32_t CRouteModel::compose_cell_route(int level, int slot, int message) {
  const UnitEntry entry = cell(level, slot).entry;
  // The entry's `second` field is passed as the kind number.
  read_cell_station_map(entry, entry.second, relay_stations.data(), relay_positions.data());
  show_model_error(message);
  rebuild_working_text();
  return error_word();
}

std::int32_t CRouteModel::compose_unit_route_probe(bool no_lists, int message) {
  send_unit_route_probe(no_lists ? nullptr : relay_stations.data(),
                        no_lists ? nullptr : relay_positions.data());
  show_model_error(message);
  rebuild_working_text();
  return error_word();
}

std::int32_t CRouteModel::compose_unit_route(bool no_lists, int message) {
  send_unit_route(no_lists ? nullptr : relay_stations.data(),
                  no_lists ? nullptr : relay_positions.data());
  show_model_error(message);
  rebuild_working_text();
  return error_word();
}

std::int32_t CRouteModel::read_link_address_checked(int at, std::string* text, int message) {
  read_link_address(at, text);
  show_model_error(message);
  return error_word();
}

std::int32_t CRouteModel::read_cpu_type_checked(std::string* text, int message) {
  read_cpu_type(text);
  show_model_error(message);
  return error_word();
}

int CRouteModel::parse_route_text(std::string_view text) {
  const ParsedRoute parsed = commsetup::parse_route_text(text);
  // Only relay forms change the hop lists, and the route head is taken only from a CPU relay
  // route. The lists are zeroed first so hops of a longer earlier route do not remain.
  if (parsed.form == RouteForm::cpu_relay || parsed.form == RouteForm::unit_relay) {
    if (parsed.form == RouteForm::cpu_relay) route_head = parsed.route;
    relay_count = parsed.hops.count;
    relay_stations.fill(0);
    relay_positions.fill(0);
    for (int i = 0; i < parsed.hops.count; ++i) {
      relay_stations[static_cast<std::size_t>(i)] = parsed.hops.stations[static_cast<std::size_t>(i)];
      relay_positions[static_cast<std::size_t>(i)] = parsed.hops.positions[static_cast<std::size_t>(i)];
    }
  }
  return route_parse_value(parsed);
}

std::int32_t CRouteModel::select_route_number(int route, int message) {
  int chosen = route;
  // A route outside 0-15 is derived from the own arrival position: own_position 1 gives route 2,
  // and any position outside 0-2 gives 0.
  if (route < 0 || route > 15) chosen = own_position >= 0 && own_position <= 2 ? own_position + 1 : 0;
  select_route(target_station, chosen);
  show_model_error(message);
  return error_word();
}

std::int32_t CRouteModel::read_own_unit_table(bool fill) {
  WaitCursor wait;
  read_unit_table(kStationOwn);
  // A negative result is shown as the warning code itself and returned as word_of(-1, 0).
  if (result < 0) {
    show_warning(result);
    return word_of(-1, 0);
  }
  // No kFillLimit check here; fill_level still caps the cells at kCellsPerLevel.
  if (fill) fill_level(0, result);
  // Arrival through the CPU port returns 1 in the upper half; otherwise the arrival position is
  // returned in the lower half.
  if (arrival_position == 0) return word_of(1, 0);
  return word_of(0, arrival_position);
}

// Drops the route on the caller's side: its text, station, link mode and task route area. The task
// unit number is then set to 0 through the model's record copy.
void CRouteModel::reset_to_own_station() {
  if (caller_route_buffer != nullptr) caller_route_buffer[0] = '\0';
  input_route_text.clear();
  if (station_out != nullptr) *station_out = 0;
  station = 0;
  if (caller_record != nullptr) {
    caller_record->link_mode = kKindOwn;
    QorTaskClrLCArea(caller_record->task_number);
  }
  QorSetTaskUnitNo(&record, 0);
}

void CRouteModel::restore_route() {
  const ParsedRoute working = commsetup::parse_route_text(working_route_text);
  if (working.form == RouteForm::cpu_relay || working.form == RouteForm::unit_relay) {
    // The probe route of the walk is switched off by the same route as a
    // final one without hops.
    std::string text = working_route_text;
    if (text.size() >= kCountFieldEnd) {
      const std::string area = text.substr(kAreaFieldAt, 2);
      // Characters 8-15 become "03", the same area and "0000"; a text shorter than 16 characters
      // is sent as it is.
      text.replace(kFunctionFieldAt, kCountFieldEnd - kFunctionFieldAt, "03" + area + "0000");
    }
    // Loads the rewritten route's hops into the relay lists before it is sent.
    parse_route_text(text);
    if (working.form == RouteForm::cpu_relay) {
      // Message -1 keeps any failure of this step silent.
      compose_cpu_route(-1);
    } else {
      compose_unit_route(true, -1);
    }
  }
  {
    WaitCursor wait;
    const std::string caller = read_route_buffer(caller_route_buffer);
    const ParsedRoute parsed = commsetup::parse_route_text(caller);
    if (parsed.form == RouteForm::cpu_relay) {
      parse_route_text(caller);
      compose_cpu_route(kCodeRestoreFailed);
    } else if (parsed.form == RouteForm::unit_relay) {
      parse_route_text(caller);
      // A unit route with no hops is sent with null lists.
      compose_unit_route(relay_count == 0, kCodeRestoreFailed);
    } else if (caller_record != nullptr) {
      // A caller with no relay route gets its task route area cleared instead.
      QorTaskClrLCArea(caller_record->task_number);
    }
    // The working text follows the caller's text whether or not the restore succeeded.
    working_route_text = caller;
  }
  reset_hierarchy();
}

// Messages use the caller's record when one is set, else the model's copy.
std::string CRouteModel::code_text(int code) const {
  return result_message_text(caller_record != nullptr ? *caller_record : record, code);
}

void CRouteModel::show_model_error(int extra) {
  // Nothing is shown on success or when `extra` is negative; otherwise the core code's text is
  // shown, then the extra message after a carriage return.
  if (extra < 0 || failure == 0) return;
  std::string text;
  if (result != 0) text = code_text(result);
  if (extra != 0) text += "\r" + code_text(extra);
  route_ui().notify(application_title(), text);
}

void CRouteModel::show_warning(int code) {
  std::string title = caption;
  // Without a caption, the task name titles the warning.
  if (title.empty()) title = caller_record != nullptr ? caller_record->task_name : record.task_name;
  route_ui().warn(title, expand_line_breaks(code_text(code)));
}

std::string CRouteModel::task_route_text() const {
  // With no task, the model's own working text stands for the task route.
  if (record.task_number == 0) return working_route_text;
  char text[kTaskRouteBuffer] = {};
  QorInterGetLC(record.task_number, text);
  // Terminated in case the read filled all 120 characters.
  text[kTaskRouteBuffer - 1] = '\0';
  const std::string_view route(text);
  // The text and its three closing characters must fit a caller's buffer.
  if (route.empty() || route.size() + 3 > kRouteTextMost) return {};
  return plclink::with_check_code(route);
}

void CRouteModel::rebuild_working_text() {
  // Without a task, the working text is kept as the dialog built it.
  if (record.task_number == 0) return;
  working_route_text = task_route_text();
}

}  // namespace commsetup
