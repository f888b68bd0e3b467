// The communication settings dialogs, each opened through the library's
// entry points as a calling program opens them.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "commsetup/commsetup.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/network.h"
#include "plcsim/simulator.h"
#include "row_world.h"
#include "rows.h"

namespace windows_test {
namespace {

// Network kinds of the parameter dialogs.
enum Kind : int {
  kVolka = 0,
  kModem = 1,
  kBoardH = 2,
  kBoardP = 3,
  kEthernet = 4,
  kNoConnection = 5,
  kRs232c = 6,
  kEthernetLocal = 7,
  kEthernetRemote = 8,
  kFixedSerial = 9,
  kNoDialog = 10,
  kVolkaTransfer = 11,
  kUsb = 15,
};

// Program tools (the tool code's last two digits).
constexpr std::int16_t kToolMain = 1;
constexpr std::int16_t kToolTransfer = 2;
constexpr std::int16_t kToolFixedSerial = 4;

constexpr const char* kSerial =
    "[SOFTNAME]\nRUN=101\n[COM1]\nRATE=3\nDATA=8\nPARITY=1\nSTOP=1\nTIMEOUT=5\n";
constexpr const char* kEthernetSettings =
    "[SOFTNAME]\nRUN=15\n[IPUNIT_RUN]\nET_SETTING_TITLE=Line\nIPAUTO=0\nCOMP_IP=10.0.0.1\nCOMP_PORT=0\n"
    "COMP_STATION=64\nPLC_IP=10.0.0.2\nPLC_PORT=5000\nPLC_STATION=1\nHEADER=1\nIPUNIT_TIMEOUT=15\n"
    "CONTIME=60\nTHREAD=16\n";

struct ParamRun {
  const char* settings;
  int kind;
  std::int16_t tool = 0;
};

// Runs the parameter dialogs of the run's task with one kind offered; the
// run's result.
int param_set_in(const RowWorld& world, WindowProbe& probe, const ParamRun& run) {
  plclink::OpenRecord record = world.record("RUN", probe.language_code(), run.tool);
  std::array<std::int16_t, 17> kinds{};
  kinds[static_cast<std::size_t>(run.kind)] = 1;
  std::array<std::int32_t, 17> contexts{};
  return QorParamSet(&record, "RUN", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 17, nullptr, nullptr,
                     nullptr, 0, 0);
}

int param_set(WindowProbe& probe, const ParamRun& run) {
  const RowWorld world(run.settings);
  return param_set_in(world, probe, run);
}

void open_serial(WindowProbe& p) {
  p.expect_window("130");
  param_set(p, {kSerial, kVolka});
}

// Dialog 130 in its modem form: the modem group in place of the
// automatic settings.
void open_modem(WindowProbe& p) {
  p.expect_window("130");
  param_set(p, {"[SOFTNAME]\nRUN=501\n[MODEM1]\nDIALMODE=1\nATINIT=ATZ\nMODEMOUT=60\nTIMEOUT=5\n", kModem, kToolMain});
}

void open_rs232c(WindowProbe& p) {
  p.expect_window("130");
  param_set(p, {kSerial, kRs232c, kToolTransfer});
}

void open_transfer(WindowProbe& p) {
  p.expect_window("130", {press("transfer on", 1632), press("transfer settings", 1633)});
  p.expect_window("102");
  param_set(p, {kSerial, kVolkaTransfer, kToolTransfer});
}

void open_fixed_serial(WindowProbe& p) {
  p.expect_window("170");
  param_set(p, {kSerial, kFixedSerial, kToolFixedSerial});
}

void open_board(WindowProbe& p) {
  p.expect_window("152");
  param_set(p, {"[SOFTNAME]\nRUN=11\n[H0]\nBNO=0\nADDR=8\nINTNO=10\nTIMEOUT=5\n", kBoardH});
}

// Dialog 152 for the second board kind, and for no connection: the
// network-type box, OK and Cancel alone.
void open_board_p(WindowProbe& p) {
  p.expect_window("152");
  param_set(p, {"[SOFTNAME]\nRUN=14\n", kBoardP});
}

void open_no_connection(WindowProbe& p) {
  p.expect_window("152");
  param_set(p, {"[SOFTNAME]\nRUN=0\n", kNoConnection});
}

// A second run while one is open (in any program) is refused with a
// warning and 3.
void open_busy_box(WindowProbe& p) {
  const RowWorld world(kSerial);
  p.expect_window("130", {{"a second run", [&world, &p](QWidget*) {
                             EXPECT_EQ(param_set_in(world, p, {kSerial, kVolka}), 3);
                           }}});
  p.expect_window("warning");
  param_set_in(world, p, {kSerial, kVolka});
}

// A kind without a dialog: "Can't Create Dialog!!" and 3.
void open_no_dialog_box(WindowProbe& p) {
  p.expect_window("notice");
  EXPECT_EQ(param_set(p, {kSerial, kNoDialog, kToolMain}), 3);
}

void open_usb(WindowProbe& p) {
  p.expect_window("185");
  param_set(p, {"[SOFTNAME]\nRUN=20\n", kUsb});
}

void open_ethernet(WindowProbe& p) {
  p.expect_window("164");
  param_set(p, {kEthernetSettings, kEthernet});
}

// A change of the network type ends the dialog and opens the other
// kind's dialog where the first one was, its frame and title bar included
// (under a window manager a place taken or given without the frame moves
// it by a title bar at each change).
void open_type_change(WindowProbe& p) {
  RowWorld world(std::string(kSerial) +
                 "[IPUNIT_RUN]\nET_SETTING_TITLE=Line\nIPAUTO=0\nCOMP_IP=10.0.0.1\nCOMP_PORT=0\n"
                 "COMP_STATION=64\nPLC_IP=10.0.0.2\nPLC_PORT=5000\nPLC_STATION=1\nHEADER=1\n"
                 "IPUNIT_TIMEOUT=15\nCONTIME=60\nTHREAD=16\n");
  plclink::OpenRecord record = world.record("RUN", p.language_code());
  auto place = std::make_shared<QPoint>();
  auto serial = std::make_shared<QString>();
  // Chooses the network type shown as `text` in the dialog's box.
  auto choose = [](QWidget* dialog, const QString& text) {
    auto* box = dialog->findChild<QComboBox*>("1116");
    ASSERT_NE(box, nullptr);
    const int kind = box->findText(text, Qt::MatchContains);
    ASSERT_GE(kind, 0) << text.toStdString();
    box->setCurrentIndex(kind);
    Q_EMIT box->activated(kind);
  };
  // Where the first one was, as far as the screen has room for this one's
  // size: under a window manager too, checked once its keeper has it
  // placed (the probe waits for that before each step).
  const Step in_place{"in the first one's place", [place](QWidget* dialog) {
                        const QRect room = QApplication::primaryScreen()->availableGeometry();
                        const QRect frame = dialog->frameGeometry();
                        const QPoint expected(
                            std::max(room.left(), std::min(place->x(), room.right() + 1 - frame.width())),
                            std::max(room.top(), std::min(place->y(), room.bottom() + 1 - frame.height())));
                        EXPECT_EQ(frame.topLeft(), expected) << "the dialog of the other kind moved";
                      }};
  // Back and forth: no change moves the dialog. Each dialog is looked for
  // once the one before it has gone (the probe looks for all it expects at
  // once, and two of them have the same name).
  WindowProbe* probe = &p;
  p.expect_window("130", {}, [=](QWidget* first) {
    *place = first->frameGeometry().topLeft();
    if (auto* box = first->findChild<QComboBox*>("1116")) *serial = box->currentText();
    probe->expect_window("164", {in_place}, [=](QWidget* second) {
      probe->expect_window("130", {in_place}, [=](QWidget* third) {
        probe->expect_window("164", {in_place});
        choose(third, "Ethernet");
      });
      choose(second, *serial);
    });
    choose(first, "Ethernet");
  });
  std::array<std::int16_t, 17> kinds{};
  kinds[kVolka] = 1;
  kinds[kEthernet] = 1;
  std::array<std::int32_t, 17> contexts{};
  QorParamSet(&record, "RUN", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 17, nullptr, nullptr, nullptr,
              0, 0);
}

void open_registry_list(WindowProbe& p) {
  p.expect_window("164", {press("registry list", 1507)});
  p.expect_window("163");
  param_set(p, {kEthernetSettings, kEthernet});
}

// The computer's port and station and the destination's address, port
// and station each lie in a group of their own, titled.
void expect_in_group(QWidget* dialog, int control, int group) {
  QWidget* w = dialog->findChild<QWidget*>(QString::number(control));
  ASSERT_NE(w, nullptr) << control;
  auto* box = qobject_cast<QGroupBox*>(w->parentWidget());
  ASSERT_NE(box, nullptr) << control << " lies in no group";
  EXPECT_EQ(box->objectName(), QString::number(group)) << control;
  EXPECT_FALSE(box->title().isEmpty()) << group;
}

void open_registry_entry(WindowProbe& p) {
  p.expect_window("164", {press("registry list", 1507)});
  p.expect_window("163", {press("add", 1548)});
  p.expect_window("165", {{"groups", [](QWidget* dialog) {
                             for (int own : {1534, 1508, 1515, 1136}) expect_in_group(dialog, own, 1531);
                             for (int dest : {1504, 1506, 1503, 1519, 1139}) expect_in_group(dialog, dest, 1540);
                           }}});
  param_set(p, {kEthernetSettings, kEthernet});
}

void open_remote(WindowProbe& p) {
  p.expect_window("169");
  param_set(p, {"[SOFTNAME]\nRUN=17\n", kEthernetRemote});
}

void open_remote_detail(WindowProbe& p) {
  p.expect_window("169", {press("details", 1594)});
  p.expect_window("174");
  param_set(p, {"[SOFTNAME]\nRUN=17\n", kEthernetRemote});
}

void open_local(WindowProbe& p) {
  p.expect_window("166");
  param_set(p, {kEthernetSettings, kEthernetLocal, kToolMain});
}

void open_local_destination(WindowProbe& p) {
  p.expect_window("166", {press("add", 1573)});
  p.expect_window("168");
  param_set(p, {kEthernetSettings, kEthernetLocal, kToolMain});
}

void open_warning(WindowProbe& p) {
  // A time-out of 0 is refused with a warning; the dialog stays.
  p.expect_window("130", {{"time-out 0",
                           [](QWidget* dialog) {
                             auto* list = dialog->findChild<QComboBox*>("1032");
                             ASSERT_NE(list, nullptr);
                             list->lineEdit()->setText("0");
                             Q_EMIT list->lineEdit()->textEdited("0");
                           }},
                          press("OK", 1)});
  p.expect_window("warning");
  param_set(p, {kSerial, kVolka});
}

void open_runel(WindowProbe& p) {
  RowWorld world(kSerial);
  plclink::OpenRecord record = world.record("RUN", p.language_code());
  p.expect_window("183");
  std::int16_t slot = 0;
  std::int16_t axis = 1;
  QorRUNELSet(&record, 0, &slot, &axis);
}

// The station dialogs talk to the PLC on the line: the simulator, with a
// network of link units below it.
constexpr const char* kNetwork =
    "plc top\nunit top 2 A 1\nunit top 0 W 1\nunit top 8\nunit top 1\n"
    "plc a2\nunit a2 2 A 2\nunit a2 2 B 1\n"
    "plc a3\nunit a3 2 A 3\n"
    "plc b5\nunit b5 2 B 5\n"
    "line top\n";

class StationRun {
 public:
  explicit StationRun(WindowProbe& probe) : world_("[SOFTNAME]\nKEY=101\n[COM1]\nTIMEOUT=1\n") {
    plcsim::Simulator& sim = world_.start_simulator();
    auto plan = plcsim::parse_network_text(kNetwork);
    EXPECT_TRUE(plan.ok());
    if (plan.ok()) sim.model().set_network(*plan);
    record_ = &world_.start_task("KEY", probe.language_code());
  }
  plclink::OpenRecord& record() { return *record_; }

 private:
  RowWorld world_;
  plclink::OpenRecord* record_ = nullptr;
};

void open_station(WindowProbe& p) {
  StationRun run(p);
  p.expect_window("140");
  std::int16_t station = 1;
  char route[120] = {};
  QorNetworkSet(0, "c", "KEY", nullptr, 0, 0, &run.record(), &station, route, 0, 0);
}

void open_levels(WindowProbe& p) {
  StationRun run(p);
  p.expect_window("140", {press("levels", 1610)});
  p.expect_window("172");
  std::int16_t station = 1;
  char route[120] = {};
  QorNetworkSet(0, "c", "KEY", nullptr, 0, 0, &run.record(), &station, route, 0, 0);
}

void key(QWidget* target, int code) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

void open_hierarchy(WindowProbe& p) {
  StationRun run(p);
  // The first cell is the link unit to network A (stations 1 to 3); its
  // station buttons show once it is opened, and Next goes down to the
  // level of station 2.
  p.expect_window("147", {{"cell opened",
                           [](QWidget* dialog) {
                             QWidget* grid = dialog->findChild<QWidget*>("1107");
                             ASSERT_NE(grid, nullptr);
                             grid->setFocus();
                             key(grid, Qt::Key_Return);
                           }},
                          {"stations take the keys",
                           [](QWidget*) {
                             // The first station present (1) is chosen and
                             // has the keyboard.
                             QWidget* focus = QApplication::focusWidget();
                             ASSERT_NE(focus, nullptr);
                             EXPECT_EQ(focus->objectName(), "1191");
                           }},
                          press("station 2", 1192),
                          press("next", 1100)});
  std::int16_t unit = 0;
  char route[120] = {};
  std::int32_t map[2] = {};
  std::uint8_t status[26] = {};
  HbxOnLine(&run.record(), 0, "c", "KEY", nullptr, 0, 1, &unit, route, map, status);
}

void open_ipunit_route(WindowProbe& p) {
  RowWorld world(
      "[SOFTNAME]\nKEY=15\n[IPUNIT_KEY]\nIPAUTO=0\nCOMP_IP=10.0.0.1\nCOMP_PORT=0\nCOMP_STATION=64\n"
      "PLC_IP=10.0.0.2\nPLC_PORT=5000\nPLC_STATION=1\nHEADER=1\nIPUNIT_TIMEOUT=15\nCONTIME=60\nIPUNIT=1\n");
  plclink::OpenRecord record = world.record("KEY", p.language_code());
  p.expect_window("173");
  std::int16_t station = 1;
  char route[120] = {};
  QorIPUNITRouteSet(&record, 0, "KEY", "c", 0, &station, route, 0);
}

}  // namespace

std::vector<WindowRow> commsetup_rows() {
  std::vector<WindowRow> rows = {
      {"commsetup 130 VOLKA", open_serial},
      {"commsetup 130 modem", open_modem},
      {"commsetup 130 RS232C", open_rs232c},
      {"commsetup 102 transfer", open_transfer},
      {"commsetup 170 fixed serial", open_fixed_serial},
      {"commsetup 152 board", open_board},
      {"commsetup 152 second board", open_board_p},
      {"commsetup 152 no connection", open_no_connection},
      {"commsetup busy box", open_busy_box},
      {"commsetup no dialog box", open_no_dialog_box},
      {"commsetup 185 USB", open_usb},
      {"commsetup 164 Ethernet", open_ethernet},
      {"commsetup network type change", open_type_change},
      {"commsetup 163 registry list", open_registry_list},
      {"commsetup 165 registry entry", open_registry_entry},
      {"commsetup 169 remote", open_remote},
      {"commsetup 174 remote detail", open_remote_detail},
      {"commsetup 166 local", open_local},
      {"commsetup 168 local destination", open_local_destination},
      {"commsetup warning box", open_warning},
      {"commsetup 183 RUNEL", open_runel},
      {"commsetup 140 station", open_station},
      {"commsetup 172 levels", open_levels},
      {"commsetup 147 hierarchy", open_hierarchy},
      {"commsetup 173 IPUNIT route", open_ipunit_route},
  };
  // The library's dialogs open at their natural size.
  for (WindowRow& row : rows) {
    row.open = [open = std::move(row.open)](WindowProbe& p) {
      p.keep_natural_size();
      open(p);
    };
  }
  return rows;
}

}  // namespace windows_test
