// Route texts, the station kinds and the numbers callers hand in: pure
// functions, no PLC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "route/route_text.h"

namespace {

using namespace commsetup;

// One parse expectation. value is what route_parse_value reports: the route for a selection, -1
// for a relay route, 0 for none. route is the selection's route or the relay head. Only the first
// count stations and positions are compared.
struct ParseCase {
  const char* text;
  RouteForm form;
  int value;  // what the dialogs test: 0, the route, -1
  int route;  // route, or route head
  int count;
  std::array<int, 4> stations;
  std::array<int, 4> positions;
};

// A selection needs "0C" and two hex route digits after "%EE#" or "%01#". "%EE#0C00" is a
// selection whose value 0 matches the value of no route, so only form tells them apart. A relay
// head is read as hex (0A gives 10), but stations read as their digits (11, 22, 33, 44). A CPU
// relay needs the station field EE and a unit relay AA. "%05#LC…" is refused. Counts above 4,
// lists cut short and non-digits are refused.
TEST(RouteText, ParsesTheFormsAndRefusesWhatDoesNotFit) {
  const ParseCase cases[] = {
      {"%EE#0C0376\r", RouteForm::selection, 3, 3, 0, {}, {}},
      {"%01#0C0A05\r", RouteForm::selection, 10, 10, 0, {}, {}},  // hexadecimal route
      {"%EE#0C00", RouteForm::selection, 0, 0, 0, {}, {}},
      {"%EE#LC0103050002070503020F\r", RouteForm::cpu_relay, -1, 1, 2, {7, 5}, {3, 2}},
      {"%EE#LC0A03050000", RouteForm::cpu_relay, -1, 10, 0, {}, {}},  // head read as hex
      {"%AA#LC0003070002124501020E\r", RouteForm::unit_relay, -1, 0, 2, {12, 45}, {1, 2}},
      {"%EE#LC01030500041122334401020304", RouteForm::cpu_relay, -1, 1, 4, {11, 22, 33, 44}, {1, 2, 3, 4}},
      // No route: short, another command, another station field.
      {"", RouteForm::none, 0, 0, 0, {}, {}},
      {"%EE#0", RouteForm::none, 0, 0, 0, {}, {}},
      {"%EE#RT00\r", RouteForm::none, 0, 0, 0, {}, {}},
      {"%05#LC0103050000", RouteForm::none, 0, 0, 0, {}, {}},
      // A count the relay lists cannot hold, or lists past the text's end,
      // is no relay route.
      {"%EE#LC0103050005", RouteForm::none, 0, 0, 0, {}, {}},
      {"%EE#LC0103050099", RouteForm::none, 0, 0, 0, {}, {}},
      {"%EE#LC01030500020705", RouteForm::none, 0, 0, 0, {}, {}},
      {"%EE#LC010305000X", RouteForm::none, 0, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedRoute parsed = parse_route_text(c.text);
    EXPECT_EQ(parsed.form, c.form);
    EXPECT_EQ(route_parse_value(parsed), c.value);
    EXPECT_EQ(parsed.route, c.route);
    EXPECT_EQ(parsed.hops.count, c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(parsed.hops.stations[static_cast<std::size_t>(i)], c.stations[static_cast<std::size_t>(i)]);
      EXPECT_EQ(parsed.hops.positions[static_cast<std::size_t>(i)], c.positions[static_cast<std::size_t>(i)]);
    }
  }
}

// The two characters before "\r" are the check code, and each builder recomputes it. with_function
// swaps the function field 03 for 08, which changes the check from 0C to 07. with_fresh_check_code
// replaces "XX" with "76".
TEST(RouteText, FormsCarryTheirCheckCodes) {
  RelayHops two;
  two.count = 2;
  two.stations = {7, 5};
  two.positions = {3, 2};
  RelayHops one;
  one.count = 1;
  one.stations = {12};
  one.positions = {3};
  RelayHops unit_two;
  unit_two.count = 2;
  unit_two.stations = {12, 45};
  unit_two.positions = {1, 2};
  const struct {
    std::string made;
    const char* expected;
  } cases[] = {
      {selection_route_text("EE", 3), "%EE#0C0376\r"},
      {selection_route_text("05", 3), "%05#0C0373\r"},
      {selection_route_text("EE", 10), "%EE#0C0A04\r"},
      {cpu_relay_text(1, kFunctionFinal, kAreaCpu, two), "%EE#LC0103050002070503020F\r"},
      {cpu_relay_text(1, kFunctionProbe, kAreaCpu, RelayHops{}), "%EE#LC010805000005\r"},
      {cpu_relay_text(1, kFunctionFinalNoCpu, kAreaNoCpu, one), "%EE#LC01000C000112037A\r"},
      {unit_relay_text(kFunctionFinal, unit_two), "%AA#LC0003070002124501020E\r"},
      {unit_relay_text(kFunctionProbe, RelayHops{}), "%AA#LC000807000006\r"},
      {with_function("%EE#LC02030500010C\r", kFunctionProbe), "%EE#LC020805000107\r"},
      {with_fresh_check_code("%EE#0C03XX\r"), "%EE#0C0376\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
}

// write_route_buffer takes at most kRouteTextMost characters plus the NUL. A longer text writes
// only a NUL at byte 0 and returns false, so the caller never sees a cut text.
TEST(RouteText, CallerBuffersTakeWholeTextsOnly) {
  // A text of 119 characters and its NUL fill the buffer; one more would be
  // cut, so the buffer is emptied instead.
  char buffer[kRouteBufferSize + 8];
  // The 'x' fill shows which bytes each write touched.
  std::memset(buffer, 'x', sizeof buffer);
  const std::string longest(kRouteTextMost, 'A');
  EXPECT_TRUE(write_route_buffer(buffer, longest));
  EXPECT_EQ(std::string(buffer), longest);
  EXPECT_FALSE(write_route_buffer(buffer, longest + "B"));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'A');  // nothing written past the first byte

  // With no NUL within kRouteBufferSize bytes the read gives an empty text rather than scanning
  // on. A null pointer also gives an empty text.
  std::memset(buffer, 'C', sizeof buffer);  // no NUL within 120 bytes
  EXPECT_EQ(read_route_buffer(buffer), "");
  buffer[kRouteBufferSize - 1] = '\0';
  EXPECT_EQ(read_route_buffer(buffer).size(), kRouteTextMost);
  EXPECT_EQ(read_route_buffer(nullptr), "");
}

// Stations 1 to 64 are taken with kKindOwn. Stations 65 to 99 need the multi-drop bit. 170 and 255
// are taken with each kind tried here. -1, 100, 254 and 65 via unit give 0.
TEST(RouteText, EntryStationsOfCallers) {
  const struct {
    int station;
    int kind_word;
    int taken;
  } cases[] = {
      {0, kKindOwn, 0},   {64, kKindOwn, 64},       {65, kKindOwn, 0},
      {65, kKindMultiDrop, 65}, {99, kKindMultiDrop | kKindOwn, 99}, {100, kKindMultiDrop, 0},
      {170, kKindOwn, 170}, {255, kKindViaCpu, 255}, {170, kKindMultiDrop, 170},
      {-1, kKindOwn, 0},  {254, kKindMultiDrop, 0}, {65, kKindViaUnit, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_station(c.station, c.kind_word), c.taken) << c.station << " kind " << c.kind_word;
  }
}

// option_of_kind and kind_of_option are inverses for these seven kinds. station_range gives each
// kind's stations: own only 0, multi-drop 1 to 99, the three route kinds 1 to 63, via CPU or unit
// 1 to 64.
TEST(RouteText, OptionsKindsAndStationRanges) {
  const struct {
    int kind;
    int option;
    int first, last;
  } cases[] = {
      {kKindOwn, 0, 0, 0},          {kKindMultiDrop, 1, 1, 99},   {kKindRoute1, 2, 1, 63},
      {kKindRoute2, 3, 1, 63},      {kKindRoute3, 4, 1, 63},      {kKindViaCpu, 5, 1, 64},
      {kKindViaUnit, 6, 1, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(option_of_kind(c.kind), c.option);
    EXPECT_EQ(kind_of_option(c.option), c.kind);
    int first = -5, last = -5;
    ASSERT_TRUE(station_range(c.kind, first, last));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // kKindNone gives option 0, like kKindOwn. With several bits set, the lowest bit picks the
  // option. station_range accepts kKindNone with last 64 but refuses the two-bit word 3.
  EXPECT_EQ(option_of_kind(kKindNone), 0);  // bit 7 is not tried
  EXPECT_EQ(option_of_kind(kKindRoute1 | kKindViaCpu), 2);  // the lowest bit
  EXPECT_EQ(kind_of_option(-1), kKindNone);
  int first = 0, last = 0;
  EXPECT_TRUE(station_range(kKindNone, first, last));
  EXPECT_EQ(last, 64);
  EXPECT_FALSE(station_range(3, first, last));
}

// A relay text gives via CPU or via unit. Selection routes 1 to 3 give their own route kinds and 4
// to 15 the first one, with the route written out. Route 16, like no text, falls back on the
// station: 0 gives own, any other multi-drop.
TEST(RouteText, AnotherTasksRouteGivesTheKind) {
  const struct {
    const char* text;
    int station;
    int kind;
    int route;  // -1: left as it was
  } cases[] = {
      {"%EE#LC0103050000", 7, kKindViaCpu, -1},
      {"%AA#LC0003070000", 7, kKindViaUnit, -1},
      {"%EE#0C01", 5, kKindRoute1, 1},
      {"%EE#0C02", 5, kKindRoute2, 2},
      {"%EE#0C03", 5, kKindRoute3, 3},
      {"%EE#0C0A", 5, kKindRoute1, 10},  // routes 4 to 15: the first route kind
      {"%EE#0C0F", 5, kKindRoute1, 15},
      {"%EE#0C10", 5, kKindMultiDrop, -1},  // 16 clears: no route
      {"", 5, kKindMultiDrop, -1},
      {"", 0, kKindOwn, -1},
  };
  for (const auto& c : cases) {
    // The route is preset to -1 so that an untouched route can be told apart.
    int route = -1;
    EXPECT_EQ(kind_of_task_route(c.text, c.station, route), c.kind) << c.text;
    EXPECT_EQ(route, c.route) << c.text;
  }
}

}  // namespace
