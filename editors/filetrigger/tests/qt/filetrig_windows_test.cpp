// evfiletrig's real windows offscreen, played with the keyboard on a work
// folder made by the fixture writer: what reaches W_FlTrig.plc, what
// stays, what the user is told, and a save while another program holds
// the file's shared lock or is in the middle of its own write.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "editorshared/qt/qt_prompts.h"
#include "filelock/file_lock.h"
#include "platform/atomic_file.h"
#include "qt/filetrig_editor.h"
#include "records/filetrig_texts.h"
#include "testsupport/environment.h"
#include "testsupport/qt/lock_wait_player.h"

namespace {

using namespace evfiletrig;
using editorshared::Answer;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::red_text;
using editorshared_test::type_into;

// Drives evfiletrig's list window and its FileTriggerIn page offscreen over a fixture work folder,
// checking the bytes that reach W_FlTrig.plc, the questions in prompts_.asked and the list
// message. Each test calls open(), works on list() or on one page through with_page, then closes
// the window. prompts_.answers is queued before any close, because the close question takes its
// answer from it in order. FileTriggerLockWaits keeps a second set of prompts in the program so
// that a save waits for a lock taken outside it.
class FileTriggerWindows : public editorshared_test::ListEditorWindows<FileTriggerEditor> {
 protected:
  FileTriggerWindows()
      : ListEditorWindows(identity(), "evfiletrig.ini", "W_FlTrig.plc", "FileTriggerIn",
                          EVFILETRIG_GOLDEN) {}
};

// With the data file removed, open() starts from the 2000 default lines. One "yes" at the close
// writes them, with no second question, and the result must equal the golden blank file byte for
// byte.
TEST_F(FileTriggerWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheDefaultFile) {
  std::filesystem::remove(data_file());
  open();
  EXPECT_EQ(list()->count(), 2000);
  EXPECT_EQ(child<QLabel>(window(), "lblTitle")->text(), english("Label", "Title1"));
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  ASSERT_EQ(prompts_.asked.size(), 1u) << "the first save asks nothing more";
  const std::string written = testsupport::read_file(data_file());
  EXPECT_EQ(written.size(), 220010u);
  EXPECT_TRUE(written == testsupport::read_file(std::filesystem::path(EVFILETRIG_GOLDEN) /
                                                "W_FlTrig_blank.plc"));
}

// The first item opens selected and nothing is edited, so an update must write back exactly the
// bytes that were read and ask nothing. This shows the file to lines to file round trip loses
// nothing.
TEST_F(FileTriggerWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  open();
  EXPECT_TRUE(list()->item(0)->isSelected());
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_TRUE(testsupport::read_file(data_file()) == before);
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(FileTriggerWindows, NoAndCancelAtTheCloseQuestionLeaveTheFile) {
  const std::string before = testsupport::read_file(data_file());
  open();
  list()->setFocus();
  // NoUpdate moves only the current row, so the Space key that follows is what selects row 3 and
  // makes the list dirty.
  list()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  ASSERT_TRUE(list()->item(3)->isSelected());
  // The answers are used in order: cancel makes the first close return false with the window still
  // open, then no lets the second close go without writing.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_TRUE(testsupport::read_file(data_file()) == before);
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_TRUE(testsupport::read_file(data_file()) == before);
}

// While the contact switch is off, txtDevice1 is disabled and copies txtDevice0 in upper case.
// Choosing M checks and locks the switch and frees txtDevice1; going back to V unlocks the switch
// but leaves it checked.
TEST_F(FileTriggerWindows, MLocksTheContactSwitchAndTheTriggerNumberFollowsWhileItIsOff) {
  open();
  with_page(0, [&](QWidget* page) {  // the demo entry: V10, no notifications
    auto* contact_on = child<QCheckBox>(page, "chkTrigger0");
    EXPECT_FALSE(contact_on->isChecked());
    EXPECT_TRUE(contact_on->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(page, "txtDevice1")->isEnabled());
    type_into(page, "txtDevice0", "2a");
    QTest::keyClick(child<QLineEdit>(page, "txtDevice0"), Qt::Key_Tab);
    EXPECT_EQ(child<QLineEdit>(page, "txtDevice1")->text(), "2A");

    auto* letter = child<QComboBox>(page, "cmbDevice0");
    letter->setFocus();
    QTest::keyClick(letter, Qt::Key_Up);
    EXPECT_EQ(letter->currentText(), "M");
    EXPECT_TRUE(contact_on->isChecked());
    EXPECT_FALSE(contact_on->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(page, "txtDevice1")->isEnabled());
    QTest::keyClick(letter, Qt::Key_Down);
    EXPECT_TRUE(contact_on->isChecked()) << "V unlocks it as it is";
    EXPECT_TRUE(contact_on->isEnabled());
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
  });
  // After the page down, item 0's line holds the new device V2A at columns 6-10 and R2A after the
  // 1 at columns 19-32.
  EXPECT_EQ(list()->item(0)->text().mid(6, 5), "V2A  ");
  EXPECT_EQ(list()->item(0)->text().mid(19, 14), "  1  R2A      ");
}

TEST_F(FileTriggerWindows, AnInvalidPageStaysRedWithTheFocusOnItsFieldAndAsksAtTheClose) {
  open();
  with_page(1, [&](QWidget* page) {
    // "a00" fails the check, so page down keeps page number 2, shows the red Message2 and puts the
    // focus back on txtDevice2.
    type_into(page, "txtDevice2", "a00");
    click(page, "cmdPageDown");
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    EXPECT_EQ(page->focusWidget(), child<QLineEdit>(page, "txtDevice2"));
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
    prompts_.answers = {Answer::no};  // keep the page
    // A "no" to the close question keeps the page open; that question is MessageBox Message2.
    page->close();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(prompts_.asked.back().text, english("MessageBox", "Message2").toStdString());
    // The "yes" left queued drops the page at its next close question, so item 1's line still
    // shows V0 at columns 33-37.
    prompts_.answers = {Answer::yes};  // drop it
  });
  EXPECT_EQ(list()->item(1)->text().mid(33, 5), "V0   ");
}

TEST_F(FileTriggerWindows, WithoutContactDevicesThePageDoesNotOpenAndTheListStaysUsable) {
  const auto info = program_ / "W_vDevInfo.ini";
  std::string ini = testsupport::read_file(info);
  const std::string listed = "bitcnt=4\nbit0=L\nbit1=R\nbit2=Y\nbit3=X\n";
  // Deleting the four-bit list under [FileProcess] leaves no contact devices for the program to
  // offer.
  ini.replace(ini.find(listed, ini.find("[FileProcess]")), listed.size(), "");
  testsupport::write_file(info, ini);
  open();
  // The red Message3 appears at open and again when cmdDetail refuses to open the page. Selecting
  // with Space and updating still works and shows Message1.
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  list()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  click(window(), "cmdDetail");
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  QTest::keyClick(list(), Qt::Key_Space);
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
}

// The program's own prompts make the program's thread wait for a lock off
// itself; the boxes are answered by the test's.
class FileTriggerLockWaits : public FileTriggerWindows {
 protected:
  editorshared::QtPrompts program_prompts_{"English"};
};

TEST_F(FileTriggerLockWaits, ASaveWaitsForAnotherProgramWithTheWindowPaintedAndCancelWritesNothing) {
  const auto file = data_file();
  // Another program reading W_FlTrig.plc under its shared lock, or in the
  // middle of its own rewrite of the file.
  const testsupport::LockHolder::Take reading =
      testsupport::taking<filelock::FileLock>(filelock::kFileTriggersLock, filelock::Side::read);
  const testsupport::LockHolder::Take writing = testsupport::updating(file);
  // Each case pairs a lock kind (the shared read lock, or a rewrite of the file in progress) with
  // the answer the player gives the wait box.
  const struct Case {
    const char* other;
    const testsupport::LockHolder::Take* take;
    testsupport::WaitAnswer answer;
  } cases[] = {
      {"reading", &reading, testsupport::WaitAnswer::cancel},
      {"reading", &reading, testsupport::WaitAnswer::let_holder_go},
      {"writing", &writing, testsupport::WaitAnswer::cancel},
      {"writing", &writing, testsupport::WaitAnswer::let_holder_go},
  };
  for (const Case& c : cases) {
    const bool cancel = c.answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(std::string(c.other) + (cancel ? ", cancelled" : ", let go"));
    const std::string before = testsupport::read_file(file);
    open();
    list()->setFocus();
    list()->setCurrentRow(5, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list(), Qt::Key_Space);
    // A new holder per case takes the lock again, so every save starts while the other program
    // holds it.
    testsupport::LockHolder holder(*c.take);
    ASSERT_TRUE(holder.holding());
    // The player answers the wait box and records its text and whether the window repainted during
    // the wait.
    testsupport::LockWaitPlayer user(window(), c.answer, holder);
    trigger("mnuUpdate");
    EXPECT_EQ(user.shown_text, "Waiting for W_FlTrig.plc (held by another program)");
    EXPECT_TRUE(user.painted_while_waiting);
    if (cancel) {
      EXPECT_TRUE(testsupport::read_file(file) == before) << "nothing written";
      EXPECT_NE(red_text(list_message()).indexOf("cancelled"), -1) << red_text(list_message()).toStdString();
      // A cancelled save leaves the lock held, so the test releases it before the next case.
      holder.let_go();
    } else {
      EXPECT_FALSE(testsupport::read_file(file) == before) << "the save went through";
      EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
    }
    // The holder must not have been ended by the program in either case.
    EXPECT_EQ(holder.ended(), 0);
    // "No" closes without saving, so a cancelled case does not write its row 5 selection at the
    // close.
    prompts_.answers = {Answer::no};
    window()->close();
  }
}

}  // namespace
