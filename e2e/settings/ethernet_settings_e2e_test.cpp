// The Ethernet settings dialog through commsetup's shared library on the
// caller's QApplication (offscreen), against the real Ethernet manager and
// the simulator's TCP unit: the trial connection re-opens the task with
// what the user typed, a computer port that another unit's connection
// holds is refused and the old task is open again, and "参照(&R)..." lists
// the task running on the simulator and takes its values.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <array>
#include <memory>
#include <string>

#include "commsetup/commsetup.h"
#include "platform/endpoint.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "plclink/status_reads.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "qt_driver.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using modem_qt_test::click;
using modem_qt_test::control;
using modem_qt_test::when_shown;

// Control ids of dialog 164 and of the command library's task list 101.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kOwnPort = 1501;
constexpr int kDestPort = 1524;
constexpr int kDestStation = 1525;
constexpr int kTimeout = 1537;
constexpr int kBrowse = 1545;
constexpr int kChooseTask = 1;
// Index in the 17-entry kind array that param_set hands to QorParamSet; it is the only entry set
// to 1.
constexpr int kEthernetKind = 4;

std::string section(const std::string& key, std::uint16_t unit_port, int own_port) {
  return "[IPUNIT_" + key + "]\r\nET_SETTING_TITLE=Press\r\nIPAUTO=0\r\nCOMP_IP=127.0.0.1\r\nCOMP_PORT=" +
         std::to_string(own_port) + "\r\nCOMP_STATION=64\r\nPLC_IP=127.0.0.1\r\nPLC_PORT=" +
         std::to_string(unit_port) + "\r\nPLC_STATION=1\r\nHEADER=1\r\nIPUNIT_TIMEOUT=5\r\nCONTIME=5\r\n";
}

std::unique_ptr<plcsim::Simulator> tcp_simulator() {
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};  // a free port below 32768
  auto sim = std::make_unique<plcsim::Simulator>(options);
  // A failed start is recorded without stopping the test, and the simulator is returned either
  // way.
  EXPECT_TRUE(sim->start().ok());
  return sim;
}

// Gives the text that the dialog's warning box should show for code. The library writes it in
// CP932 into a zeroed 160-byte buffer; it is converted to UTF-8, and each literal backslash-n pair
// becomes a real line break.
QString warning_of(const plclink::OpenRecord& record, int code) {
  char text[160] = {};
  QorNewGetErrMsg(&record, code, text);
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text)).replace("\\n", "\n");
}

class EthernetSettingsE2E : public ::testing::Test {
 protected:
  // The two manager variables are set before install() starts any task. The liveness token
  // supplies the window id that QorStart is given.
  void SetUp() override {
    modem_qt_test::application();
    ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
    ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
    sim_ = tcp_simulator();
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
  }
  // The tasks are closed and their managers seen ending: no process stays.
  void TearDown() override {
    // Both records are handled. A record whose task was never started has task_number 0 and is not
    // closed. The manager index is saved before QorClose, and the wait watches the 1-based slot
    // manager - 1 of the shared data until it reads 0.
    for (plclink::OpenRecord* r : {&record_, &other_}) {
      const int manager = r->manager_index;
      if (r->task_number != 0) EXPECT_EQ(QorClose(r), 0);
      if (manager > 0) {
        EXPECT_TRUE(testsupport::eventually(
            [&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }));
      }
    }
  }
  // The install names both E2E and OTHER, but only the E2E section is written unless extra adds
  // one; E2E talks to this fixture's simulator from port 0. The E2E task is then opened and
  // started, so each test begins with it running.
  void install(const std::string& extra = "") {
    install_dir_ = testsupport::make_temp_dir("install");
    e2e::install_privately(install_dir_, "[SOFTNAME]\r\nE2E=15\r\nOTHER=15\r\n" +
                                             section("E2E", sim_->tcp_port(), 0) + extra);
    ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
    ASSERT_EQ(QorStart(window_->id(), &record_), 0);
  }
  // Only the Ethernet kind is enabled. trial is passed through as the last argument (1 in the
  // trial tests, 0 for Browse), and status_ receives the status bits the tests inspect.
  int param_set(std::int16_t trial) {
    std::array<std::int16_t, 17> kinds{};
    kinds[kEthernetKind] = 1;
    std::array<std::int32_t, 17> contexts{};
    return QorParamSet(&record_, "E2E", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 17, nullptr,
                       &status_, nullptr, 1, trial);
  }
  std::string stored(const std::string& key) const {
    return platform::profile::get_string(install_dir_ / "KELM_QORCOMM.INI", "IPUNIT_E2E", key, "<none>");
  }

  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  std::filesystem::path install_dir_;
  plclink::OpenRecord record_{};
  plclink::OpenRecord other_{};
  std::int16_t status_ = 0;
};

TEST_F(EthernetSettingsE2E, TheTrialConnectionOpensTheTaskAgainWithTheNewSettings) {
  install();
  // The handler must be registered before param_set, which keeps the dialog open until the handler
  // clicks it away.
  const auto shown = when_shown("164", [](QWidget* dialog) {
    auto* timeouts = control<QComboBox>(dialog, kTimeout);
    modem_qt_test::choose(dialog, kTimeout, timeouts->findText("2"));
    click(dialog, kOk);
  });
  EXPECT_EQ(param_set(1), kCommSetupOk);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(stored("IPUNIT_TIMEOUT"), "2");
  ASSERT_GT(+record_.task_number, 0) << "the trial connection left the task open";
  EXPECT_EQ(record_.timeout, 2u);
  EXPECT_EQ(status_ & 1, 1);
  // Cleared so the check below counts only frames sent by the reopened task.
  sim_->frame_log().clear();
  char reply[40] = {};
  EXPECT_EQ(QorRT(&record_, 0, reply), 0);
  EXPECT_FALSE(sim_->frame_log().entries(plcsim::Direction::received).empty()) << "the frame reached the unit";
}

TEST_F(EthernetSettingsE2E, AComputerPortAnotherUnitHoldsIsRefusedAndTheOldTaskRuns) {
  // Another unit, reached from a computer port of its own by a running
  // task; every running Ethernet manager is asked before a start.
  auto other_sim = tcp_simulator();
  // Taking one above the other unit's port keeps the number distinct from it, and 32767 steps down
  // instead so the result stays below 32768; for example, port 20000 gives 20001.
  const int held_port = other_sim->tcp_port() == 32767 ? 32766 : other_sim->tcp_port() + 1;
  install(section("OTHER", other_sim->tcp_port(), held_port));
  // OTHER is started first so that its running manager holds held_port when the E2E task is asked
  // to use it.
  ASSERT_EQ(QorFileOpen(&other_, "OTHER"), 0);
  ASSERT_EQ(QorStart(window_->id(), &other_), 0);

  QString warning;
  bool stayed_open = false;
  const auto shown = when_shown("164", [&](QWidget* dialog) {
    modem_qt_test::type_into(dialog, kOwnPort, QString::number(held_port));
    // Registered before the click because the warning appears during the OK click itself.
    when_shown("warning", [&](QWidget* box) {
      warning = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    click(dialog, kOk);
    // Read just after the refused OK; Cancel then ends the dialog.
    stayed_open = dialog->isVisible();
    click(dialog, kCancel);
  });
  EXPECT_EQ(param_set(1), kCommSetupCancel);
  ASSERT_TRUE(*shown);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(warning, warning_of(record_, plclink::kErrEtherPortTaken));
  EXPECT_EQ(stored("COMP_PORT"), "0") << "nothing stored";
  ASSERT_GT(+record_.task_number, 0) << "the old task is open again";
  EXPECT_EQ(record_.line_word2, 0);
  char reply[40] = {};
  EXPECT_EQ(QorRT(&record_, 0, reply), 0);
}

TEST_F(EthernetSettingsE2E, BrowseListsTheRunningTaskAndTakesItsValues) {
  install();
  QString port_after;
  QString station_after;
  const auto shown = when_shown("164", [&](QWidget* dialog) {
    modem_qt_test::type_into(dialog, kDestPort, "1");
    modem_qt_test::type_into(dialog, kDestStation, "9");
    // The task list appears during the Browse click, so its handler is set up first.
    when_shown("101", [](QWidget* list) { click(list, kChooseTask); });
    click(dialog, kBrowse);
    port_after = control<QLineEdit>(dialog, kDestPort)->text();
    station_after = control<QLineEdit>(dialog, kDestStation)->text();
    click(dialog, kCancel);
  });
  EXPECT_EQ(param_set(0), kCommSetupCancel);
  ASSERT_TRUE(*shown);
  // The browsed values replace the typed 1 and 9: the simulator's port and PLC_STATION=1 from the
  // installed section.
  EXPECT_EQ(port_after, QString::number(sim_->tcp_port()));
  EXPECT_EQ(station_after, "1");
}

}  // namespace
