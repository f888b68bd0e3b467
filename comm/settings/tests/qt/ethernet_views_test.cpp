// The Ethernet dialogs' Qt side offscreen: the address entry played key
// by key with QTest, and the Ethernet dialog of a run, typed into.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "commsetup/commsetup.h"
#include "ethernet/ethernet_ids.h"
#include "plclink/task_lifecycle.h"
#include <QPushButton>
#include "qt/ip_address_edit.h"
#include "runner/network_kinds.h"
#include "settings_fixture.h"
#include "testsupport/qt/when_shown.h"

namespace {

using namespace commsetup;

// Creates the QApplication only when none exists yet, so any fixture can call it first. Its argc
// and argv are static because Qt keeps referring to them for as long as the application lives.
void ensure_application() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "commsetup_qt_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // never destroyed, as Qt's devices need
}

// Each test builds a new top-level window holding a CIpAddrEdit with id 1529, so no field text or
// caret carries over from the test before.
class AddressEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    window_ = std::make_unique<QWidget>();
    edit_ = new CIpAddrEdit(1529, window_.get());
  }
  QLineEdit* field(int i) { return edit_->field(i); }
  std::unique_ptr<QWidget> window_;
  CIpAddrEdit* edit_ = nullptr;
};

TEST_F(AddressEntry, TextIsSplitIntoFourNamedFieldsAndJoinedBack) {
  // The four fields are named id + 5001 + i. For id 1529 that gives 6530 to 6533, the names the
  // Ethernet dialog test below looks up.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field(i)->objectName(), QString::number(1529 + 5001 + i));
  EXPECT_EQ(edit_->objectName(), "1529");
  edit_->setText("192.168.0.2");
  const char* parts[] = {"192", "168", "0", "2"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field(i)->text(), parts[i]);
  EXPECT_EQ(edit_->text(), "192.168.0.2");
  edit_->setText("");
  EXPECT_EQ(edit_->text(), "...");
  edit_->setEnabled(false);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(field(i)->isEnabled());
}

TEST_F(AddressEntry, KeysTypedIntoTheFields) {
  struct Row {
    const char* what;
    const char* start;  // the whole text before
    int in_field;
    int caret;
    QString keys;
    const char* text;  // after
    int current;       // the field the entry is in after
  };
  // Third row: the caret sits after the "1" of field 0, so "92" completes "192". The move to field
  // 1 selects "168", and "7" replaces it. Fourth row: "01" has only two digits, so the entry stays
  // in field 2.
  const Row rows[] = {
      {"256 is refused at its last digit", "", 0, 0, "256", "25...", 0},
      {"the third digit moves on", "", 0, 0, "192", "192...", 1},
      {"the next field's text is selected and replaced", "1.168.0.2", 0, 1, "92" "7", "192.7.0.2", 1},
      {"digits run on through the fields", "", 0, 0, "19216801", "192.168.01.", 2},
      {"letters and dots are no digits", "", 0, 0, "a.b", "...", 0},
      {"the fourth field keeps the focus", "1.2.3.", 3, 0, "254", "1.2.3.254", 3},
  };
  for (const Row& r : rows) {
    edit_->setText(r.start);
    // Puts the entry into the given field with the caret at the given place before any key is
    // typed, so each row starts from a known position.
    edit_->enter(r.in_field, r.caret);
    // Each key goes to the field the entry is in, as the focus would take it.
    for (QChar c : r.keys) QTest::keyClick(field(edit_->current_field()), c.toLatin1());
    EXPECT_EQ(edit_->text(), r.text) << r.what;
    EXPECT_EQ(edit_->current_field(), r.current) << r.what;
  }
}

using testsupport::when_shown;

class EthernetView : public commsetup_test::SettingsTest {
 protected:
  void SetUp() override {
    ensure_application();
    SettingsTest::SetUp();
    commsetup::set_settings_ui(nullptr);  // the Qt dialogs
    write_settings(
        "[SOFTNAME]\nRUN=15\n[IPUNIT_RUN]\nET_SETTING_TITLE=Line\nIPAUTO=0\nCOMP_IP=10.0.0.1\nCOMP_PORT=0\n"
        "COMP_STATION=64\nPLC_IP=10.0.0.2\nPLC_PORT=5000\nPLC_STATION=1\nHEADER=1\nIPUNIT_TIMEOUT=15\n"
        "CONTIME=60\nTHREAD=16\n");
    ASSERT_EQ(QorFileOpen(&record_, "RUN"), 0);
  }
  // Only the Ethernet kind is allowed and all 17 help contexts are zero, so the run opens the
  // window named 164 that the test waits for.
  int param_set() {
    std::array<std::int16_t, 17> kinds{};
    kinds[kKindEthernet] = 1;
    std::array<std::int32_t, 17> contexts{};
    return QorParamSet(&record_, "RUN", 0, "Line", nullptr, contexts.data(), 17, kinds.data(), 17, nullptr,
                       nullptr, nullptr, 1, 0);
  }
};

TEST_F(EthernetView, ARefusedPortKeepsTheDialogWithThePortSelectedAndTypedValuesAreStored) {
  QString focused;
  QString selected;
  const auto shown = when_shown("164", [&](QWidget* dialog) {
    auto* own_port = dialog->findChild<QLineEdit*>("1501");
    own_port->selectAll();
    QTest::keyClicks(own_port, "1024");
    // Registered before the OK click so the handler is in place when the warning for the refused
    // port 1024 opens. Return dismisses that warning.
    when_shown("warning", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    // Read inside the callback after the warning, while the dialog is still open. The refused
    // field must hold the focus with its text selected.
    focused = dialog->focusWidget() != nullptr ? dialog->focusWidget()->objectName() : QString();
    selected = own_port->selectedText();
    own_port->selectAll();
    QTest::keyClicks(own_port, "1030");
    // The destination address, typed key by key into its four fields.
    auto* address = dialog->findChild<QWidget*>("1529");
    auto* first_field = dialog->findChild<QLineEdit*>(QString::number(1529 + 5001));
    ASSERT_NE(address, nullptr);
    first_field->setFocus();
    first_field->selectAll();
    QTest::keyClicks(first_field, "192");
    // No selectAll is needed here. The third digit typed into field 6530 moves on and selects the
    // text of field 6531, so "168" replaces its "0".
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QString::number(1529 + 5002)), "168");
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_EQ(param_set(), kCommSetupOk);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(focused, "1501");
  EXPECT_EQ(selected, "1024");
  EXPECT_EQ(value("IPUNIT_RUN", "COMP_PORT"), "1030");
  EXPECT_EQ(value("IPUNIT_RUN", "PLC_IP"), "192.168.0.2");
}

}  // namespace
