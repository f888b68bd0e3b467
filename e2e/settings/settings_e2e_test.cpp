// commsetup through its shared library on the caller's QApplication
// (offscreen), against the real manager program and the simulator: a
// trial connection re-opens the caller's task with the settings the user
// typed, a port that is gone keeps the old task, and the modem kind goes
// to modemlink's dialog on the simulator's modem.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <array>
#include <optional>

#include "commsetup/commsetup.h"
#include "e2e_fixture.h"
#include "modem_programs_fixture.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"
#include "plclink/result_texts.h"
#include "plclink/task_lifecycle.h"
#include "plccmd/word_commands.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"
#include "qt_driver.h"

namespace {

// Control ids of dialog 130 and of the modem dialogs 101 and 144.
constexpr int kBaudList = 1029;
constexpr int kPortList = 1028;
constexpr int kPortLabel = 1011;
constexpr int kNetworkType = 1116;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kModemNumber = 35020;
constexpr int kModemConnect = 1008;
constexpr int kModemDisconnect = 1009;
constexpr int kConfirmOk = 1;

void press_key_on(QWidget* dialog, int id, Qt::Key key) {
  auto* list = modem_qt_test::control<QComboBox>(dialog, id);
  ASSERT_NE(list, nullptr);
  list->setFocus();
  QTest::keyClick(list, key);
}

void click(QWidget* dialog, int id) {
  auto* button = modem_qt_test::control<QPushButton>(dialog, id);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

// The warning box's text of a result code, as the user reads it.
QString warning_of(const plclink::OpenRecord& record, int code) {
  char text[160] = {};
  QorNewGetErrMsg(&record, code, text);
  QString shown = QString::fromStdString(platform::cp932_to_utf8_lossy(text));
  return shown.replace("\\n", "\n");
}

plcsim::SimulatorOptions at_19200() {
  plcsim::SimulatorOptions options = e2e_test::pty_only();
  options.baud = 19200;
  return options;
}

class SettingsAt19200 : public e2e_test::EndToEndTest {
 protected:
  SettingsAt19200() : EndToEndTest(at_19200()) {}
  void SetUp() override {
    modem_qt_test::application();
    EndToEndTest::SetUp();
  }

  int param_set(std::int16_t trial) {
    const std::array<std::int16_t, 1> kinds{1};
    return QorParamSet(&record_, "E2E", 0, "Line", nullptr, contexts_.data(), 17, kinds.data(), 1,
                       nullptr, &status_, nullptr, 1, trial);
  }

  std::array<std::int32_t, 17> contexts_{};
  std::int16_t status_ = 0;
};

TEST_F(SettingsAt19200, RaisedTo19200TheTaskIsOpenedAgainAndAnswered) {
  char reply[40] = {};
  EXPECT_NE(QorRT(&record_, 0, reply), 0) << "9600 goes unanswered at 19200";
  const std::int16_t old_task = record_.task_number;
  const auto shown = modem_qt_test::when_shown("130", [](QWidget* dialog) {
    press_key_on(dialog, kBaudList, Qt::Key_Down);  // 9600 -> 19200
    click(dialog, kOk);
  });
  EXPECT_EQ(param_set(1), kCommSetupOk);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(platform::profile::get_string(std::string(std::getenv("PLCSUITE_INSTALL_DIR")) + "/KELM_QORCOMM.INI",
                                          "COM1", "RATE", "<none>"),
            "4");
  ASSERT_GT(+record_.task_number, 0) << "the trial connection left the task open";
  EXPECT_EQ(+record_.line_word1, 4);
  EXPECT_EQ(status_ & 1, 1);
  EXPECT_EQ(QorRT(&record_, 0, reply), 0);
  EXPECT_EQ(std::string(reply).substr(0, 3), "$RT");
  (void)old_task;
}

class SettingsOnTwoPorts : public e2e_test::EndToEndTest {
 protected:
  void SetUp() override {
    modem_qt_test::application();
    EndToEndTest::SetUp();
    auto terminal = platform::PseudoTerminal::open();
    ASSERT_TRUE(terminal);
    second_.emplace(std::move(terminal.value()));
    e2e::point_com_port(2, second_->slave_path());
  }
  std::optional<platform::PseudoTerminal> second_;
};

TEST_F(SettingsOnTwoPorts, APortGoneBeforeOkShowsTheManagersCodeAndKeepsTheOldTask) {
  QString warning;
  bool stayed_open = false;
  const auto shown = modem_qt_test::when_shown("130", [&](QWidget* dialog) {
    press_key_on(dialog, kPortList, Qt::Key_Down);  // COM2
    // The port is gone. Its pseudo-terminal's number may be taken again at
    // once by another test's, so COM2 names a device that no longer exists.
    second_.reset();
    e2e::point_com_port(2, testsupport::make_temp_dir("gone") / "ttyGONE");
    modem_qt_test::when_shown("warning", [&](QWidget* box) {
      warning = static_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    click(dialog, kOk);
    stayed_open = dialog->isVisible();
    click(dialog, kCancel);
  });
  const std::array<std::int16_t, 1> kinds{1};
  std::array<std::int32_t, 17> contexts{};
  EXPECT_EQ(QorParamSet(&record_, "E2E", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 1,
                        nullptr, nullptr, nullptr, 1, 1),
            kCommSetupCancel);
  ASSERT_TRUE(*shown);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(warning, warning_of(record_, plclink::kErrPortKind));
  ASSERT_GT(+record_.task_number, 0) << "the old task is open again";
  EXPECT_EQ(+record_.port_number, 1);
  char reply[40] = {};
  EXPECT_EQ(QorRT(&record_, 0, reply), 0);
}

TEST_F(SettingsOnTwoPorts, ACommandLibraryWindowDuringARunLeavesTheDialogsTexts) {
  // The run in English; meanwhile the command library opens its progress
  // window in Japanese, loading its own resources. The next dialog of the
  // run is English still: each library keeps its own resources.
  record_.language = plclink::kLanguageEnglish;
  plclink::OpenRecord japanese = record_;
  japanese.language = plclink::kLanguageJapanese;
  QString label_after;
  std::int32_t read = -1;
  modem_qt_test::when_shown("130", [&](QWidget* dialog) {
    std::array<std::int16_t, 60> words{};
    read = QorWrdReadNew(&japanese, 1, plclink::kDeviceDT, 0, -1, 60, words.data(), 1, 0);
    press_key_on(dialog, kNetworkType, Qt::Key_Down);  // "RS232C": the next dialog
    modem_qt_test::when_shown("130", [&](QWidget* next) {
      label_after = modem_qt_test::control<QWidget>(next, kPortLabel)->property("text").toString();
      click(next, kCancel);
    });
  });
  const std::array<std::int16_t, 7> kinds{1, 0, 0, 0, 0, 0, 1};
  std::array<std::int32_t, 17> contexts{};
  EXPECT_EQ(QorParamSet(&record_, "E2E", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 7,
                        nullptr, nullptr, nullptr, 0, 0),
            kCommSetupCancel);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(label_after, "Port");
}

// The modem kind of a tool whose modem is set in modemlink's dialog.
class SettingsModemKind : public modem_e2e::ModemProgramsTest {
 protected:
  void SetUp() override {
    ModemProgramsTest::SetUp();
    modem_qt_test::application();
    ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
    record_.tool_code = 2;
  }
  int param_set(std::int16_t trial) {
    const std::array<std::int16_t, 2> kinds{1, 1};
    return QorParamSet(&record_, "E2E", 0, "Line", nullptr, contexts_.data(), 17, kinds.data(), 2,
                       nullptr, &status_, nullptr, 0, trial);
  }
  plclink::OpenRecord record_{};
  std::array<std::int32_t, 17> contexts_{};
  std::int16_t status_ = 0;
};

TEST_F(SettingsModemKind, ConnectedGives10AndDisconnectedGives20) {
  struct Row {
    std::int16_t trial;  // handed to the modem dialog: 1 shows only Disconnect
    int result;
    bool call_up;
    std::int16_t status_bits;
  };
  const Row rows[] = {
      {0, kCommSetupModemConnected, true, 0},
      {1, kCommSetupModemDisconnected, false, 4},
  };
  for (const Row& r : rows) {
    const auto shown = modem_qt_test::when_shown("101", [&](QWidget* dialog) {
      if (r.trial == 0) {
        modem_qt_test::when_shown("144", [](QWidget* confirm) { modem_qt_test::click(confirm, kConfirmOk); });
        modem_qt_test::type_into(dialog, kModemNumber, "0123");
        modem_qt_test::click(dialog, kModemConnect);
      } else {
        modem_qt_test::click(dialog, kModemDisconnect);
      }
    });
    EXPECT_EQ(param_set(r.trial), r.result) << "trial " << r.trial;
    ASSERT_TRUE(*shown);
    // Disconnect closes the task; the manager's port closes with it and
    // drops the modem's line, which the simulator sees on its own time.
    EXPECT_TRUE(testsupport::eventually([&] { return sim_.modem().call_up() == r.call_up; }, 30000))
        << "trial " << r.trial;
    EXPECT_EQ(status_, r.status_bits);
    EXPECT_EQ(+record_.port_kind, plclink::kPortModem);
  }
  EXPECT_EQ(+record_.task_number, 0);
}

}  // namespace
