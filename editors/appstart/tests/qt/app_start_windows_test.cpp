// appstarter's real windows offscreen on a work folder made by the fixture
// writer, driven by mouse and keyboard: the click rule, the entry dialog's
// fields and keys, the missing relay devices, a second start, printing to
// a PDF file, a save without an edit, and the start and the save while
// another program holds W_WINEXE.PLC's lock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editor_testing.h"
#include "editorshared/instance_guard.h"
#include "editorshared/qt/qt_prompts.h"
#include "filelock/file_lock.h"
#include "mkwork/work_folder.h"
#include "print/print_layout.h"
#include "qt/app_start_window.h"
#include "qt/app_starter.h"
#include "qt/entry_dialog.h"
#include "settingsfiles/default_files.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/qt/lock_wait_player.h"

namespace {

namespace fs = std::filesystem;
using namespace appstart;
using editorshared::Answer;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;
using testsupport::read_file;

// Creates one QApplication on the first call and keeps it for the whole process, since every test
// needs one before any widget exists. argc and argv are static because QApplication holds on to
// them for as long as it lives, and the object is never deleted here.
QApplication& application() {
  static int argc = 1;
  static char name[] = "appstart_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Finds a descendant by object name. A miss records a non-fatal failure that names the object and
// returns nullptr, so later checks still run.
template <typename T>
T* child(QWidget* window, const char* name) {
  T* c = window->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Counts page objects by scanning the raw PDF text for "/Type /Page" and dropping the hits that
// are really "/Type /Pages". Each search restarts one byte past the last hit. Only that exact
// spacing is counted. For example, one "/Type /Pages" and three "/Type /Page" give 3.
int pdf_pages(const fs::path& file) {
  const std::string pdf = read_file(file);
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // "/Type /Pages" is 12 characters. A hit too close to the end for 12 to remain compares
    // unequal and is counted as a page.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// Each test gets its own work folder and a program folder written by mkwork. PLCSUITE_INSTALL_DIR
// is pointed at that program folder. The optionals let a test build the document, list and window
// after SetUp, or rebuild them in a loop. Members are destroyed in reverse order, so the window
// goes before the list and the list before the document each refers to.
class AppStartWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    // write_all returns an empty string on success, otherwise the text the assertion prints.
    mkwork::Layout layout{testsupport::make_temp_dir("program"), work};
    ASSERT_EQ(mkwork::write_all(layout), "");
    program = layout.program_folder;
    // The program folder also gets the built P_EANOTH.MSG next to what write_all wrote.
    fs::copy_file(editorshared_test::built_folder() / "P_EANOTH.MSG", program / "P_EANOTH.MSG");
    ::setenv("PLCSUITE_INSTALL_DIR", program.c_str(), 1);
  }
  // volka overrides the flag from the loaded location. The window is shown before start() so the
  // start runs on a visible window. The tree is looked up only after start() has filled it.
  AppStartWindow& open_window(bool volka = false) {
    Location location = LoadLocation();
    location.volka = volka;
    // The order matters: the list takes the document and the window takes the list. emplace first
    // destroys any earlier object in the slot.
    document.emplace(location, 30000);
    list.emplace(*document, prompts);
    window.emplace(*list, prompts, neighbours);
    window->show();
    EXPECT_EQ(window->start(), StartResult::running);
    tree = child<QTreeWidget>(&*window, "1018");
    return *window;
  }
  // Scrolls the row into view first, because the tree holds more rows than fit and visualItemRect
  // is only meaningful for a visible row. It then clicks 30 pixels right of the column's left edge
  // at the row's vertical centre.
  void click_cell(int row, int column) {
    auto* item = tree->topLevelItem(row);
    tree->scrollToItem(item);
    const QRect cell = tree->visualItemRect(item);
    const int x = tree->header()->sectionViewportPosition(column) + 30;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
  }
  // Column 0 carries the check box that mirrors the entry's execute flag.
  bool box_ticked(int row) { return tree->topLevelItem(row)->checkState(0) == Qt::Checked; }

  fs::path work = testsupport::make_temp_dir("work");
  fs::path program;
  RecordingPrompts prompts;
  FakeNeighbours neighbours;
  std::optional<WinExecDocument> document;
  std::optional<AppStartList> list;
  std::optional<AppStartWindow> window;
  QTreeWidget* tree = nullptr;
};

// The first click on another row only makes it current. The second click on the now-current row
// toggles its box and the document's execute field. Row 4's state is then set directly rather than
// by a click, and the window puts the box back.
TEST_F(AppStartWindows, TheListShowsTheEntriesAndAClickTogglesOnlyTheCurrentRow) {
  open_window();
  ASSERT_EQ(tree->topLevelItemCount(), 100);
  EXPECT_EQ(tree->columnCount(), 7);
  // The fixture's first entry as the list formats its third column.
  EXPECT_EQ(tree->topLevelItem(0)->text(2), " 1 R0   ");
  click_cell(3, 2);
  EXPECT_FALSE(box_ticked(3));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(3));
  click_cell(3, 2);
  EXPECT_TRUE(box_ticked(3));
  EXPECT_EQ(document->entry(3).execute, 1);
  // A change of the item from elsewhere is put back.
  tree->topLevelItem(4)->setCheckState(0, Qt::Checked);
  EXPECT_FALSE(box_ticked(4));
  EXPECT_TRUE(document->modified);
}

// Saving and closing an unedited document must rewrite W_WINEXE.PLC byte for byte. Closing must
// also remove the working copy W_WINEXE.$P$.
TEST_F(AppStartWindows, TheFixtureWritersFileSavedWithoutAnEditStaysByteForByte) {
  const std::string before = read_file(work / "W_WINEXE.PLC");
  ASSERT_EQ(before, settingsfiles::default_win_exec_file());
  open_window();
  // The save is reached through the window's action named "57603", as a menu or shortcut would
  // trigger it.
  window->findChild<QAction*>("57603")->trigger();
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_TRUE(window->close());
  EXPECT_EQ(read_file(work / "W_WINEXE.PLC"), before);
  EXPECT_FALSE(fs::exists(work / "W_WINEXE.$P$"));
}

// Adds an EntryPage over the window's document and an EntryDialog parented to the window. The
// page's follow-up callback moves the window's list, so the tree's current row tracks the page
// being edited. prepare() must succeed before the dialog is shown.
class EntryDialogs : public AppStartWindows {
 protected:
  EntryDialog& open_dialog(int index, bool volka = false) {
    open_window(volka);
    page.emplace(*document, prompts, neighbours,
                 [this](FollowMode mode, int at) { window->follow(mode, at); }, index);
    dialog.emplace(*page, &*window);
    EXPECT_TRUE(dialog->prepare());
    dialog->show();
    return *dialog;
  }
  // Clicks a dialog button by its object name, through a real mouse event.
  void click(const char* id) { QTest::mouseClick(child<QPushButton>(&*dialog, id), Qt::LeftButton); }
  // Object "1017" is the status label where the page reports refusals.
  QString status() { return child<QLabel>(&*dialog, "1017")->text(); }

  std::optional<EntryPage> page;
  std::optional<EntryDialog> dialog;
};

// Typing "a1gz-Z" keeps only "a" upper-cased and "1". Backspace still edits the field.
TEST_F(EntryDialogs, NumberFieldsTakeHexDigitsUpperCasedAndNothingElse) {
  open_dialog(0);
  auto* trigger = child<QLineEdit>(&*dialog, "1003");
  trigger->setFocus();
  trigger->clear();
  QTest::keyClicks(trigger, "a1gz-Z");
  EXPECT_EQ(trigger->text(), "A1");
  QTest::keyClick(trigger, Qt::Key_Backspace);
  EXPECT_EQ(trigger->text(), "A");
  // Enter and Escape do nothing outside the buttons.
  QTest::keyClick(trigger, Qt::Key_Escape);
  QTest::keyClick(trigger, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(page->result.has_value());
}

// Entry 0's trigger is M, so the relay check box starts disabled. Moving the combo to V frees the
// check box, and unticking it disables combo 1006. Going back to M ticks the box again, locks it,
// and re-enables the relay number field 1007.
TEST_F(EntryDialogs, MLocksTheRelayOnAndVFreesIt) {
  open_dialog(0);
  auto* kind = child<QComboBox>(&*dialog, "1002");
  auto* relay = child<QCheckBox>(&*dialog, "1004");
  EXPECT_FALSE(relay->isEnabled());
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);  // V
  EXPECT_EQ(kind->currentText(), "V");
  EXPECT_TRUE(relay->isEnabled());
  relay->click();
  EXPECT_FALSE(relay->isChecked());
  EXPECT_FALSE(child<QComboBox>(&*dialog, "1006")->isEnabled());
  QTest::keyClick(kind, Qt::Key_Up);  // M
  EXPECT_TRUE(relay->isChecked());
  EXPECT_FALSE(relay->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(&*dialog, "1007")->isEnabled());
}

// 8870 is above the relay maximum. Answering "no" to "Cancel changes?" keeps page 0 with every
// typed field and moves focus to the relay field. Answering "yes" drops the page's edits and moves
// on. Label 1000 then shows the one-based page number 2, entry 0's comment stays empty, and the
// tree follows to row 1.
TEST_F(EntryDialogs, ARelayAboveItsMaximumAsksWhetherToCancelTheChanges) {
  open_dialog(0);
  auto* relay = child<QLineEdit>(&*dialog, "1007");
  relay->setText("8870");
  child<QLineEdit>(&*dialog, "1012")->setText("kept?");
  prompts.answers = {Answer::no};
  click("1014");
  EXPECT_EQ(status(), "Data is out of range.");
  EXPECT_EQ(page->index(), 0);
  EXPECT_EQ(dialog->focusWidget(), relay);
  EXPECT_EQ(child<QLineEdit>(&*dialog, "1012")->text(), "kept?");
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].text, "Cancel changes?");
  prompts.answers = {Answer::yes};
  click("1014");
  EXPECT_EQ(page->index(), 1);
  EXPECT_EQ(child<QLabel>(&*dialog, "1000")->text(), "2");
  EXPECT_EQ(field_text(document->entry(0).comment), "");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
}

// Paging past either end leaves the index alone and only sets the status. Button 1015 ends the
// dialog with the result exited and hides it.
TEST_F(EntryDialogs, TheFirstAndLastPagesSayThereIsNoOther) {
  open_dialog(0);
  click("1013");
  EXPECT_EQ(status(), "There is no previous page");
  page->show(99);
  click("1014");
  EXPECT_EQ(status(), "There is no next page");
  EXPECT_EQ(page->index(), 99);
  click("1015");
  EXPECT_EQ(page->result, EntryPage::exited);
  EXPECT_FALSE(dialog->isVisible());
}

// With volka set, the station combo is shown. The picker returning -8 counts as a refusal and
// keeps station "1", while 12 selects "12".
TEST_F(EntryDialogs, TheStationPickerSetsAStationAndItsRefusalKeepsIt) {
  open_dialog(0, true);
  auto* station = child<QComboBox>(&*dialog, "1021");
  EXPECT_TRUE(station->isVisible());
  neighbours.picked = -8;
  click("1018");
  EXPECT_EQ(station->currentText(), "1");
  neighbours.picked = 12;
  click("1018");
  EXPECT_EQ(station->currentText(), "12");
}

// A device info file with bitcnt=0 has no relay devices. A column-0 click toggles row 2 even
// though it is not current, which leaves a change to ask about. The answers go in order: ok for
// the device message, then "no" to saving. The window closes and the file keeps the fixture's
// content.
TEST_F(AppStartWindows, WithoutRelayDevicesLine281IsShownAndTheExitPathRuns) {
  testsupport::write_file(program / "W_vDevInfo.ini", "[AllDevice]\nbitcnt=0\n");
  open_window();
  click_cell(2, 0);  // a change: the exit asks to save it
  prompts.answers = {Answer::ok, Answer::no};
  window->open_details();
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[0].text, "The device information W_vDevInfo.ini is missing or incomplete.");
  EXPECT_EQ(prompts.asked[1].text, app_string(strings::kSaveChanges));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(read_file(work / "W_WINEXE.PLC"), settingsfiles::default_win_exec_file());
}

// This process holds the instance guard, and the lambda runs as a separate child whose return
// value wait() reports. Codes 20 and 21 mark a wrong prompt count or text. Otherwise the child
// passes on run_appstarter's status, which must be 1, and no working copy is left behind.
TEST_F(AppStartWindows, ASecondStartSaysFileIsAlreadyOpenAndEnds) {
  auto first = editorshared::InstanceGuard::take(kInstanceName);
  ASSERT_TRUE(std::holds_alternative<editorshared::InstanceGuard>(first));
  testsupport::Child second([] {
    RecordingPrompts prompts;
    FakeNeighbours neighbours;
    const int status = run_appstarter(prompts, neighbours);
    if (prompts.asked.size() != 1) return 20;
    if (prompts.asked[0].text != app_string(strings::kAlreadyRunning)) return 21;
    return status;
  });
  EXPECT_EQ(second.wait(), 1);
  EXPECT_FALSE(fs::exists(work / "W_WINEXE.$P$"));
}

// The window prints into a PDF file. measured has the same output format and default settings as
// printer, so the plan built from its page size and the default font's metrics is the one the
// print should follow. last_page above 1 makes sure more than one page is checked.
TEST_F(AppStartWindows, PrintingToAPdfFileGivesThePagesOfTheLayout) {
  open_window();
  const fs::path pdf = work / "entries.pdf";
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  const int printed = window->print(printer);
  QPrinter measured;
  measured.setOutputFormat(QPrinter::PdfFormat);
  const QFontMetrics metrics(QFont(), &measured);
  const PrintPlan plan =
      plan_printout({metrics.height(), measured.height(), 0, 0, measured.width(), metrics.averageCharWidth()});
  ASSERT_GT(plan.last_page, 1);
  EXPECT_EQ(printed, plan.last_page);
  EXPECT_EQ(pdf_pages(pdf), plan.last_page);
}

// The file chooser hook is replaced so the test sees the proposed path and picks out.csv. The
// export must propose W_WINEXE.CSV in the work folder and write exactly the golden default.csv.
TEST_F(AppStartWindows, TheCsvExportWritesTheChosenFile) {
  open_window();
  std::string offered;
  window->choose_csv_file = [&](const std::string& start) -> std::optional<std::string> {
    offered = start;
    return (work / "out.csv").string();
  };
  window->export_csv();
  EXPECT_EQ(offered, (work / "W_WINEXE.CSV").string());
  EXPECT_EQ(read_file(work / "out.csv"), read_file(fs::path(APPSTART_GOLDEN) / "default.csv"));
}

// Another program with a side of the lock the editor copies W_WINEXE.PLC
// under.
testsupport::LockHolder holding_app_starts(filelock::Side side) {
  // The holder keeps the lock until let_go() is called or the holder ends. holding() tells the
  // test whether the lock was actually taken.
  return testsupport::holding<filelock::FileLock>(filelock::kAppStartsLock, side);
}

// Each lock test runs once per answer: first cancelling the wait, then letting the holder go.
const testsupport::WaitAnswer kAnswers[] = {testsupport::WaitAnswer::cancel,
                                            testsupport::WaitAnswer::let_holder_go};

// The program's own prompts make the program's thread wait for a lock off
// itself; the boxes are answered by the test's.
class LockWaits : public AppStartWindows {
 protected:
  editorshared::QtPrompts program_prompts{"English"};
};

// Another program holds the write side while the start reads W_WINEXE.PLC. LockWaitPlayer watches
// the wait box, checks the window still paints, and gives the pass's answer. Cancelling yields
// not_loaded with a read failure prompt, an empty tree and no working copy. Letting the holder go
// yields a normal start with 100 rows.
TEST_F(LockWaits, TheStartWaitsForAWriterWithTheWindowPaintedAndCancelReadsNothing) {
  for (const auto answer : kAnswers) {
    const bool cancel = answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(cancel ? "cancelled" : "the writer leaves");
    // A fresh holder for each pass. The cancelled pass releases its holder through let_go()
    // further down.
    auto holder = holding_app_starts(filelock::Side::write);
    ASSERT_TRUE(holder.holding());
    prompts.asked.clear();
    // Rebuilt in this order because each object takes the one before it.
    document.emplace(LoadLocation(), 30000);
    list.emplace(*document, prompts);
    window.emplace(*list, prompts, neighbours);
    window->show();
    testsupport::LockWaitPlayer user(&*window, answer, holder);
    const StartResult started = window->start();
    EXPECT_EQ(user.shown_text, "Waiting for W_WINEXE.PLC (held by another program)");
    EXPECT_TRUE(user.painted_while_waiting);
    EXPECT_TRUE(user.answered);
    tree = child<QTreeWidget>(&*window, "1018");
    if (cancel) {
      EXPECT_EQ(started, StartResult::not_loaded);
      ASSERT_EQ(prompts.asked.size(), 1u);
      EXPECT_EQ(prompts.asked[0].text, app_string(kReadFailed));
      EXPECT_EQ(tree->topLevelItemCount(), 0);
      EXPECT_FALSE(fs::exists(work / "W_WINEXE.$P$"));
      holder.let_go();
    } else {
      EXPECT_EQ(started, StartResult::running);
      EXPECT_TRUE(prompts.asked.empty());
      EXPECT_EQ(tree->topLevelItemCount(), 100);
    }
    EXPECT_EQ(holder.ended(), 0);
    window->close();
    // Reset in reverse order so nothing outlives what it refers to before the next pass rebuilds
    // them.
    window.reset();
    list.reset();
    document.reset();
  }
}

// A reader holds the lock while the save copies back. The cancelled pass toggles row 3 and its
// save fails, so the file still shows row 3 off. The next pass toggles row 4, and its save also
// writes row 3, because the document kept that change after the failed save.
TEST_F(LockWaits, ASaveWaitsForAReaderWithTheWindowPaintedAndCancelWritesNothing) {
  open_window();
  const fs::path settings = work / "W_WINEXE.PLC";
  // Whether entry `row` is switched on in the file.
  auto on_in_file = [&](int row) { return read_file(settings).at(10 + 586 * row) == 1; };
  for (const auto answer : kAnswers) {
    const bool cancel = answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(cancel ? "cancelled" : "the reader leaves");
    const int row = cancel ? 3 : 4;
    click_cell(row, 0);
    ASSERT_EQ(document->entry(row).execute, 1);
    auto holder = holding_app_starts(filelock::Side::read);
    ASSERT_TRUE(holder.holding());
    prompts.asked.clear();
    testsupport::LockWaitPlayer user(&*window, answer, holder);
    window->findChild<QAction*>("57603")->trigger();
    EXPECT_EQ(user.shown_text, "Waiting for W_WINEXE.PLC (held by another program)");
    EXPECT_TRUE(user.painted_while_waiting);
    if (cancel) {
      ASSERT_EQ(prompts.asked.size(), 1u);
      EXPECT_EQ(prompts.asked[0].text, app_string(kWriteFailed));
      EXPECT_FALSE(on_in_file(row));
      holder.let_go();
    } else {
      EXPECT_TRUE(prompts.asked.empty());
      EXPECT_TRUE(on_in_file(row));
      EXPECT_TRUE(on_in_file(3)) << "the change the cancelled save kept goes with this one";
    }
    EXPECT_EQ(holder.ended(), 0);
  }
}

}  // namespace
