// The station and route dialogs' models against the real manager and the
// simulator's network of PLCs: walks down the hierarchy through the CPU and
// through the attached link unit, a caller's route replayed and refused,
// the failures of the PLCs on the way, the IPUNIT route selection, the
// registered hierarchy (dialog 172), the one-call link-unit read and the
// system-wide lock of these dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commsetup/commsetup.h"
#include "e2e_fixture.h"
#include "frame/result_message.h"
#include "plccmd/progress_ui.h"
#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "plclink/routing_api.h"
#include "plcsim/network.h"
#include "route/hierarchy_dialog.h"
#include "route/ipunit_route_dialog.h"
#include "route/route_exports.h"
#include "route/route_ui.h"
#include "route/station_dialog.h"
#include "route/station_lock.h"
#include "testsupport/child.h"


namespace {

using namespace commsetup;

// Three levels below the PLC on the line: network A (stations 1, 2, 3), B
// behind a2 (1, 5), C behind b5 (1, 7).
constexpr const char* kThreeLevels =
    "plc top\nunit top 2 A 1\nunit top 0 W 1\nunit top 8\nunit top 1\n"
    "plc a2\nunit a2 2 A 2\nunit a2 2 B 1\n"
    "plc a3\nunit a3 2 A 3\n"
    "plc b5\nunit b5 2 B 5\nunit b5 2 C 1\n"
    "plc c7\nunit c7 2 C 7\n"
    "line top\n";
// The simulator model's index for b5, given to set_station_present to remove it and bring it back.
constexpr int kModelStationOfB5 = 4;

// The line on top's link unit (position 2, station 4 on A).
constexpr const char* kOnALinkUnit =
    "plc top\nunit top 1\nunit top 2 A 4\nunit top 2 D 1\n"
    "plc a2\nunit a2 2 A 2\nunit a2 2 B 6\n"
    "plc b3\nunit b3 2 B 3\n"
    "plc d9\nunit d9 2 D 9\n"
    "line top 2\n";

// Plays the user: each dialog takes its act; boxes are recorded.
class ScriptedRouteUi final : public RouteUi {
 public:
  // One callback per dialog kind. A station, hierarchy or IPUNIT dialog that its callback leaves
  // open, or that has no callback, is cancelled by play.
  std::function<void(StationDialog&)> on_station;
  std::function<void(HierarchyDialog&)> on_hierarchy;
  std::function<void(IpunitRouteDialog&)> on_ipunit;
  std::function<void(LevelDialog&)> on_level;
  // Every warn and ask text lands in warnings, and every notify text in notices, in call order.
  std::vector<std::string> warnings;
  std::vector<std::string> notices;
  bool answer = true;

  bool can_show_dialogs() override { return true; }
  int run_station_dialog(StationDialog& d, WindowId) override { return play(on_station, d); }
  int run_ipunit_route_dialog(IpunitRouteDialog& d, WindowId) override { return play(on_ipunit, d); }
  int run_hierarchy_dialog(HierarchyDialog& d) override { return play(on_hierarchy, d); }
  // The level dialog is not run through play: its callback, if any, runs and the result is always
  // 2.
  int run_level_dialog(LevelDialog& d) override {
    if (on_level) on_level(d);
    return 2;
  }
  void warn(const std::string&, const std::string& text) override { warnings.push_back(text); }
  void notify(const std::string&, const std::string& text) override { notices.push_back(text); }
  // A question is recorded among the warnings, so warning counts include it, and it is answered
  // with answer.
  bool ask(const std::string&, const std::string& text) override {
    warnings.push_back(text);
    return answer;
  }
  void set_wait_cursor(bool) override {}

 private:
  // Runs the scripted act and cancels the dialog if the act left it open, so end_code always holds
  // a value when it is dereferenced.
  template <typename Dialog>
  int play(std::function<void(Dialog&)>& act, Dialog& dialog) {
    if (act) act(dialog);
    if (!dialog.end_code()) dialog.cancel();
    return *dialog.end_code();
  }
};

class RouteE2eTest : public e2e_test::EndToEndTest {
 protected:
  // The UI is installed before the default three-level network, so every dialog the test opens
  // plays through ui_.
  void SetUp() override {
    EndToEndTest::SetUp();
    set_route_ui(&ui_);
    use_network(kThreeLevels);
  }
  void TearDown() override {
    set_route_ui(nullptr);
    EndToEndTest::TearDown();
  }
  // Replaces the simulator's whole network. A parse failure ends only this helper; the calling
  // test goes on with the failure recorded.
  void use_network(const char* text) {
    auto plan = plcsim::parse_network_text(text);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    sim_.model().set_network(*plan);
  }
  // A model as the station entry points make it for the test's task.
  void prepare(int kind, const std::string& route, int station) {
    // The whole caller buffer is zeroed before the copy, so the route text stays NUL-terminated as
    // long as it is shorter than kRouteBufferSize.
    std::memset(route_, 0, sizeof route_);
    std::memcpy(route_, route.data(), route.size());
    record_.link_mode = static_cast<std::int16_t>(kind);
    model_.record = record_;
    // The model works on its own copy of the record and keeps pointers to the caller's record,
    // station and route buffer; the tests read OK's results back from those.
    model_.caller_record = &record_;
    model_.caption = "KEY";
    model_.kind = kind;
    model_.station = station;
    model_.chosen_station = station;
    model_.station_out = &station_out_;
    model_.caller_route_buffer = route_;
    model_.input_route_text = route;
    model_.working_route_text = route;
  }
  // The text a box shows for code on the test's task, with line breaks expanded, for comparing
  // with what ui_ recorded.
  std::string message(int code) { return expand_line_breaks(result_message_text(record_, code)); }
  // The "#LC" frames that reached the simulator, without CR.
  std::vector<std::string> route_frames() {
    std::vector<std::string> texts;
    for (std::string text : frames_received("LC")) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      texts.push_back(text);
    }
    return texts;
  }
  // Compares the route command the simulator currently has on the line; an empty string means no
  // route is set.
  bool line_route_is(const std::string& command) { return sim_.model().route() == command; }

  ScriptedRouteUi ui_;
  CRouteModel model_;
  // Stands for the caller's route buffer. station_out_ stays -1 until a dialog hands a station
  // back.
  char route_[kRouteBufferSize] = {};
  std::int16_t station_out_ = -1;
};

// The walk of kind 32 to station 7 on C: through top's unit 1 to A, a2 to
// B, b5 to C.
void walk_to_c7(HierarchyDialog& h) {
  ASSERT_EQ(h.level_rows(), 1);
  h.click_cell(0, 0);
  h.open_cell();
  ASSERT_TRUE(h.buttons_shown());
  EXPECT_TRUE(h.station_enabled(1));
  EXPECT_TRUE(h.station_enabled(3));
  // Network A holds stations 1 to 3 only (top, a2, a3), so 4 is disabled.
  EXPECT_FALSE(h.station_enabled(4));
  // a2 relays from A to B.
  h.select_station(2);
  ASSERT_TRUE(h.next_enabled());
  h.next();
  ASSERT_EQ(h.cursor_level(), 1);
  EXPECT_EQ(h.cursor_slot(), 0) << "the cursor goes to the unit the level was reached through";
  h.open_cell();
  EXPECT_FALSE(h.buttons_shown()) << "the unit a level was reached through is not opened";
  // Level 1, slot 1 is a2's unit on B; slot 0 is the unit on A that the level was reached through.
  h.click_cell(1, 1);
  h.open_cell();
  ASSERT_TRUE(h.buttons_shown());
  // b5 relays from B to C; level 2, slot 1 is its unit on C.
  h.select_station(5);
  h.next();
  ASSERT_EQ(h.cursor_level(), 2);
  h.click_cell(2, 1);
  h.open_cell();
  ASSERT_TRUE(h.station_enabled(7));
  h.select_station(7);
  h.confirm();
}

TEST_F(RouteE2eTest, ThroughTheCpuOverThreeLevelsConfirmGivesTheRouteTheLineCarried) {
  prepare(kKindViaCpu, "", 0);
  StationDialog dialog(model_, false, false);
  ui_.on_hierarchy = walk_to_c7;
  dialog.via_cpu();
  // The check code is computed by the library rather than written out, so only the route body is
  // spelled in the test.
  const std::string expected = plclink::with_check_code("%EE#LC0103050002" "0205" "0202");
  EXPECT_EQ(model_.input_route_text, expected) << ::testing::PrintToString(ui_.warnings);
  EXPECT_EQ(model_.station, 7);
  EXPECT_EQ(dialog.station_text(), "7");
  const auto frames = route_frames();
  // The frames had their CR removed, so the expected text is compared without its final character.
  const std::string sent = expected.substr(0, expected.size() - 1);
  EXPECT_NE(std::find(frames.begin(), frames.end(), sent), frames.end());
  EXPECT_TRUE(line_route_is("LC0103050000")) << "the walk's route is switched off again";

  dialog.ok();
  ASSERT_EQ(dialog.end_code(), StationDialog::kOk);
  EXPECT_EQ(std::string(route_), expected);
  EXPECT_EQ(station_out_, 7);
  EXPECT_EQ(record_.link_mode, kKindViaCpu);
  EXPECT_TRUE(line_route_is("LC0103050002" "0205" "0202")) << "OK sends the route again";
  // The one box of the walk: the unit a2 was reached through.
  EXPECT_EQ(ui_.warnings, std::vector<std::string>{message(kCodeArrivalUnit)});
}

TEST_F(RouteE2eTest, ACallersRouteIsReplayedOrRefusedWhenTheNetworkChanged) {
  const std::string route = plclink::with_check_code("%EE#LC0103050002" "0205" "0202");
  prepare(kKindViaCpu, route, 7);
  model_.cpu_target = 1;
  {
    // The route is replayed level by level: three rows, the cursor on the last level and station 7
    // already chosen, with no box.
    HierarchyDialog replayed(model_, false, false);
    ASSERT_TRUE(replayed.open());
    EXPECT_EQ(replayed.level_rows(), 3);
    EXPECT_EQ(replayed.cursor_level(), 2);
    EXPECT_TRUE(replayed.buttons_shown());
    EXPECT_EQ(replayed.selected_station(), 7);
    EXPECT_TRUE(ui_.warnings.empty()) << ::testing::PrintToString(ui_.warnings);
  }
  // b5, the relay station on B, is gone.
  sim_.model().set_station_present(kModelStationOfB5, false);
  // prepare sets the model again, but ui_.warnings is not cleared here; the first block raised
  // none.
  prepare(kKindViaCpu, route, 7);
  {
    HierarchyDialog missing(model_, false, false);
    ASSERT_TRUE(missing.open());
    ASSERT_EQ(ui_.warnings.size(), 1u);
    EXPECT_EQ(ui_.warnings[0], message(kCodeRelayMissing));
    EXPECT_EQ(missing.level_rows(), 1) << "the walk starts again at level 0";
  }
  // The route's unit on a2 (position 2) is not there any more.
  sim_.model().set_station_present(kModelStationOfB5, true);
  use_network("plc top\nunit top 2 A 1\nplc a2\nunit a2 2 A 2\nline top\n");
  // Cleared so the single mismatch box is the only one counted.
  ui_.warnings.clear();
  prepare(kKindViaCpu, route, 7);
  HierarchyDialog changed(model_, false, false);
  ASSERT_TRUE(changed.open());
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_EQ(ui_.warnings[0], message(kCodeRouteMismatch));
}

TEST_F(RouteE2eTest, EachStepThatFailsLeavesItsFailureValue) {
  use_network(kOnALinkUnit);  // "EE", "AA" and station 4 on A all answer
  UnitEntry link_cell{};
  link_cell.sequence = 2;
  link_cell.kind = kUnitLink;
  link_cell.value = 4;
  // Identical to link_cell except for kind, which sends read_cell_station_map through route
  // selection (0C) in the last case.
  UnitEntry selectable_cell = link_cell;
  selectable_cell.kind = kUnitSelectable;
  // The same call appears twice with different refused commands, so failure shows which of its
  // steps was refused.
  const struct {
    const char* name;
    const char* command;  // the command the PLC refuses
    std::function<void(CNetAccess&)> run;
    int failure;
  } cases[] = {
      {"select route", "0C", [](CNetAccess& a) { a.select_route(0, 2); }, kFailSelectRoute},
      {"unit table", "34", [](CNetAccess& a) { a.read_unit_table(0); }, kFailCpuRoute},
      {"target's unit table", "34", [](CNetAccess& a) { a.read_target_unit_table(); }, kFailTargetTable},
      {"CPU type", "RT", [](CNetAccess& a) { a.read_cpu_type(nullptr); }, kFailCpuType},
      {"link address", "LA", [](CNetAccess& a) { a.read_link_address(170, nullptr); }, kFailLinkAddress},
      {"station map", "MH00", [](CNetAccess& a) { a.read_station_map(4); }, kFailStationMap},
      {"station map's address check", "LA", [](CNetAccess& a) { a.read_station_map(4); }, kFailStationMapAddress},
      {"unit table through the CPU", "LC",
       [&](CNetAccess& a) { a.read_unit_table_via_cpu(2, link_cell, nullptr, nullptr); }, kFailTableViaCpu},
      {"CPU route", "LC", [](CNetAccess& a) { a.send_cpu_route(nullptr, nullptr); }, kFailCpuRoute},
      {"CPU probe", "LC", [](CNetAccess& a) { a.send_cpu_route_probe(nullptr, nullptr); }, kFailCpuRoute},
      {"unit route", "LC", [](CNetAccess& a) { a.send_unit_route(nullptr, nullptr); }, kFailUnitRoute},
      {"unit probe", "LC", [](CNetAccess& a) { a.send_unit_route_probe(nullptr, nullptr); }, kFailUnitRoute},
      {"cell's link status", "MH00",
       [&](CNetAccess& a) { a.read_cell_station_map(link_cell, 1, nullptr, nullptr); }, kFailLinkStatus},
      {"cell's link address", "LA",
       [&](CNetAccess& a) { a.read_cell_station_map(link_cell, 1, nullptr, nullptr); }, kFailCellLinkAddress},
      {"cell's route selection", "0C",
       [&](CNetAccess& a) { a.read_cell_station_map(selectable_cell, 1, nullptr, nullptr); }, kFailCellSelect},
  };
  // Each case gets a fresh access object on the test task's record and one injected error 42 on
  // the named command, which result carries as -42.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNetAccess access;
    access.record = record_;
    access.route_head = 2;  // top's unit on A
    ASSERT_TRUE(sim_.faults().add_text(std::string("error=42 command=") + c.command).ok());
    c.run(access);
    EXPECT_EQ(access.failure, c.failure);
    EXPECT_EQ(access.result, -42);
    // The same step on a PLC that answers.
    c.run(access);
    // The second run succeeding shows the injected error was met only once.
    EXPECT_EQ(access.failure, 0);
  }
}

TEST_F(RouteE2eTest, AnEmptyUnitTableAndAFailedStationMap) {
  // top alone, with no units, gives an empty unit table; open fails after one box.
  use_network("plc top\nline top\n");
  prepare(kKindViaCpu, "", 0);
  {
    HierarchyDialog empty(model_, false, false);
    EXPECT_FALSE(empty.open());
    ASSERT_EQ(ui_.warnings.size(), 1u);
    EXPECT_EQ(ui_.warnings[0], message(kCodeEmptyTable));
  }
  use_network(kThreeLevels);
  ui_.warnings.clear();
  // Only the station map read is refused, so open succeeds but opening the first cell shows no
  // station buttons.
  ASSERT_TRUE(sim_.faults().add_text("error=42 command=MH00").ok());
  prepare(kKindViaCpu, "", 0);
  HierarchyDialog walk(model_, false, false);
  ASSERT_TRUE(walk.open());
  walk.open_cell();
  EXPECT_FALSE(walk.buttons_shown());
  ASSERT_FALSE(ui_.warnings.empty());
  EXPECT_EQ(ui_.warnings.back(), message(kCodeMapFailed));
}

TEST_F(RouteE2eTest, ThroughTheAttachedLinkUnit) {
  use_network(kOnALinkUnit);
  prepare(kKindViaUnit, "", 0);
  StationDialog dialog(model_, false, false);
  ui_.on_hierarchy = [](HierarchyDialog& h) {
    // Level 0: top's units 2 (the attached one, on A) and 3 (on D).
    ASSERT_EQ(h.level_rows(), 1);
    EXPECT_EQ(h.cursor_slot(), 0);
    h.open_cell();
    ASSERT_TRUE(h.buttons_shown());
    // On A, a2 is station 2 and top's attached unit is station 4.
    EXPECT_TRUE(h.station_enabled(2));
    EXPECT_TRUE(h.station_enabled(4));
    h.select_station(2);
    h.next();
    ASSERT_EQ(h.cursor_level(), 1);
    // Level 1, slot 1 is a2's unit on B, where b3 is station 3.
    h.click_cell(1, 1);
    h.open_cell();
    ASSERT_TRUE(h.station_enabled(3));
    h.select_station(3);
    h.confirm();
  };
  dialog.via_unit();
  // A route through the attached unit starts with %AA instead of %EE.
  EXPECT_EQ(model_.input_route_text, plclink::with_check_code("%AA#LC0003070001" "0202"))
      << ::testing::PrintToString(ui_.warnings);
  EXPECT_EQ(model_.station, 3);
  dialog.ok();
  EXPECT_EQ(dialog.end_code(), StationDialog::kOk);
  EXPECT_EQ(record_.link_mode, kKindViaUnit);
  EXPECT_TRUE(line_route_is("LC0003070001" "0202"));
}

TEST_F(RouteE2eTest, CancelLeavesTheLinesRouteAsTheCallerHadIt) {
  // The caller's route: through a2's unit 2 to B.
  const std::string route = plclink::with_check_code("%EE#LC0103050001" "0202");
  prepare(kKindViaCpu, route, 5);
  // The caller's route is parsed and put on the line before the dialog opens, so cancel has a
  // route to restore.
  model_.parse_route_text(route);
  model_.compose_cpu_route(0);
  ASSERT_TRUE(line_route_is("LC0103050001" "0202"));
  StationDialog dialog(model_, false, false);
  ui_.on_hierarchy = [](HierarchyDialog& h) {
    h.click_cell(0, 0);
    h.open_cell();  // the walk changes the line's route
  };
  dialog.via_cpu();
  dialog.cancel();
  EXPECT_EQ(dialog.end_code(), StationDialog::kCancel);
  EXPECT_TRUE(line_route_is("LC0103050001" "0202"));
  EXPECT_EQ(std::string(route_), route);
}

TEST_F(RouteE2eTest, CancelSelectsTheCallersRouteNumberAgain) {
  const std::string route = plclink::with_check_code("%EE#0C0A");  // route 10, compared in hex
  prepare(kKindRoute1, route, 0);
  // Route 10 is selected on the line first; the CPU walk below replaces it, and cancel must select
  // it again.
  model_.select_route(0, 10);
  ASSERT_TRUE(line_route_is("0C0A"));
  StationDialog dialog(model_, false, false);
  EXPECT_EQ(dialog.route_number(), 10);
  dialog.choose_option(option_of_kind(kKindViaCpu));
  ui_.on_hierarchy = [](HierarchyDialog& h) { h.open_cell(); };
  dialog.via_cpu();
  ASSERT_FALSE(line_route_is("0C0A"));
  dialog.cancel();
  EXPECT_TRUE(line_route_is("0C0A")) << sim_.model().route();
  EXPECT_EQ(std::string(route_), route);
}

TEST_F(RouteE2eTest, AnIpunitCallersTextTooLongIsReplacedByTheTasksRoute) {
  CRouteModel model;
  model.record = record_;
  model.select_route(0, 3);  // the task's route: "%EE#0C03"
  ASSERT_EQ(model.failure, 0);
  std::string seen;
  ui_.on_ipunit = [&](IpunitRouteDialog& d) { seen = d.route_text(); };
  char route[kRouteBufferSize] = {};
  std::memset(route, 'A', kRouteTextMost);  // 119 characters and the NUL
  std::int16_t station = 9;
  // The IPUNIT dialog is given the task's route instead of the over-long caller text. The script
  // does not end it, so play cancels and the call returns 2.
  EXPECT_EQ(QorIPUNITRouteSet(&record_, 0, "KEY", "c", 0, &station, route, 0), 2);
  EXPECT_EQ(seen, plclink::with_check_code("%EE#0C03"));
  EXPECT_EQ(station, 9) << "Cancel hands nothing back";
  EXPECT_EQ(std::string(route), std::string(kRouteTextMost, 'A'));
}

TEST_F(RouteE2eTest, ARefusedRouteSelectionKeepsOkOffUntilTheChoiceChanges) {
  sim_.model().set_network(std::nullopt);  // stations 1 to 64 on the line
  // Error 60 on route selection makes the first OK fail and switch OK off.
  ASSERT_TRUE(sim_.faults().add_text("error=60 command=0C").ok());
  IpunitRouteDialog dialog(record_, "KEY", "c", false, 5, plclink::with_check_code("%EE#0C03"));
  ASSERT_TRUE(dialog.route_chosen());
  EXPECT_EQ(dialog.route_number(), 3);
  dialog.ok();
  EXPECT_FALSE(dialog.end_code());
  EXPECT_FALSE(dialog.ok_enabled());
  // Leaving and then re-choosing the route option turns OK back on.
  dialog.choose_no_route();
  dialog.choose_route();
  EXPECT_TRUE(dialog.ok_enabled());
  dialog.select_route(3);
  dialog.ok();
  EXPECT_EQ(dialog.end_code(), IpunitRouteDialog::kOk) << ::testing::PrintToString(ui_.warnings)
      << ::testing::PrintToString(frames_received("0C"));
  // The confirmed route is addressed to station 5, the station the dialog was created with.
  EXPECT_EQ(dialog.route_text(), plclink::with_check_code("%05#0C03"));
  EXPECT_EQ(dialog.station(), 5);
  // The one box comes from the refused first OK.
  EXPECT_EQ(ui_.warnings.size(), 1u);
  EXPECT_TRUE(line_route_is("0C03"));
}

TEST_F(RouteE2eTest, TheRegisteredHierarchyIsReadAndCleared) {
  sim_.model().set_answer(-1, "EX00RT10", "0000000000");
  // The caller buffer holds a route-selection text ending in CR, which clear empties.
  std::strcpy(route_, "%EE#0C0376\r");
  LevelDialog dialog(record_, "KEY", route_);
  dialog.read();
  EXPECT_FALSE(dialog.text().empty()) << ::testing::PrintToString(ui_.warnings);
  dialog.clear();
  EXPECT_TRUE(line_route_is("")) << "route 16 clears the line's route";
  EXPECT_EQ(route_[0], '\0');
  ASSERT_FALSE(ui_.warnings.empty());
  EXPECT_EQ(ui_.warnings.back(), message(kCodeLevelsCleared));
}

TEST_F(RouteE2eTest, OneCallReadsTheAttachedUnitsNetwork) {
  use_network(kOnALinkUnit);
  std::int16_t unit = 0;
  char route[kRouteBufferSize] = {};
  // Both map words start at -1 and the status bytes at 0xEE, so the call's writes can be seen.
  std::int32_t map[2] = {-1, -1};
  std::uint8_t status[26];
  std::memset(status, 0xEE, sizeof status);
  ASSERT_EQ(HbxOnLine(&record_, 0, "c", "KEY", nullptr, 0, 1, &unit, route, map, status), 1)
      << ::testing::PrintToString(ui_.warnings);
  EXPECT_EQ(unit, 4);
  // Station n is bit n - 1: stations 2 and 4 give 0x2 | 0x8 = 0xA.
  EXPECT_EQ(map[0], (1 << 1) | (1 << 3));  // stations 2 and 4 on A
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(status[0], 4);
  EXPECT_EQ(status[25], 0);
  EXPECT_EQ(std::string(route), plclink::with_check_code("%AA#LC0008070000"));
}

TEST_F(RouteE2eTest, OnACpuPortTheHierarchyDialogGivesTheRouteWithOrWithoutAMap) {
  // The same walk for both cases: open top's unit on A and choose station 2.
  ui_.on_hierarchy = [](HierarchyDialog& h) {
    h.click_cell(0, 0);
    h.open_cell();
    h.select_station(2);
    h.confirm();
  };
  const struct {
    bool map;
    int station;  // with a map: the unit of the chosen cell
    const char* route;
  } cases[] = {
      {true, 1, "%EE#LC0108050000"},
      {false, 2, "%EE#LC0103050000"},
  };
  // Without a map, the call hands back the chosen station 2 and leaves status untouched; with one,
  // it hands back unit 1 and A's map.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::int16_t unit = 0;
    char route[kRouteBufferSize] = {};
    std::int32_t map[2] = {-1, -1};
    std::uint8_t status[26];
    std::memset(status, 0xEE, sizeof status);
    ASSERT_EQ(HbxOnLine(&record_, 0, "c", "KEY", nullptr, 0, 1, &unit, route, c.map ? map : nullptr,
                        status),
              1)
        << ::testing::PrintToString(ui_.warnings);
    EXPECT_EQ(unit, c.station);
    EXPECT_EQ(std::string(route), plclink::with_check_code(c.route));
    if (c.map) {
      EXPECT_EQ(map[0], 0x7);  // stations 1 to 3 on A
      EXPECT_EQ(status[0], 1);
    } else {
      EXPECT_EQ(status[0], 0xEE) << "no status without a map";
    }
  }
}

TEST_F(RouteE2eTest, AHeldLockRefusesAllFourEntries) {
  // The lock is taken in a child process, so it has to be held system-wide to refuse the entries
  // called here.
  testsupport::Pipe ready;
  testsupport::Pipe release;
  testsupport::Child holder([&] {
    auto lock = StationLock::take();
    if (!lock) return 1;
    ready.send();
    // release is never sent; the holder is killed at the end, and otherwise the 60-second wait
    // bounds its life.
    release.receive(60000);
    return 0;
  });
  // Waits up to 20 s for the child to hold the lock before any entry is tried.
  ASSERT_TRUE(ready.receive(20000));
  std::int16_t station = 5;
  char route[kRouteBufferSize] = "%EE#0C0376\r";
  std::int32_t map[2] = {};
  std::uint8_t status[26] = {};
  record_.link_mode = kKindOwn;
  EXPECT_EQ(CreateQorCMSetDlg(0, "c", "KEY", nullptr, 0, &record_, &station, route), 3);
  EXPECT_EQ(QorNetworkSet(0, "c", "KEY", nullptr, 0, 0, &record_, &station, route, 0, 0), 3);
  EXPECT_EQ(QorIPUNITRouteSet(&record_, 0, "KEY", "c", 0, &station, route, 0), 3);
  EXPECT_EQ(HbxOnLine(&record_, 0, "c", "KEY", nullptr, 0, 1, &station, route, map, status), 3);
  // Each refused entry raises exactly one box, as a warning or a notice, and every warning is the
  // busy text.
  ASSERT_EQ(ui_.warnings.size() + ui_.notices.size(), 4u);
  for (const auto& text : ui_.warnings) EXPECT_EQ(text, message(kCodeBusy));
  // The refused entries leave the caller's station and route as they were.
  EXPECT_EQ(station, 5);
  EXPECT_STREQ(route, "%EE#0C0376\r");
  holder.kill();
  holder.wait();
}

}  // namespace
