// The station and IPUNIT route dialogs' models where no PLC is asked: how
// they open on a caller's route text and what the IPUNIT dialog composes
// for a record without a task.
#include <gtest/gtest.h>

#include <string>

#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "route/ipunit_route_dialog.h"
#include "route/station_dialog.h"

namespace {

using namespace commsetup;

// Each row gives the caller's route text and kind word, and the option control and route number
// the dialog should open on. A selection text outweighs the kind word: "%EE#0C0A04\r" with
// kKindOwn still opens on control 1070 with route 10, read from the hex digits 0A. An empty text
// leaves the choice to the kind word. When several bits are set, the lowest one picks the option.
TEST(StationDialogOpening, TheCallersRouteTextChoosesTheOption) {
  const struct {
    const char* text;
    int kind_word;
    int option;  // control id
    int route;
  } cases[] = {
      {"%EE#0C0376\r", kKindMultiDrop, 1070, 3},
      {"%EE#0C0A04\r", kKindOwn, 1070, 10},
      {"", kKindViaUnit, 1074, 1},
      {"", kKindViaCpu | kKindMultiDrop, 1069, 1},  // the lowest bit
      {"%EE#LC0103050000", kKindViaCpu, 1073, 1},
      {"", kKindNone, 1068, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CRouteModel model;
    model.kind = c.kind_word;
    model.input_route_text = c.text;
    StationDialog dialog(model, false, false);
    // option() is an index into kOptionControls, so the row's control id is compared through that
    // table rather than with the index itself.
    EXPECT_EQ(kOptionControls[static_cast<std::size_t>(dialog.option())], c.option);
    EXPECT_EQ(dialog.route_number(), c.route);
    // Each of these four boxes is expected to be enabled only when its own option is the one the
    // dialog opened on.
    EXPECT_EQ(dialog.route_box_enabled(), c.option == 1070);
    EXPECT_EQ(dialog.via_cpu_enabled(), c.option == 1073);
    EXPECT_EQ(dialog.via_unit_enabled(), c.option == 1074);
    EXPECT_EQ(dialog.levels_enabled(), c.option == 1068);
  }
}

// Tool code 103 together with the first flag set leaves only Cancel usable. OK, the option buttons
// and the via-CPU box are all disabled, even though the kind word names via CPU.
TEST(StationDialogOpening, AViewOnlyToolLeavesOnlyCancel) {
  plclink::OpenRecord record{};
  record.tool_code = 103;
  CRouteModel model;
  model.caller_record = &record;
  model.kind = kKindViaCpu;
  StationDialog dialog(model, true, false);
  EXPECT_FALSE(dialog.ok_enabled());
  EXPECT_FALSE(dialog.options_enabled());
  EXPECT_FALSE(dialog.via_cpu_enabled());
  // Pressing OK while it is disabled must still leave end_code() false.
  dialog.ok();
  EXPECT_FALSE(dialog.end_code());
}

// Each row opens the dialog on a text, picks a station and a route, and gives the expected
// composed text without its check code. In the first row "%01#0C0A05\r" opens on route 10. Picking
// station 5 and route 3 then composes "%05#0C03". Route 15 is written as the two hex digits "0F".
TEST(IpunitRouteDialogWithoutTask, OpensOnTheTextAndComposesTheSelection) {
  const struct {
    const char* text;
    int port_kind;
    int station;         // chosen in the list (route chosen)
    int route;           // chosen route number
    bool opens_with_route;
    int opens_route;
    const char* composed;
  } cases[] = {
      {"%01#0C0A05\r", plclink::kPortEthernet, 5, 3, true, 10, "%05#0C03"},
      {"%EE#0C0376\r", plclink::kPortEthernet, 0, 3, true, 3, "%EE#0C03"},
      {"%EE#0C0376\r", plclink::kPortSerial, 5, 3, true, 3, "%EE#0C03"},
      {"%EE#0C0376\r", plclink::kPortEthernet17, 7, 15, true, 3, "%07#0C0F"},
      {"%EE#RT", plclink::kPortEthernet, 5, 3, false, 0, "%05#0C03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.composed);
    plclink::OpenRecord record{};
    record.port_kind = static_cast<std::int16_t>(c.port_kind);
    record.link_mode = kKindRoute1;
    IpunitRouteDialog dialog(record, "KEY", "", false, c.station, c.text);
    EXPECT_EQ(dialog.route_chosen(), c.opens_with_route);
    EXPECT_EQ(dialog.routes_enabled(), c.opens_with_route);
    if (c.opens_with_route) {
      EXPECT_EQ(dialog.route_number(), c.opens_route);
    } else {
      // "%EE#RT" is not a selection, so the dialog opens with no route chosen and its text
      // emptied. choose_route() must come before a route can be picked.
      EXPECT_TRUE(dialog.route_text().empty()) << "a text without a selection is emptied";
      dialog.choose_route();
    }
    // Switching to no route and back gives the row with station 0 a freshly enabled route choice
    // before the list is used.
    if (c.station == 0) {
      // Station 0 is no entry of the route's station list: the own station.
      dialog.choose_no_route();
      dialog.choose_route();
    }
    // The list holds 63 stations, so list index station - 1 picks stations 1 to 63. Station 0 only
    // selects index 0 so that the list has a selection.
    ASSERT_EQ(dialog.stations().size(), 63u);
    dialog.select_station(c.station >= 1 ? c.station - 1 : 0);
    dialog.select_route(c.route);
    // Station 0 is checked through ipunit_selection_text directly rather than through ok(). Its
    // station field is "EE".
    if (c.station == 0) {
      // Without a task the text of station 0 takes "EE".
      EXPECT_EQ(ipunit_selection_text(c.port_kind, 0, c.route), plclink::with_check_code(c.composed));
      continue;
    }
    dialog.ok();
    ASSERT_EQ(dialog.end_code(), IpunitRouteDialog::kOk);
    EXPECT_EQ(dialog.route_text(), plclink::with_check_code(c.composed));
    // After OK with a route, the record's link mode stays the first route kind.
    EXPECT_EQ(record.link_mode, kKindRoute1);
  }
}

// Choosing no route cuts the station list down to the single entry 0 and disables it. OK then
// gives station 0, an empty text and link mode kKindOwn. The third argument shows up in the title
// after " - ".
TEST(IpunitRouteDialogWithoutTask, NoRouteGivesTheOwnStationAndAnEmptyText) {
  plclink::OpenRecord record{};
  record.port_kind = plclink::kPortEthernet;
  IpunitRouteDialog dialog(record, "KEY", "caller", false, 9, "%EE#0C0376\r");
  EXPECT_NE(dialog.title().find(" - caller"), std::string::npos);
  dialog.choose_no_route();
  EXPECT_EQ(dialog.stations(), std::vector<int>{0});
  EXPECT_FALSE(dialog.stations_enabled());
  EXPECT_EQ(dialog.station_label_string(), kStrStationOwnOnly);
  dialog.ok();
  ASSERT_EQ(dialog.end_code(), IpunitRouteDialog::kOk);
  EXPECT_EQ(dialog.station(), 0);
  EXPECT_TRUE(dialog.route_text().empty());
  EXPECT_EQ(record.link_mode, kKindOwn);
}

}  // namespace
