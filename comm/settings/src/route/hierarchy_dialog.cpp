/*
 * Drives a route model through a hierarchy of networks, one row of link-unit cells per level. open
 * resets the hierarchy and reads level 0, either through the CPU or through the link unit the
 * computer is attached to, and replays the caller's route when its text has the matching form.
 * Cursor moves from click_cell and key go through move_cursor, which hides the station buttons
 * whenever the cursor lands on another cell. open_cell reads the station map behind a cell and
 * shows the buttons, select_station picks a station, next reads the level beneath through it, and
 * confirm composes the final route. The local skip value shifts hop indices by one when a unit
 * route does not start at the own unit.
 */
#include "route/hierarchy_dialog.h"

#include <algorithm>

#include "frame/library_state.h"
#include "frame/settings_ui.h"
#include "frame/texts.h"
#include "route/route_ui.h"

namespace commsetup {
namespace {

// Tool codes are compared by their last two digits, so for example 203 matches this value.
constexpr int kViewOnlyTool = 3;
// Index of the last row, since levels run from 0 to kLevelsMost - 1.
constexpr int kDeepestLevel = kLevelsMost - 1;

bool field_is(std::string_view text, std::size_t at, std::string_view what) {
  // Checking the size first makes a text too short to hold `what` at `at` give false instead of
  // comparing a cut-off substring.
  return text.size() >= at + what.size() && text.substr(at, what.size()) == what;
}

}  // namespace

// locked_ needs all three at once: a caller record, a tool code whose last two digits equal
// kViewOnlyTool, and view_only; a locked dialog refuses open_cell, Next and Confirm.
HierarchyDialog::HierarchyDialog(CRouteModel& model, bool view_only, bool second_view)
    : model_(model),
      view_only_(view_only),
      second_view_(second_view),
      locked_(model.caller_record != nullptr && model.caller_record->tool_code % 100 == kViewOnlyTool &&
              view_only) {}

std::string HierarchyDialog::title() const {
  std::string title = settings_string(kStrHierarchyTitle);
  if (!model_.caller_name.empty()) title += " - " + model_.caller_name;
  return title;
}

// One row more than the model's level count is shown, kept within 0 to kLevelsMost; for example 2
// levels give 3 rows.
int HierarchyDialog::level_rows() const { return std::clamp(model_.level_count() + 1, 0, kLevelsMost); }

bool HierarchyDialog::open() {
  model_.reset_hierarchy();
  ParsedRoute route;
  if (via_cpu()) {
    // Only a caller route text carrying "EE#LC" from its second character is parsed; otherwise
    // route keeps its default form and nothing is replayed.
    if (field_is(model_.input_route_text, 1, "EE#LC")) route = parse_route_text(model_.input_route_text);
    model_.target_station = kStationOwn;
    if (route.form != RouteForm::cpu_relay) {
      // A read whose result has nonzero upper 16 bits is treated as failed, and open fails with
      // it.
      if (model_.read_target_level(0, 0) >> 16 != 0) return false;
      move_cursor(0, 0);
      return true;
    }
    model_.parse_route_text(model_.input_route_text);
    if (model_.read_target_level(0, 0) >> 16 != 0) return false;
    // Whatever replay returns, open succeeds here; a mismatch inside replay has already warned and
    // restarted at level 0.
    return replay(route) || true;
  }
  if (field_is(model_.input_route_text, 1, "AA#LC")) route = parse_route_text(model_.input_route_text);
  // route_head is taken before parse_route_text runs, so the route's first hop can be compared
  // with the attached unit's address.
  const int attached_address = model_.route_head;
  if (route.form != RouteForm::unit_relay) {
    model_.target_station = kStationOwn;
    model_.compose_unit_route(true, kCodeRelayMissing);
    if (model_.read_station_level(kStationOwn, 0, 0) >> 16 != 0) return false;
  } else {
    model_.parse_route_text(model_.input_route_text);
    if (model_.read_station_level(kStationOwn, 0, 0) >> 16 != 0) return false;
    // An arrival position of 0 after the read counts as a mismatch: the model goes back to the own
    // station, level 0 is read again and open fails.
    if (model_.arrival_position == 0) {
      model_.show_warning(kCodeRouteMismatch);
      model_.reset_to_own_station();
      model_.read_station_level(kStationOwn, 0, 0);
      return false;
    }
  }
  model_.target_station = kStationLinkUnit;
  // The unit the computer is plugged into must be a link unit of a station.
  const int own_slot = model_.own_position >= 0 && model_.own_position < kCellsPerLevel
                           ? model_.level_map[0][static_cast<std::size_t>(model_.own_position)]
                           : kNoCell;
  // The attached unit must have a cell that is a link unit numbered 1 to 64; anything else warns
  // and fails.
  if (own_slot == kNoCell || model_.cell_kind(0, own_slot) != kUnitLink ||
      model_.cell_unit_number(0, own_slot) < 1 || model_.cell_unit_number(0, own_slot) > 64) {
    model_.show_warning(kCodeBadAttachedUnit);
    return false;
  }
  if (route.form == RouteForm::unit_relay) {
    // own_unit_first is 1 only when the first hop's station differs from the attached address; for
    // example a first hop of 5 with attached address 5 gives 0, so replay skips hop 0 as the
    // attached unit itself.
    model_.own_unit_first = route.hops.count > 0 && route.hops.stations[0] != attached_address ? 1 : 0;
    replay(route);
  }
  move_cursor(0, std::max(own_slot, 0));
  return true;
}

// Opens the cells of the caller's route level by level; on a mismatch the
// walk starts again at level 0.
bool HierarchyDialog::replay(const ParsedRoute& route) {
  const RelayHops hops = route.hops;
  // Warns, clears the hierarchy, reads level 0 the same way open does, hides the buttons and puts
  // the cursor at 0,0; it always returns false, so each caller can return its result.
  auto restart = [&](int code) {
    model_.show_warning(code);
    model_.reset_hierarchy();
    if (via_cpu()) {
      model_.target_station = kStationOwn;
      model_.read_target_level(0, 0);
    } else {
      model_.target_station = kStationOwn;
      model_.read_station_level(kStationOwn, 0, 0);
      model_.target_station = kStationLinkUnit;
    }
    hide_buttons();
    move_cursor(0, 0);
    return false;
  };
  // With skip 0, level 0 matches route.route (via CPU) or own_position + 1 (unit route), and level
  // L matches hop L - 1; with skip 1, level L matches hop L.
  const int skip = via_cpu() || model_.own_unit_first != 0 ? 0 : 1;
  // For example 3 hops with skip 1 give levels 2, and the inclusive loop walks rows 0, 1 and 2,
  // never more than kLevelsMost rows.
  const int levels = hops.count - skip;
  for (int level = 0; level <= levels && level < kLevelsMost; ++level) {
    int position = 0;
    if (via_cpu()) position = level == 0 ? route.route : hops.positions[static_cast<std::size_t>(level - 1)];
    else if (level == 0 && skip == 0) position = model_.own_position + 1;
    else position = hops.positions[static_cast<std::size_t>(level - 1 + skip)];
    int slot = -1;
    // When several valid link-unit cells share the position, the last one wins.
    for (int s = 0; s < kCellsPerLevel; ++s) {
      if (model_.cell_valid(level, s) && model_.cell_position(level, s) == position &&
          model_.cell_kind(level, s) == kUnitLink) {
        slot = s;
      }
    }
    if (slot < 0) return restart(kCodeRouteMismatch);
    for (int s = 0; s < kCellsPerLevel; ++s) model_.cell(level, s).edge = kEdgeRaised;
    model_.cell(level, slot).edge = kEdgeSunken;
    // Hop arrays are copied in full at each level, while relay_count covers only the hops up to
    // this level.
    model_.relay_count = level + skip;
    for (int i = 0; i < hops.count; ++i) {
      model_.relay_stations[static_cast<std::size_t>(i)] = hops.stations[static_cast<std::size_t>(i)];
      model_.relay_positions[static_cast<std::size_t>(i)] = hops.positions[static_cast<std::size_t>(i)];
    }
    if (via_cpu()) {
      model_.route_head = route.route;
      model_.compose_cell_route(level, slot, -1);
      // A composed text with "08" at its ninth character is rewritten with kFunctionFinal.
      if (field_is(model_.working_route_text, 8, "08")) {
        model_.working_route_text = with_function(model_.working_route_text, kFunctionFinal);
      }
    } else {
      model_.compose_unit_route_probe(model_.relay_count == 0, -1);
      if (model_.failure == 0) model_.read_station_map(model_.cell_unit_number(level, slot));
    }
    if (model_.failure != 0) return restart(kCodeMapFailed);
    move_cursor(level, slot);
    // The last level keeps its station map and reads no further relay.
    if (level == levels) break;
    // The next level is reached through the station of hop level + skip, and that station must be
    // on the map just read.
    const int relay = hops.stations[static_cast<std::size_t>(level + skip)];
    if (!model_.station_present(relay)) return restart(kCodeRelayMissing);
    if (via_cpu()) {
      model_.compose_cpu_route(0);
    } else {
      model_.compose_unit_route(model_.relay_count == 0, 0);
    }
    if (model_.failure != 0) return restart(kCodeRouteMismatch);
    if (model_.read_station_level(relay, level + 1, 0) >> 16 != 0) return restart(kCodeRouteMismatch);
    // Records the new row as this cell's child; open_cell and next later read it back through
    // cell_child.
    model_.link_child(level, slot);
  }
  model_.relay_count = std::min(hops.count, kRelayHopsMost);
  // The station map of the last network is shown with the caller's station.
  buttons_shown_ = true;
  // The caller's station is preselected when it is on the last map, else the lowest present
  // station 1 to 64; with none, Confirm stays off.
  selected_ = model_.station_present(model_.station) ? model_.station : 0;
  if (selected_ == 0) {
    for (int k = 1; k <= kStationButtons && selected_ == 0; ++k) if (model_.station_present(k)) selected_ = k;
  }
  confirm_ = selected_ != 0;
  update_next();
  return true;
}

void HierarchyDialog::hide_buttons() {
  buttons_shown_ = false;
  confirm_ = false;
  next_ = false;
}

void HierarchyDialog::move_cursor(int level, int slot) {
  // Buttons hide only when the cursor really moves, so clicking the same cell keeps the shown
  // stations and selection.
  if (level != cursor_level_ || slot != cursor_slot_) {
    cursor_level_ = level;
    cursor_slot_ = slot;
    if (buttons_shown_) hide_buttons();
  }
}

// Level 0 always allows Next. A unit route whose own unit is not first allows one level fewer,
// matching the deepest level open_cell accepts.
bool HierarchyDialog::level_allows_next(int level) const {
  if (level == 0) return true;
  if (via_cpu()) return level < kDeepestLevel;
  return level < (model_.own_unit_first != 0 ? kDeepestLevel : kDeepestLevel - 1);
}

void HierarchyDialog::update_next() {
  // Next also needs the selected station to differ from the unit number of the cursor cell.
  next_ = buttons_shown_ && selected_ != 0 &&
          selected_ != model_.cell_unit_number(cursor_level_, cursor_slot_) &&
          level_allows_next(cursor_level_);
}

void HierarchyDialog::click_cell(int level, int slot) {
  // Clicks reach only rows up to the level count, and never beyond the deepest row.
  const int last = std::min(model_.level_count(), kDeepestLevel);
  if (level < 0 || level > last || !model_.cell_valid(level, slot)) return;
  move_cursor(level, slot);
}

void HierarchyDialog::open_cell() {
  if (locked_) return;
  const int level = cursor_level_;
  const int slot = cursor_slot_;
  if (!model_.cell_valid(level, slot)) return;
  if (model_.cell_kind(level, slot) != kUnitLink) {
    model_.show_warning(kCodeNotLinkUnit);
    return;
  }
  const int position = model_.cell_position(level, slot);
  // At level 0 the opened cell sets own_unit_first: always 1 via CPU, with route_head taken from
  // the cell's position; for a unit route 1 only for the cell right after the own position, for
  // example own position 2 and cell position 3.
  if (level == 0) {
    if (via_cpu()) {
      model_.own_unit_first = 1;
      model_.route_head = position;
    } else {
      model_.own_unit_first = position == model_.own_position + 1 ? 1 : 0;
    }
  }
  const int deepest = model_.own_unit_first != 0 ? kDeepestLevel : kDeepestLevel - 1;
  if (level > deepest) {
    model_.show_warning(kCodeTooDeep);
    return;
  }
  // A cell that is the child of a cell in the row above is the unit the route arrived through, and
  // it cannot be opened.
  if (level > 0) {
    for (int s = 0; s < kCellsPerLevel; ++s) {
      if (model_.cell_child(level - 1, s) == slot) {
        model_.show_warning(kCodeArrivalUnit);
        return;
      }
    }
  }
  for (int s = 0; s < kCellsPerLevel; ++s) model_.cell(level, s).edge = kEdgeRaised;
  model_.cell(level, slot).edge = kEdgeSunken;
  // Deeper rows are cleared because they were read through the former choice at this level.
  for (int deeper = level + 1; deeper < kLevelsMost; ++deeper) {
    for (int s = 0; s < kCellsPerLevel; ++s) model_.cell(deeper, s).reset();
  }
  const int skip = via_cpu() || model_.own_unit_first != 0 ? 0 : 1;
  model_.target_station = via_cpu() ? kStationOwn : kStationLinkUnit;
  model_.relay_count = level + skip;
  // For example level 2 with skip 1 gives hop 2 and relay_count 3; positions from this hop onward
  // are zeroed so that earlier deeper hops are not sent.
  const int hop = level - 1 + skip;
  for (int i = std::max(hop, 0); i < static_cast<int>(model_.relay_positions.size()); ++i) {
    model_.relay_positions[static_cast<std::size_t>(i)] = 0;
  }
  // At level 0 with skip 1, the attached unit itself becomes hop 0, with route_head as its
  // station.
  if (!via_cpu() && level == 0 && skip == 1) {
    model_.relay_stations[0] = model_.route_head;
    model_.relay_positions[0] = position;
  } else if (hop >= 0) {
    model_.relay_positions[static_cast<std::size_t>(hop)] = position;
  }
  if (via_cpu()) {
    model_.compose_cell_route(level, slot, -1);
    if (model_.failure != 0) {
      model_.show_warning(kCodeMapFailed);
      return;
    }
  } else {
    model_.compose_unit_route_probe(model_.relay_count == 0, -1);
    if (model_.failure == 0) model_.read_station_map(model_.cell_unit_number(level, slot));
    if (model_.failure != 0) {
      model_.show_warning(kCodeMapFailed);
      return;
    }
    // A read that succeeds but finds no station on the map is refused as well.
    if (model_.station_map == 0) {
      model_.show_warning(kCodeEmptyMap);
      return;
    }
  }
  selected_ = 0;
  for (int k = 1; k <= kStationButtons && selected_ == 0; ++k) {
    if (model_.station_present(k)) selected_ = k;
  }
  if (selected_ == 0) {
    hide_buttons();
    model_.show_warning(kCodeNoStation);
    return;
  }
  buttons_shown_ = true;
  confirm_ = true;
  // After a successful open Confirm is always enabled, while Next depends on the level.
  next_ = level_allows_next(level);
}

// Left and Right stay in the row, and Right moves only onto a valid cell; Up and Down change rows
// and slide left to the nearest valid cell; Down needs a valid first cell in the next row.
void HierarchyDialog::key(CellKey key) {
  int level = cursor_level_;
  int slot = cursor_slot_;
  switch (key) {
    case CellKey::enter:
    case CellKey::space: open_cell(); return;
    case CellKey::left:
      if (slot > 0) --slot;
      break;
    case CellKey::right:
      if (slot < kCellsPerLevel - 1 && model_.cell_valid(level, slot + 1)) ++slot;
      break;
    case CellKey::up:
      if (level > 0) {
        --level;
        slot = std::min(slot, kCellsPerLevel - 1);
        while (slot > 0 && !model_.cell_valid(level, slot)) --slot;
      }
      break;
    case CellKey::down:
      if (level < kDeepestLevel && model_.cell_valid(level + 1, 0)) {
        ++level;
        while (slot > 0 && !model_.cell_valid(level, slot)) --slot;
      }
      break;
  }
  move_cursor(level, slot);
}

bool HierarchyDialog::help_shown() const {
  return route_help_callback() != nullptr || !model_.help_file.empty();
}

void HierarchyDialog::help() {
  constexpr int kContextStep = 10;
  if (HelpCallback callback = route_help_callback()) {
    callback(1);
  } else if (!model_.help_file.empty()) {
    // For example help context 500 and no second context open the file at context 510.
    const int context = model_.help_context2 != 0 ? model_.help_context2 : model_.help_context + kContextStep;
    settings_ui().open_help_file(model_.help_file, context);
  }
}

void HierarchyDialog::select_station(int station) {
  if (!station_enabled(station)) return;
  selected_ = station;
  model_.chosen_station = station;
  update_next();
}

// Writes the selected station as hop level + skip, clears all later hops and reads the level
// beneath; any failure returns without moving the cursor.
void HierarchyDialog::next() {
  if (!next_enabled()) return;
  const int level = cursor_level_;
  const int slot = cursor_slot_;
  const int skip = via_cpu() || model_.own_unit_first != 0 ? 0 : 1;
  model_.chosen_station = selected_;
  const auto hop = static_cast<std::size_t>(level + skip);
  // A hop beyond the relay arrays does nothing, after chosen_station is already set.
  if (hop >= static_cast<std::size_t>(kRelayHopsMost)) return;
  model_.relay_stations[hop] = selected_;
  for (std::size_t i = hop + 1; i < model_.relay_stations.size(); ++i) model_.relay_stations[i] = 0;
  if (via_cpu()) {
    if (model_.next_level_via_cpu(level, slot, 0) >> 16 != 0) return;
  } else {
    model_.compose_unit_route(level == 0 && model_.own_unit_first != 0, 0);
    if (model_.failure != 0) return;
    if (model_.read_station_level(selected_, level + 1, 0) >> 16 != 0) return;
    model_.link_child(level, slot);
  }
  model_.relay_count = level + 1;
  hide_buttons();
  const int child = model_.cell_child(level, slot);
  cursor_level_ = level + 1;
  // The cursor goes to the child cell linked by the read, or to slot 0 when there is none.
  cursor_slot_ = child >= 0 ? child : 0;
}

void HierarchyDialog::confirm() {
  if (!confirm_enabled()) return;
  const int level = cursor_level_;
  model_.chosen_station = selected_;
  if (via_cpu()) {
    // Via CPU the station is stored at hop level, capped at the last relay slot.
    model_.relay_stations[static_cast<std::size_t>(std::min(level, kRelayHopsMost - 1))] = selected_;
    model_.compose_cpu_route(0);
  } else {
    const bool own_first = model_.own_unit_first != 0;
    // At level 0 of a unit route, an own-first route takes the station as hop 0; otherwise the
    // attached unit counts as one relay.
    if (level == 0) {
      if (own_first) model_.relay_stations[0] = selected_;
      else model_.relay_count = 1;
    }
    model_.compose_unit_route(level == 0 && own_first, 0);
  }
  // On failure the dialog stays open and the model's input route text is left unchanged.
  if (model_.failure != 0) return;
  confirmed_unit_ = model_.cell_unit_number(level, cursor_slot_);
  model_.input_route_text = model_.working_route_text;
  model_.station = selected_;
  model_.restore_route();
  end_code_ = kOk;
}

void HierarchyDialog::cancel() {
  // Cancel also restores the model's route before ending.
  model_.restore_route();
  end_code_ = kCancel;
}

}  // namespace commsetup
