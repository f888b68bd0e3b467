// The station and hierarchy windows offscreen, played with QTest: the
// station ranges of dialog 140 and their boxes, the hierarchy's cells by
// keyboard, and what the painted cells look like.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "frame/library_state.h"
#include "frame/result_message.h"
#include "frame/texts.h"
#include "qt/route_views.h"
#include "route/hierarchy_dialog.h"
#include "route/route_ui.h"
#include "route/station_dialog.h"
#include "settings_fixture.h"

namespace {

using namespace commsetup;

// The function-local static creates the QApplication on the first call only, and it is never
// deleted. argc and argv stay static because Qt refers to them while the application lives.
QApplication& application() {
  static int argc = 1;
  static char name[] = "commsetup_route_views";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Each run_*_dialog returns 2 without showing anything. Warnings and notices are recorded as texts
// for the tests to compare, and every question is answered no.
class RecordingUi final : public RouteUi {
 public:
  std::vector<std::string> warnings;
  std::vector<std::string> notices;
  bool can_show_dialogs() override { return true; }
  int run_station_dialog(StationDialog&, WindowId) override { return 2; }
  int run_ipunit_route_dialog(IpunitRouteDialog&, WindowId) override { return 2; }
  int run_hierarchy_dialog(HierarchyDialog&) override { return 2; }
  int run_level_dialog(LevelDialog&) override { return 2; }
  void warn(const std::string&, const std::string& text) override { warnings.push_back(text); }
  void notify(const std::string&, const std::string& text) override { notices.push_back(text); }
  bool ask(const std::string&, const std::string&) override { return false; }
  void set_wait_cursor(bool) override {}
};

template <typename T>
T* control(QWidget* window, int id) {
  // Controls are found by object name, the decimal form of their id. A missing one records a
  // failure, but the lookup still returns its result.
  T* c = window->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << "control " << id;
  return c;
}

// A click on an option's mark (a radio button answers clicks on its mark
// and text only).
void choose(QWidget* window, int id) {
  auto* option = control<QRadioButton>(window, id);
  // The click lands 6 pixels from the left edge at half the option's height.
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

class RouteViews : public commsetup_test::SettingsTest {
 protected:
  void SetUp() override {
    application();
    SettingsTest::SetUp();
    set_route_ui(&route_ui_);
    model_.caller_record = &record_;
    model_.record = record_;
  }
  void TearDown() override {
    // The route UI is cleared before the base teardown so nothing keeps pointing at route_ui_,
    // which goes away with this fixture.
    set_route_ui(nullptr);
    SettingsTest::TearDown();
  }
  void type_station(QWidget* view, const QString& text) {
    QLineEdit* edit = control<QComboBox>(view, kIdStationBox)->lineEdit();
    edit->setFocus();
    // Ctrl+A selects the whole edit text and Backspace clears it, so only the typed text stays.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }

  RecordingUi route_ui_;
  CRouteModel model_;
};

TEST_F(RouteViews, StationsOutsideTheKindsRangeKeepTheDialogOpen) {
  struct Case {
    int option;  // control id
    const char* typed;
    bool warning;        // -11015, else the label's range with string 30
    int label;
  } cases[] = {
      {1068, "5", true, kStrStationOwnOnly},
      {1069, "0", false, kStrStationMultiDrop},
      {1070, "64", false, kStrStationRoute},
      {1073, "0", false, kStrStationHierarchy},
  };
  // Each case builds a new dialog and view starting from the own-station kind. It chooses an
  // option, types a station number outside that option's range and presses OK.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    route_ui_.warnings.clear();
    route_ui_.notices.clear();
    model_.kind = kKindOwn;
    StationDialog dialog(model_, false, false);
    auto view = make_station_view(dialog, nullptr);
    view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    choose(view.get(), c.option);
    type_station(view.get(), c.typed);
    EXPECT_EQ(dialog.station_text(), c.typed);
    // Choosing the option has also switched the dialog's kind to the one that option stands for.
    EXPECT_EQ(dialog.option(), option_of_kind(dialog.kind()));
    QTest::mouseClick(control<QPushButton>(view.get(), 1), Qt::LeftButton);
    EXPECT_FALSE(dialog.end_code());
    EXPECT_TRUE(view->isVisible());
    if (c.warning) {
      EXPECT_EQ(route_ui_.warnings, std::vector<std::string>{message_of(kCodeOwnStationOnly)});
    } else {
      ASSERT_EQ(route_ui_.notices.size(), 1u);
      std::string label = settings_string(c.label);
      label.resize(label.size() - 2);  // the full-width colon gives way
      EXPECT_EQ(route_ui_.notices[0], label + settings_string(kStrSetInRange));
    }
  }
}

TEST_F(RouteViews, TheStationBoxTakesTwoDigitsOnly) {
  model_.kind = kKindMultiDrop;
  StationDialog dialog(model_, false, false);
  auto view = make_station_view(dialog, nullptr);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  type_station(view.get(), "9a87");
  // Worked example: in "9a87" the letter is refused and the box stops at two digits. So "9" and
  // "8" stay and "7" is dropped.
  EXPECT_EQ(dialog.station_text(), "98");
  // Under multi-drop the route box and the via-CPU button are off. They stay off until option 1070
  // switches the kind to kKindRoute1.
  EXPECT_FALSE(control<QComboBox>(view.get(), kIdRouteBox)->isEnabled());
  EXPECT_FALSE(control<QPushButton>(view.get(), kIdViaCpu)->isEnabled());
  choose(view.get(), 1070);
  EXPECT_TRUE(control<QComboBox>(view.get(), kIdRouteBox)->isEnabled());
  EXPECT_EQ(dialog.kind(), kKindRoute1);
}

// Level 0: a link unit and a unit chosen by route number; level 1: two
// link units, the first one the arrival of level 0's first cell.
void fill_two_levels(CRouteModel& model) {
  auto unit = [](int position, int kind, int number) {
    UnitEntry entry{};
    entry.sequence = static_cast<std::uint8_t>(position);
    entry.kind = static_cast<std::uint8_t>(kind);
    entry.value = static_cast<std::uint16_t>(number);
    return entry;
  };
  // unit_table is reused for both levels. Each fill_level call therefore comes right after its own
  // pair is written, before the next pair overwrites it.
  model.unit_table[0] = unit(1, kUnitLink, 1);
  model.unit_table[1] = unit(2, kUnitSelectable, 2);
  model.fill_level(0, 2);
  model.unit_table[0] = unit(1, kUnitLink, 2);
  model.unit_table[1] = unit(2, kUnitLink, 1);
  model.fill_level(1, 2);
  model.arrival_position = 1;
  model.link_child(0, 0);
}

TEST_F(RouteViews, TheCellsAreWalkedByKeyboard) {
  model_.kind = kKindViaCpu;
  fill_two_levels(model_);
  HierarchyDialog dialog(model_, false, false);
  auto view = make_hierarchy_view(dialog, nullptr);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QWidget* grid = control<QWidget>(view.get(), kIdCellPicture);
  grid->setFocus();
  const struct {
    Qt::Key key;
    int level, slot;
  } steps[] = {
      {Qt::Key_Right, 0, 1}, {Qt::Key_Right, 0, 1},  // no valid cell further right
      {Qt::Key_Down, 1, 1},  {Qt::Key_Down, 1, 1},   // no level 2
      {Qt::Key_Left, 1, 0},  {Qt::Key_Left, 1, 0},  {Qt::Key_Up, 0, 0},
  };
  // Starting at cell 0,0: Right reaches slot 1 and stays there, since no valid cell lies further
  // right. Down goes to level 1, keeps slot 1 and stays, as there is no level 2. Left and Up
  // retrace to slot 0 and then to level 0.
  for (const auto& step : steps) {
    QTest::keyClick(grid, step.key);
    EXPECT_EQ(dialog.cursor_level(), step.level);
    EXPECT_EQ(dialog.cursor_slot(), step.slot);
  }
  // Enter opens the cursor cell: a unit chosen by route number is no link
  // unit of the hierarchy.
  QTest::keyClick(grid, Qt::Key_Right);
  // Right has moved the cursor back to cell 0,1, the unit chosen by route number. So Return warns
  // instead of opening it, and Confirm and Next stay disabled.
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(route_ui_.warnings, std::vector<std::string>{message_of(kCodeNotLinkUnit)});
  EXPECT_FALSE(control<QPushButton>(view.get(), kIdConfirm)->isEnabled());
  EXPECT_FALSE(control<QPushButton>(view.get(), kIdNext)->isEnabled());
  // The station buttons run from 1191 to 1254, 64 in all, and no control named 1255 may exist.
  EXPECT_NE(view->findChild<QWidget*>("1254"), nullptr);  // the station buttons 1191-1254
  EXPECT_EQ(view->findChild<QWidget*>("1255"), nullptr);
}

TEST_F(RouteViews, TheGridPaintsValidCellsTheCursorAndEmptySlotsApart) {
  model_.kind = kKindViaCpu;
  fill_two_levels(model_);
  HierarchyDialog dialog(model_, false, false);
  auto view = make_hierarchy_view(dialog, nullptr);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QWidget* grid = control<QWidget>(view.get(), kIdCellPicture);
  const QImage image = grid->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const CLinkCell& cursor = model_.cell(0, 0);  // rectangles are kept in the model when painted
  const CLinkCell& valid = model_.cell(0, 1);
  const CLinkCell& empty = model_.cell(0, 2);
  // Samples 4 pixels inside each cell's top-left corner, away from its border. The expected
  // colours are highlight for the cursor cell, base for a valid cell and button colour for an
  // empty slot.
  auto corner = [&](const CLinkCell& c) { return image.pixelColor(c.rect.left + 4, c.rect.top + 4); };
  const QPalette& palette = grid->palette();
  EXPECT_EQ(corner(cursor), palette.highlight().color());
  EXPECT_EQ(corner(valid), palette.base().color());
  EXPECT_EQ(corner(empty), palette.button().color());
  EXPECT_GT(valid.rect.right, valid.rect.left);
  // The line from a chosen cell to its child on the next level is red.
  const CLinkCell& child = model_.cell(1, 0);
  // This point lies midway between the bottom of cell 0,0 and the top of its child 1,0, on the
  // cursor cell's vertical centre. It therefore falls on the line joining them.
  const int x = (cursor.rect.left + cursor.rect.right) / 2;
  const int y = (cursor.rect.bottom + child.rect.top) / 2;
  EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::red));
}

// Holds every index the route help callback receives, in order, so the test can tell which
// window's F1 reached it.
std::vector<int> g_route_helps;
void record_route_help(std::int32_t which) { g_route_helps.push_back(which); }

TEST_F(RouteViews, F1OpensTheHelpFileOrTheCallersHelp) {
  model_.help_file = "route.chm";
  model_.help_context = 7;
  model_.kind = kKindViaCpu;
  StationDialog station(model_, false, false);
  auto station_view = make_station_view(station, nullptr);
  station_view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(station_view.get()));
  EXPECT_TRUE(control<QPushButton>(station_view.get(), kIdStationHelp)->isVisible());
  // With a help file set, F1 in the station window opens that file at the model's context, 7. The
  // hierarchy window asks for 17.
  QTest::keyClick(station_view.get(), Qt::Key_F1);
  HierarchyDialog hierarchy(model_, false, false);
  auto hierarchy_view = make_hierarchy_view(hierarchy, nullptr);
  hierarchy_view->show();
  QTest::keyClick(hierarchy_view.get(), Qt::Key_F1);
  ASSERT_EQ(ui_.helps.size(), 2u);
  EXPECT_EQ(ui_.helps[0], std::make_pair(std::filesystem::path("route.chm"), 7));
  EXPECT_EQ(ui_.helps[1], std::make_pair(std::filesystem::path("route.chm"), 17));  // context + 10

  // With a callback installed, F1 goes to it instead: 0 from the station window and 1 from the
  // hierarchy window. The help file is not opened again. The callback is removed before the checks
  // so later tests see the default.
  set_route_help_callback(record_route_help);
  QTest::keyClick(station_view.get(), Qt::Key_F1);
  QTest::keyClick(hierarchy_view.get(), Qt::Key_F1);
  set_route_help_callback(nullptr);
  EXPECT_EQ(g_route_helps, (std::vector<int>{0, 1}));
  EXPECT_EQ(ui_.helps.size(), 2u);

  // An empty help file name hides the station window's help button.
  model_.help_file.clear();
  StationDialog without(model_, false, false);
  auto without_view = make_station_view(without, nullptr);
  without_view->show();
  EXPECT_FALSE(control<QPushButton>(without_view.get(), kIdStationHelp)->isVisible());
}

}  // namespace
