// The modem manager's window offscreen: the form's controls as the model
// shows them, a destination added through dialog 138, the read-only copy,
// and printing to a PDF file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QAction>

#include "book/book_file.h"
#include "book/properties_text.h"
#include "manual_timers.h"
#include "modem_fixture.h"
#include "print/print_layout.h"
#include "qt/main_window.h"
#include "qt_driver.h"
#include "scripted_prompts.h"
#include "testsupport/environment.h"

namespace {

using namespace modemmanager;
using modem_qt_test::click;
using modem_qt_test::control;
using modem_qt_test::type_into;

// Builds on ModemFixture's files and makes sure a Qt application exists. Each test starts as the
// owning instance.
class MainWindowTest : public modem_test::ModemFixture {
 protected:
  void SetUp() override {
    ModemFixture::SetUp();
    modem_qt_test::application();
    // A test that needs the read-only copy clears owner before start_window.
    app_.owner = true;
  }

  // Destination i is "Site i" with number 100 + i and an empty properties text; the save must
  // report ok.
  void write_book(int count) {
    std::vector<modem::DestinationEntry> entries;
    for (int i = 0; i < count; ++i) {
      entries.push_back(modem::entry_of({"Site " + std::to_string(i), std::to_string(100 + i), ""}));
    }
    ASSERT_EQ(modem::save_book(book_file(), modem::manager_header(0), entries), modem::BookStatus::ok);
  }

  // A false start() is recorded as a failure, but the window is still returned for the test to
  // inspect.
  std::unique_ptr<MainWindow> start_window() {
    auto window = std::make_unique<MainWindow>(app_, prompts_, timers_);
    EXPECT_TRUE(window->start());
    return window;
  }

  AppState app_;
  modem_test::ScriptedPrompts prompts_;
  modem_test::ManualTimers timers_;
};

TEST_F(MainWindowTest, TheFormShowsTheModel) {
  make_usable(2);
  make_usable(5);
  // Port 5 gets dial mode 2, prefix ATX3DT and a PLC timeout of 35; the book holds three sites.
  write_settings("[SOFTNAME]\nQORMODEM=505\n[MODEM5]\nDIALMODE=2\nATOTHERS=ATX3DT\nPLCOUT=35\n");
  write_book(3);
  auto window = start_window();
  QWidget* form = window.get();
  auto* ports = control<QComboBox>(form, kPortList);
  ASSERT_NE(ports, nullptr);
  ASSERT_EQ(ports->count(), 2);
  EXPECT_EQ(ports->currentText(), "COM5");
  EXPECT_EQ(control<QLineEdit>(form, kPrefixEdit)->text(), "ATX3DT");
  EXPECT_TRUE(control<QLineEdit>(form, kPrefixEdit)->isEnabled());
  EXPECT_EQ(control<QComboBox>(form, kPlcTimeoutList)->currentText(), "35");
  auto* table = control<QTableWidget>(form, kDestinationList);
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(2, 1)->text(), "102");
  // A destination saved with empty properties is listed as "  9600-8-1-N".
  EXPECT_EQ(table->item(0, 2)->text(), "  9600-8-1-N");
  EXPECT_FALSE(window->findChild<QAction*>("20010")->isEnabled()) << "Disconnect while idle";
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ﾓﾃﾞﾑ接続"));

  // Port 2 has no settings section: its prefix shows "ATDT" and is disabled, unlike port 5's mode
  // 2 prefix.
  modem_qt_test::choose(form, kPortList, 0);
  EXPECT_EQ(window->form().current_port(), 2);
  EXPECT_EQ(control<QLineEdit>(form, kPrefixEdit)->text(), "ATDT");
  EXPECT_FALSE(control<QLineEdit>(form, kPrefixEdit)->isEnabled());
}

TEST_F(MainWindowTest, AddADestinationThroughItsDialog) {
  auto window = start_window();
  // The script is registered before the Add click and runs when dialog 138 opens; `shown` is
  // checked after the click returns.
  const auto shown = modem_qt_test::when_shown("138", [](QWidget* dialog) {
    type_into(dialog, modem::kEntryTitle, "Plant");
    type_into(dialog, modem::kEntryNumber, "03;12");  // ';' is no dial character
    // Baud index 6 with seven data bits lists as " 57600-7-1-N". The blank pads the five-digit
    // rate to the width of "  9600".
    modem_qt_test::choose(dialog, modem::kEntryBaud, 6);
    click(dialog, modem::kEntryData7);
    click(dialog, modem::kEntryRegister);
  });
  click(window.get(), kAddButton);
  ASSERT_TRUE(*shown);
  auto* table = control<QTableWidget>(window.get(), kDestinationList);
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), "Plant");
  // The ';' typed into the number is dropped, leaving "0312".
  EXPECT_EQ(table->item(0, 1)->text(), "0312");
  EXPECT_EQ(table->item(0, 2)->text(), " 57600-7-1-N");
  EXPECT_TRUE(window->form().book_changed());
}

// In a read-only copy the controls that would change settings or the book are disabled, while the
// list stays usable for viewing. Action 57603 is off and 20000 stays on.
TEST_F(MainWindowTest, AReadOnlyCopyDisablesWhatWouldChange) {
  app_.owner = false;
  write_book(1);
  auto window = start_window();
  for (int id : {kDialPulseRadio, kInitialCommandEdit, kDefaultCommandButton, kPlcTimeoutList,
                 kAddButton, kDeleteButton}) {
    EXPECT_FALSE(control<QWidget>(window.get(), id)->isEnabled()) << id;
  }
  EXPECT_TRUE(control<QWidget>(window.get(), kDestinationList)->isEnabled());
  EXPECT_FALSE(window->findChild<QAction*>("57603")->isEnabled());
  EXPECT_TRUE(window->findChild<QAction*>("20000")->isEnabled());
}

// Counts "/Type /Page" occurrences but skips "/Type /Pages", so each page object counts once.
int pdf_pages(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// The expected page count comes from the lines print_to reports, so the test holds for any printer
// page size. Forty destinations need at least one destination page.
TEST_F(MainWindowTest, PrintsThePortsAndTheDestinationsToPdf) {
  write_book(40);
  auto window = start_window();
  const std::filesystem::path out = testsupport::make_temp_dir("print") / "book.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(out.string()));
  const int lines = window->print_to(printer);
  ASSERT_GT(destinations_per_page(lines), 0);
  const int expected = page_count(lines, 40);
  EXPECT_GE(expected, 2);
  EXPECT_EQ(pdf_pages(testsupport::read_file(out)), expected);
}

}  // namespace
