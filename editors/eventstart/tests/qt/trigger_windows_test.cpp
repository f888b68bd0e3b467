// trigevents' real windows offscreen, played with the keyboard and the
// mouse on a work folder made by the fixture writer: what reaches
// velmo.plc, what stays, what the user is told.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "events/event_readers.h"
#include "qt/trigger_editor.h"
#include "records/trigger_codec.h"
#include "records/trigger_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace trigevents;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::red_text;
using editorshared_test::type_into;

// Runs the real TriggerEditor windows over velmo.plc, with the TriggerIn page and the golden
// folder selected by TRIGEVENTS_GOLDEN.
class TriggerWindows : public editorshared_test::ListEditorWindows<TriggerEditor> {
 protected:
  TriggerWindows()
      : ListEditorWindows(identity(), "trigevents.ini", "velmo.plc", "TriggerIn",
                          TRIGEVENTS_GOLDEN) {}
};

TEST_F(TriggerWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheBlankFile) {
  // 10010 bytes is a 10-byte header plus 100 blank records of 100 bytes each.
  check_blank_start(10010, 116, "line_blank.txt", "velmo_blank.plc");
}

TEST_F(TriggerWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  open();
  check_save_then_cancel_and_no(before, 5);
}

TEST_F(TriggerWindows, TheSheetNameIsTypedOnlyWhileItsCheckIsOn) {
  open();
  with_page(0, [&](QWidget* page) {
    auto* sheet = child<QLineEdit>(page, "txtDetail0");
    auto* check = child<QCheckBox>(page, "chkTrigger");
    EXPECT_TRUE(sheet->isReadOnly());
    EXPECT_EQ(sheet->focusPolicy(), Qt::NoFocus);
    // The click lands 4 pixels in, on the check box's indicator.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    ASSERT_TRUE(check->isChecked());
    EXPECT_FALSE(sheet->isReadOnly());
    click(page, "cmdPageDown");
    // Leaving the page with the check on and no name is refused, and the focus is moved to the
    // sheet box.
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    EXPECT_EQ(page->focusWidget(), sheet);
    QTest::keyClicks(sheet, QString(40, QLatin1Char('s')));
    // Of the 40 typed characters only 31 are kept.
    EXPECT_EQ(sheet->text(), QString(31, QLatin1Char('s'))) << "31 bytes";
    child<QRadioButton>(page, "optTrigger1")->click();
    click(page, "cmdPageDown");
    // Choosing the second option makes the page valid, so the page advances to entry 2.
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
  });
  const QString line = list()->item(0)->data(editorshared::kWholeLineRole).toString();
  // The condition column starts at 21 and is 10 wide. The sheet name starts at 84.
  EXPECT_EQ(line.mid(21, 10), english("EventType", "List1").leftJustified(10));
  EXPECT_EQ(line.mid(84, 31), QString(31, QLatin1Char('s')));
}

TEST_F(TriggerWindows, TheMainProgramReadsWhatWasSaved) {
  open();
  with_page(0, [&](QWidget* page) {
    auto* check = child<QCheckBox>(page, "chkTrigger");
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    type_into(page, "txtDevice0", "10f");
    type_into(page, "txtDevice2", "15");
    type_into(page, "txtDetail0", "Sheet1");
    click(page, "cmdPageDown");
  });
  // The row is made current without changing the selection, so Space picks which entry is saved.
  list()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  trigger("mnuUpdateExit");
  const auto read = tavro::parse_event_triggers(testsupport::read_file(data_file()), false);
  ASSERT_EQ(read.code, tavro::kEventsRead);
  ASSERT_EQ(read.entries.size(), 1u);
  const tavro::TriggerEntry& e = read.entries[0];
  // "10F" is saved as word 10 with bit F, mask 0x8000, and "15" as event 21.
  EXPECT_EQ(e.word, 10);
  EXPECT_EQ(e.mask, 0x8000);
  EXPECT_EQ(e.event, 21);
  EXPECT_EQ(e.sheet_flag, 1);
  EXPECT_EQ(e.sheet_name, "Sheet1");
}

TEST_F(TriggerWindows, OtherNetworksHideTheStation) {
  open();
  // With this folder's network the title without the station column is shown.
  EXPECT_EQ(child<QLabel>(window(), "lblTitle")->text(), english("Label", "Title1"));
  with_page(0, [&](QWidget* page) {
    EXPECT_FALSE(child<QLineEdit>(page, "txtNumber")->isVisible());
    EXPECT_FALSE(child<QLabel>(page, "lblList7")->isVisible());
    type_into(page, "txtDevice0", "10f");
    // The device box turns typed letters upper case.
    EXPECT_EQ(child<QLineEdit>(page, "txtDevice0")->text(), "10F");
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
  });
  // The list's trigger column starts at 6 and is 5 wide.
  EXPECT_EQ(list()->item(0)->text().mid(6, 5), "M10F ");
}

}  // namespace
