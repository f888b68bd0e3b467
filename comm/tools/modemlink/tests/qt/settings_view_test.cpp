// Dialog 101 and the list dialog 1004 offscreen, run as QorModemEntry runs
// them on the caller's QApplication.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "../link_fixture.h"
#include "api/modem_entry.h"
#include "qt_driver.h"

namespace {

using namespace modemlink;
using modem_qt_test::click;
using modem_qt_test::control;
using modem_qt_test::type_into;

// Runs the real entry path with the fixture's scripted prompts and manual timers, after making
// sure a QApplication exists.
class SettingsViewTest : public modemlink_test::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    modem_qt_test::application();
  }
  int run(EntryArguments a) { return run_modem_entry(std::move(a), 0, &prompts_, &timers_); }
};

// when_shown runs its script once the dialog with that id appears and sets shown, so the assertion
// proves the script ran. OK on port 1 writes its section and SOFTNAME "501", and leaves the kind
// index at 1.
TEST_F(SettingsViewTest, OkStoresThePortAndItsDestination) {
  make_usable(1);
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    EXPECT_EQ(control<QComboBox>(dialog, kNetworkType)->currentText(), QString::fromUtf8("ﾓﾃﾞﾑ"));
    EXPECT_FALSE(control<QWidget>(dialog, kDisconnectButton)->isEnabled());
    EXPECT_FALSE(control<QWidget>(dialog, kHelpButton)->isVisible()) << "no help file, no callback";
    type_into(dialog, kTitleEdit, "Plant");
    type_into(dialog, kNumberEdit, "0123-45");
    click(dialog, kOkButton);
  });
  EXPECT_EQ(run(arguments()), kModemEntryOk);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(settings_value("MODEM1", "DIALNO"), "0123-45");
  EXPECT_EQ(settings_value("MODEM1", "DIALTITLE"), "Plant");
  EXPECT_EQ(settings_value("SOFTNAME", "SETUP"), "501");
  EXPECT_EQ(kind_index_, 1);
}

// With the default kinds 0, 1 and 4, position 2 is kind 4: it is written to the kind index, and no
// settings are stored.
TEST_F(SettingsViewTest, AnotherNetworkTypeEndsWith3AndStoresNothing) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    modem_qt_test::choose(dialog, kNetworkType, 2);  // Ethernet, kind 4
  });
  EXPECT_EQ(run(arguments()), kModemEntryOtherKind);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(kind_index_, 4);
  EXPECT_EQ(settings_value("SOFTNAME", "SETUP"), "<none>");
}

// Cancel and closing the window both return kModemEntryCancel without writing the typed number.
TEST_F(SettingsViewTest, CancelAndTheCloseBoxStoreNothing) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    type_into(dialog, kNumberEdit, "1");
    click(dialog, kCancelButton);
  });
  EXPECT_EQ(run(arguments()), kModemEntryCancel);
  EXPECT_EQ(settings_value("MODEM1", "DIALNO"), "<none>");
  modem_qt_test::when_shown("101", [](QWidget* dialog) { dialog->close(); });
  EXPECT_EQ(run(arguments()), kModemEntryCancel);
}

// The nested scripts drive dialog 101, then list 1004, then entry 138 in turn. Select saves the
// book even though the settings dialog is cancelled afterwards.
TEST_F(SettingsViewTest, ADestinationAddedToTheBookAndChosenFromIt) {
  const auto shown = modem_qt_test::when_shown("101", [](QWidget* dialog) {
    modem_qt_test::when_shown("1004", [](QWidget* list) {
      modem_qt_test::when_shown("138", [](QWidget* entry) {
        EXPECT_NE(entry->findChild<QWidget*>(QString::number(modem::kEntryNote)), nullptr);
        type_into(entry, modem::kEntryTitle, "Depot");
        type_into(entry, modem::kEntryNumber, "777");
        click(entry, modem::kEntryRegister);
      });
      click(list, kListAdd);
      EXPECT_EQ(control<QTableWidget>(list, kListView)->rowCount(), 1);
      click(list, kListSelect);
    });
    click(dialog, kBookButton);
    EXPECT_EQ(control<QLineEdit>(dialog, kTitleEdit)->text(), "Depot");
    EXPECT_EQ(control<QLineEdit>(dialog, kNumberEdit)->text(), "777");
    click(dialog, kCancelButton);
  });
  EXPECT_EQ(run(arguments()), kModemEntryCancel);
  ASSERT_TRUE(*shown);
  const modem::LoadedBook book = modem::load_book(book_file(), modem::BookForm::library);
  ASSERT_EQ(book.book.entries.size(), 1u) << "Select saved the book";
  EXPECT_STREQ(book.book.entries[0].title, "Depot");
}

}  // namespace
