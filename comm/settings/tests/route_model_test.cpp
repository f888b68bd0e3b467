// The hierarchy picture of the route model: levels filled from unit
// tables, children linked by arrival positions, the level count.
#include <gtest/gtest.h>

#include <vector>

#include "route/route_model.h"

namespace {

using namespace commsetup;

// Builds one unit-table entry. Each argument is narrowed to its field's width: sequence and kind
// to 8 bits, value and second to 16 bits.
UnitEntry unit(int position, int kind, int number, int per_kind = 0) {
  UnitEntry entry{};
  entry.sequence = static_cast<std::uint8_t>(position);
  entry.kind = static_cast<std::uint8_t>(kind);
  entry.value = static_cast<std::uint16_t>(number);
  entry.second = static_cast<std::uint16_t>(per_kind);
  return entry;
}

// Copies the table into the model from index 0 and stops at whichever of the two is shorter. Model
// entries beyond the copied ones keep what they held.
void load_table(CRouteModel& model, const std::vector<UnitEntry>& table) {
  for (std::size_t i = 0; i < table.size() && i < model.unit_table.size(); ++i) model.unit_table[i] = table[i];
}

// Only link and selectable units get a cell, in table order, up to the six slots of a level. In
// the first row, table index 0 (link) maps to cell 0, index 1 (empty) to 5 for none, and index 2
// (selectable) to cell 1.
TEST(RouteModel, FillLevelTakesLinkAndSelectableUnitsInTableOrder) {
  const struct {
    const char* name;
    std::vector<UnitEntry> table;
    std::vector<int> cell_positions;  // positions of the valid cells, in slot order
    std::vector<int> level_map;       // table index -> cell (5 none), six entries
  } cases[] = {
      {"link units and an empty position",
       {unit(1, kUnitLink, 3, 1), unit(0, kUnitEmpty, 0), unit(2, kUnitSelectable, 7, 1)},
       {1, 2},
       {0, 5, 1, 5, 5, 5}},
      {"a fixed unit has no cell", {unit(1, kUnitFixed, 0xFFFF), unit(2, kUnitLink, 9, 1)}, {2}, {5, 0, 5, 5, 5, 5}},
      {"six link units", {unit(1, 2, 1), unit(2, 2, 2), unit(3, 2, 3), unit(4, 2, 4), unit(5, 2, 5), unit(6, 2, 6)},
       {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}},
      // More units than a level has slots: the six first, nothing beyond.
      {"nine link units",
       {unit(1, 2, 1), unit(2, 2, 2), unit(3, 2, 3), unit(4, 2, 4), unit(5, 2, 5), unit(6, 2, 6),
        unit(7, 2, 7), unit(8, 2, 8), unit(9, 2, 9)},
       {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}},
      {"nothing", {}, {}, {5, 5, 5, 5, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRouteModel model;
    // Stale cells of an earlier fill are reset.
    for (int slot = 0; slot < kCellsPerLevel; ++slot) model.cell(1, slot).valid = 1;
    load_table(model, c.table);
    model.fill_level(1, static_cast<int>(c.table.size()));
    for (int slot = 0; slot < kCellsPerLevel; ++slot) {
      const bool valid = static_cast<std::size_t>(slot) < c.cell_positions.size();
      EXPECT_EQ(model.cell_valid(1, slot), valid) << slot;
      if (valid) EXPECT_EQ(model.cell_position(1, slot), c.cell_positions[static_cast<std::size_t>(slot)]);
      EXPECT_EQ(model.level_map[1][static_cast<std::size_t>(slot)], c.level_map[static_cast<std::size_t>(slot)]);
    }
    // Level 0 is never filled here, so its first cell must stay invalid.
    EXPECT_FALSE(model.cell_valid(0, 0));  // other levels untouched
  }
  // Filling level 4 or level -1 is out of range and must change nothing. The level count stays at
  // -1, the value of a model with no level filled.
  CRouteModel model;
  load_table(model, {unit(1, 2, 1)});
  model.fill_level(4, 1);  // no fifth level
  model.fill_level(-1, 1);
  EXPECT_EQ(model.level_count(), -1);
}

// Table positions 1 and 3 hold link units and position 2 a fixed unit, so level 1 has cells only
// at positions 1 and 3. link_child gives cell (0,1) the level-1 cell whose position equals
// arrival_position: arrival 3 gives child 1. The fixed position and out-of-range arrivals give
// kNoChild.
TEST(RouteModel, LinkChildFollowsTheArrivalPosition) {
  CRouteModel model;
  load_table(model, {unit(1, 2, 1), unit(2, kUnitFixed, 0), unit(3, 2, 5)});
  model.fill_level(0, 3);
  model.fill_level(1, 3);
  const struct {
    int arrival;
    int child;
  } cases[] = {{1, 0}, {3, 1}, {2, kNoChild}, {0, kNoChild}, {7, kNoChild}, {-3, kNoChild}};
  for (const auto& c : cases) {
    // Both children are preset to 4 so that a stale link would show. Cell (0,0) must lose its
    // child too, not only the cell that is linked.
    model.cell(0, 0).child = 4;
    model.cell(0, 1).child = 4;
    model.arrival_position = static_cast<std::int16_t>(c.arrival);
    model.link_child(0, 1);
    EXPECT_EQ(model.cell_child(0, 0), kNoChild) << c.arrival;
    EXPECT_EQ(model.cell_child(0, 1), c.child) << c.arrival;
  }
  // The last level has no level below it.
  model.arrival_position = 1;
  // Level 3 is the last level, so even a matching arrival position links nothing.
  model.link_child(3, 0);
  EXPECT_EQ(model.cell_child(3, 0), kNoChild);
}

TEST(RouteModel, LevelCountAndReset) {
  CRouteModel model;
  EXPECT_EQ(model.level_count(), -1);
  load_table(model, {unit(1, 2, 1)});
  // Filling levels 0 to 3 in turn is expected to give the counts 0, 1, 2 and then 4.
  const int expected[] = {0, 1, 2, 4};
  for (int level = 0; level < kLevelsMost; ++level) {
    model.fill_level(level, 1);
    EXPECT_EQ(model.level_count(), expected[level]);
  }
  model.cell(1, 0).reset();
  EXPECT_EQ(model.level_count(), 0);  // the first gap counts
  model.relay_count = 3;
  model.relay_stations[0] = 9;
  // reset_hierarchy empties the levels and the relay lists and restores every cell's edge to
  // kEdgeRaised. The count then returns to -1.
  model.reset_hierarchy();
  EXPECT_EQ(model.level_count(), -1);
  EXPECT_EQ(model.relay_count, 0);
  EXPECT_EQ(model.relay_stations[0], 0);
  EXPECT_EQ(model.cell(0, 0).edge, kEdgeRaised);
}

// A relay text returns -1 and fills the model's head and relay lists.
// "%EE#LC0303050002070503020F\r" gives head 3, count 2, stations 7 and 5, and positions 3 and 2. A
// selection returns its route (10) and leaves the lists alone. A count of 9 exceeds the lists, so
// the text is no route and returns 0.
TEST(RouteModel, ParseTakesRelayRoutesIntoTheModel) {
  CRouteModel model;
  model.relay_stations[3] = 99;
  EXPECT_EQ(model.parse_route_text("%EE#LC0303050002070503020F\r"), -1);
  EXPECT_EQ(model.route_head, 3);
  EXPECT_EQ(model.relay_count, 2);
  EXPECT_EQ(model.relay_stations[0], 7);
  EXPECT_EQ(model.relay_positions[1], 2);
  EXPECT_EQ(model.relay_stations[3], 0);  // the lists are cleared first
  EXPECT_EQ(model.parse_route_text("%AA#LC000307000112010C\r"), -1);
  EXPECT_EQ(model.route_head, 3);  // a link-unit route has no head
  EXPECT_EQ(model.relay_count, 1);
  EXPECT_EQ(model.parse_route_text("%EE#0C0A04\r"), 10);
  EXPECT_EQ(model.relay_count, 1);  // a selection leaves the relay lists
  EXPECT_EQ(model.parse_route_text("%EE#LC0103050009"), 0);
}

TEST(RouteModel, ErrorWordAndDefaults) {
  CRouteModel model;
  // -10099 in 16-bit two's complement is 0xD88D, which fills the low half of the error word. The
  // failure kFailCpuRoute is expected to put 514 in the high half.
  model.result = -10099;
  model.failure = kFailCpuRoute;
  EXPECT_EQ(model.error_word(), (514 << 16) | 0xD88D);
  // The defaults of a fresh model: CPU target 1, own unit first, the kKindOwn kind, port kind 1
  // and a modem timeout of 60.
  EXPECT_EQ(model.cpu_target, 1);
  EXPECT_EQ(model.own_unit_first, 1);
  EXPECT_EQ(model.kind, kKindOwn);
  EXPECT_EQ(model.record.port_kind, 1);
  EXPECT_EQ(model.record.modem_timeout, 60u);
}

}  // namespace
