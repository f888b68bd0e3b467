// weektimer's real windows offscreen, played with the keyboard on a work
// folder made by the fixture writer: what reaches W_TimSet.plc, what
// stays, what the user is told.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "events/event_readers.h"
#include "qt/weekly_editor.h"
#include "records/weekly_codec.h"
#include "records/weekly_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace weektimer;
using editorshared::Answer;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::red_text;
using editorshared_test::type_into;

// The shared list-editor fixture receives the identity, the settings and data file names, the page
// window's name and the golden folder.
class WeeklyWindows : public editorshared_test::ListEditorWindows<WeeklyEditor> {
 protected:
  WeeklyWindows()
      : ListEditorWindows(identity(), "weektimer.ini", "W_TimSet.plc", "WeeklyIn",
                          WEEKTIMER_GOLDEN) {}
};

TEST_F(WeeklyWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheBlankFile) {
  // 6410 bytes is the 10-byte head plus 100 records of 64 bytes each, the same offsets the unit
  // tests use.
  check_blank_start(6410, 90, "line_blank.txt", "W_TimSet_blank.plc");
}

TEST_F(WeeklyWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  open();
  // Saving an unchanged list must give back the fixture's file byte for byte. The close after it
  // then has nothing to ask.
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_EQ(testsupport::read_file(data_file()), before);
  EXPECT_EQ(before, golden("W_TimSet_blank.plc", before)) << "the fixture writes the blank file";
  EXPECT_TRUE(window()->close());
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(WeeklyWindows, NoAndCancelAtTheCloseQuestionLeaveTheFile) {
  const std::string before = testsupport::read_file(data_file());
  open();
  list()->setFocus();
  // NoUpdate moves the current row without selecting it, so the selection comes from the space key
  // alone. That selection gives the close something to ask about.
  list()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  ASSERT_TRUE(list()->item(3)->isSelected());
  // Answers are used in order. Cancel makes the first close fail, and No lets the second close go
  // without saving. The file is unchanged after both.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_EQ(testsupport::read_file(data_file()), before);
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(testsupport::read_file(data_file()), before);
}

TEST_F(WeeklyWindows, TheTimeTakesFourDigitsAndMovesOn) {
  open();
  with_page(0, [&](QWidget* page) {
    auto* time = child<QLineEdit>(page, "txtTime");
    EXPECT_EQ(time->text(), "00:00");
    // The fourth digit hands the focus on, and the field then shows the formatted time.
    type_into(page, "txtTime", "0930");
    EXPECT_NE(page->focusWidget(), time) << "four digits hand the focus on";
    EXPECT_EQ(time->text(), "09:30");
    // With the focus back, the field shows the bare digits again and holds no more than four.
    time->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(time->text(), "0930") << "the digits while it is typed";
    QTest::keyClick(time, Qt::Key_End);
    QTest::keyClick(time, Qt::Key_5);
    EXPECT_EQ(time->text(), "0930") << "no fifth digit";
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
  });
  // Paging down stores the page, so columns 4 to 8 of the list line hold the new time.
  EXPECT_EQ(list()->item(0)->text().mid(4, 5), "09:30");
}

TEST_F(WeeklyWindows, AnInvalidTimeKeepsThePageAndTheCloseAsksToDropIt) {
  // This is the line before any edit, which proves that dropping the page changed nothing.
  const std::string line = [&] {
    open();
    return list()->item(0)->text().toStdString();
  }();
  with_page(0, [&](QWidget* page) {
    auto* time = child<QLineEdit>(page, "txtTime");
    // Three digits read as hour 93, which the page's check rejects, so the page stays on item 1.
    type_into(page, "txtTime", "930");
    QTest::keyClick(time, Qt::Key_Tab);
    EXPECT_EQ(time->text(), "93:00");
    click(page, "cmdPageDown");
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    EXPECT_EQ(page->focusWidget(), time);
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "1");
    // No at the first close keeps the invalid page open. Yes at the second drops the page, so the
    // list line stays as it was.
    prompts_.answers = {Answer::no, Answer::yes};
    click(page, "cmdExit");
    EXPECT_TRUE(page->isVisible()) << "No keeps the page";
    click(page, "cmdExit");
  });
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[0].text, english("MessageBox", "Message2").toStdString());
  EXPECT_EQ(list()->item(0)->text().toStdString(), line);
}

TEST_F(WeeklyWindows, TheDeviceNumberTakesUpperCaseHexDigitsOnly) {
  open();
  // The clipboard holds digits that would be accepted, so an unchanged field shows that pasting
  // itself is blocked.
  QGuiApplication::clipboard()->setText("12");
  with_page(0, [&](QWidget* page) {
    auto* device = child<QLineEdit>(page, "txtDevice");
    type_into(page, "txtDevice", "f");
    EXPECT_EQ(device->text(), "F");
    QTest::keyClick(device, Qt::Key_G);
    QTest::keyClick(device, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(device->text(), "F") << "G and the clipboard keys are dropped";
    // "10f" is upper-cased and shows as R10F in the device column at offset 44.
    type_into(page, "txtDevice", "10f");
    click(page, "cmdPageDown");
  });
  EXPECT_EQ(list()->item(0)->text().mid(44, 5), "R10F ");
}

TEST_F(WeeklyWindows, VLocksTheStationAndTheOutputForm) {
  open();
  with_page(0, [&](QWidget* page) {
    auto* device = child<QComboBox>(page, "cmbDevice");
    EXPECT_EQ(device->currentText(), "R");
    device->setFocus();
    // Two steps down from R reach V in the fixture's device order. V disables station and form and
    // sets form 1, and form 1 stays when moving back up.
    QTest::keyClick(device, Qt::Key_Down);
    QTest::keyClick(device, Qt::Key_Down);
    EXPECT_EQ(device->currentText(), "V");
    EXPECT_FALSE(child<QComboBox>(page, "cmbLocal")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(page, "cmbEvent")->isEnabled());
    EXPECT_EQ(child<QComboBox>(page, "cmbEvent")->currentIndex(), 1);
    QTest::keyClick(device, Qt::Key_Up);
    EXPECT_TRUE(child<QComboBox>(page, "cmbLocal")->isEnabled());
    EXPECT_EQ(child<QComboBox>(page, "cmbEvent")->currentIndex(), 1);
  });
}

TEST_F(WeeklyWindows, WithoutTheDeviceSectionTheListStaysAndNoPageOpens) {
  // With the file cut from [Weekly] on, no output devices are found. The list shows the red
  // message and no page opens, but saving still works.
  cut_device_info_at("[Weekly]");
  open();
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  EXPECT_FALSE(first_page_opens());
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1")) << "the save stays";
}

TEST_F(WeeklyWindows, TheMainProgramReadsWhatWasSaved) {
  open();
  with_page(2, [&](QWidget* page) {
    QTest::mouseClick(child<QCheckBox>(page, "chkEvent"), Qt::LeftButton, {},
                      QPoint(4, child<QCheckBox>(page, "chkEvent")->height() / 2));
    type_into(page, "txtTime", "0805");
    child<QCheckBox>(page, "chkWeekly0")->setChecked(true);
    child<QCheckBox>(page, "chkWeekly4")->setChecked(true);
    type_into(page, "txtDevice", "10f");
    click(page, "cmdPageDown");
  });
  trigger("mnuUpdateExit");
  // The saved file is parsed by the main program's reader, which returns only this timer.
  const auto read = tavro::parse_weekly_timers(testsupport::read_file(data_file()));
  ASSERT_EQ(read.code, tavro::kEventsRead);
  ASSERT_EQ(read.entries.size(), 1u);
  const WeeklyRecord& r = read.entries[0];
  EXPECT_EQ(r.hour, 8);
  EXPECT_EQ(r.minute, 5);
  EXPECT_EQ(r.weekdays[0], 1);
  EXPECT_EQ(r.weekdays[4], 1);
  EXPECT_EQ(r.weekdays[1], 0);
  EXPECT_EQ(r.kind, 1);
  // R10F is stored as kind 1 with number 175, which is 10*16+15 for the digits 10 and F.
  EXPECT_EQ(r.number, 175);
  EXPECT_EQ(r.station, 1);
}

}  // namespace
