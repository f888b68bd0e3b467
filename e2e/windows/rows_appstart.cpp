// The application-start editor's windows: its main window with the list
// of the starts (1018), the dialog of one start (130), the version box and
// its two questions, on a work folder of the row's own, and the window of
// its start while another program writes W_WINEXE.PLC. The questions'
// answers speak the run's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "editorshared/neighbours.h"
#include "editorshared/qt/qt_prompts.h"
#include "filelock/file_lock.h"
#include "qt/app_start_window.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/qt/lock_wait_player.h"

namespace windows_test {
namespace {

// The main window as the program shows it, checked through `steps`; the
// windows they open are expected by the caller.
void check_app_starter(WindowProbe& p, std::vector<Step> steps) {
  WorkWorld world;
  editorshared::QtPrompts prompts(p.language() == Language::japanese ? "Japanese" : "English");
  appstart::WinExecDocument document(appstart::LoadLocation());
  appstart::AppStartList list(document, prompts);
  appstart::AppStartWindow window(list, prompts, editorshared::bound_neighbours());
  window.show();
  ASSERT_EQ(window.start(), appstart::StartResult::running);
  p.check_and_close(&window, std::move(steps));
}

void open_list(WindowProbe& p) { check_app_starter(p, {}); }

void open_entry(WindowProbe& p) {
  p.expect_window("130", {press("page down", 1014)});
  check_app_starter(p, {press("details", 1020)});
}

void open_version(WindowProbe& p) {
  p.expect_window("100");
  check_app_starter(p, {command("version", 57664)});
}

// The first entry's comment changed and the page left by its Exit button.
void change_comment(QWidget* page) {
  auto* comment = page->findChild<QLineEdit*>("1012");
  ASSERT_NE(comment, nullptr);
  comment->setText("changed");
  auto* exit = page->findChild<QAbstractButton*>("1015");
  ASSERT_NE(exit, nullptr);
  exit->click();
}

// Changes left unsaved: the close of the main window asks whether to save
// them; No closes it without saving.
void open_save_question(WindowProbe& p) {
  p.expect_window("130", {}, change_comment);
  p.expect_window("QMessageBox", {}, answer_no);
  check_app_starter(p, {press("details", 1020)});
}

// A page left with a relay number its device does not take asks whether to
// drop the changes; Yes leaves the page.
void open_drop_question(WindowProbe& p) {
  p.expect_window("130", {}, [](QWidget* page) {
    auto* relay = page->findChild<QLineEdit*>("1007");
    ASSERT_NE(relay, nullptr);
    relay->setText("ZZ");
    auto* exit = page->findChild<QAbstractButton*>("1015");
    ASSERT_NE(exit, nullptr);
    exit->click();
  });
  p.expect_window("QMessageBox", {}, [](QWidget* box) {
    QAbstractButton* yes = static_cast<QMessageBox*>(box)->button(QMessageBox::Yes);
    ASSERT_NE(yes, nullptr);
    yes->click();
  });
  check_app_starter(p, {press("details", 1020)});
}

// The toolkit's print, print preview and page set-up dialogs and the
// export's file chooser, as the editor opens them in the run's language.
void open_print(WindowProbe& p) {
  p.expect_window("Print");
  check_app_starter(p, {command("print", 57607)});
}

void open_print_preview(WindowProbe& p) {
  p.expect_window("PrintPreview");
  check_app_starter(p, {command("print preview", 57609)});
}

void open_page_setup(WindowProbe& p) {
  p.expect_window("PageSetup");
  check_app_starter(p, {command("page set-up", 57606)});
}

void open_export_chooser(WindowProbe& p) {
  p.expect_window("ExportAs");
  check_app_starter(p, {command("export", 32773)});
}

// The start while another program writes W_WINEXE.PLC: the list window
// paints and the wait window over it names the file and offers Cancel; it
// goes by itself once the writer is done, and the list is checked then.
void open_lock_wait(WindowProbe& p) {
  testsupport::LockHolder writer =
      testsupport::holding<filelock::FileLock>(filelock::kAppStartsLock, filelock::Side::write);
  ASSERT_TRUE(writer.holding());
  p.expect_window("LockWait", {}, [&writer](QWidget* wait) {
    writer.let_go();
    wait_until_gone(wait);
  });
  check_app_starter(p, {});
  EXPECT_EQ(writer.ended(), 0);
}

}  // namespace

std::vector<WindowRow> appstart_rows() {
  return {
      {"appstarter 128 list", open_list},
      {"appstarter 130 entry", open_entry},
      {"appstarter 100 version", open_version},
      {"appstarter save question", open_save_question},
      {"appstarter drop question", open_drop_question},
      {"appstarter print", open_print},
      {"appstarter print preview", open_print_preview},
      {"appstarter page set-up", open_page_setup},
      {"appstarter export file chooser", open_export_chooser},
      {"appstarter lock wait at the start", open_lock_wait},
  };
}

}  // namespace windows_test
