// velmo's real windows offscreen, played with the keyboard on a work
// folder made by the fixture writer: what reaches W_CycSet.plc, what
// stays, what the user is told.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "events/event_readers.h"
#include "qt/interval_editor.h"
#include "records/interval_codec.h"
#include "records/interval_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace velmo;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::red_text;
using editorshared_test::type_into;

// Binds the shared list-window fixture to IntervalEditor with the INI velmo.ini, the data file
// W_CycSet.plc, the input form IntervalIn and the VELMO_GOLDEN folder of expected files.
class IntervalWindows : public editorshared_test::ListEditorWindows<IntervalEditor> {
 protected:
  IntervalWindows()
      : ListEditorWindows(identity(), "velmo.ini", "W_CycSet.plc", "IntervalIn", VELMO_GOLDEN) {}
};

TEST_F(IntervalWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheBlankFile) {
  // 7010 equals 10 + 70 * 100, which is the head-plus-100-records offset that the read-only test
  // below builds from its 10-byte head and 70-byte records.
  check_blank_start(7010, 84, "line_blank.txt", "W_CycSet_blank.plc");
}

TEST_F(IntervalWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  open();
  // The demo timer is stored as running, so its line loads selected.
  EXPECT_TRUE(list()->item(0)->isSelected()) << "the demo timer runs";
  // Characters 4 to 10 of a line hold the interval column, padded to seven.
  EXPECT_EQ(list()->item(0)->text().mid(4, 7), "10Sec  ");
  check_save_then_cancel_and_no(before, 5);
}

TEST_F(IntervalWindows, APageTakesItsIntervalAndDeviceByKeyboard) {
  open();
  with_page(1, [&](QWidget* page) {
    auto* interval = child<QComboBox>(page, "cmbInterval");
    EXPECT_EQ(interval->currentText(), " 1Sec");
    interval->setFocus();
    // Nine Down presses lead from " 1Sec" to " 1Min", so this check also fixes the order of the
    // interval items.
    for (int i = 0; i < 9; ++i) QTest::keyClick(interval, Qt::Key_Down);
    EXPECT_EQ(interval->currentText(), " 1Min");
    auto* device = child<QComboBox>(page, "cmbDevice");
    device->setFocus();
    QTest::keyClick(device, Qt::Key_Down);
    QTest::keyClick(device, Qt::Key_Down);
    // The next test reaches the same "V" with End, so V is the last device item.
    EXPECT_EQ(device->currentText(), "V");
    EXPECT_FALSE(child<QComboBox>(page, "cmbLocal")->isEnabled());
    type_into(page, "txtDevice", "G");
    // A letter is refused, and the box falls back to 0.
    EXPECT_EQ(child<QLineEdit>(page, "txtDevice")->text(), "0");
    type_into(page, "txtDevice", "100f");
    click(page, "cmdPageDown");
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    // "100f" passes the box, but paging on is stopped with red Message2 and the focus returns to
    // the device box.
    EXPECT_EQ(page->focusWidget(), child<QLineEdit>(page, "txtDevice"));
    type_into(page, "txtDevice", "10");
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "3");
  });
  // kWholeLineRole carries the whole line, including the columns after the visible ones.
  const QString line = list()->item(1)->data(editorshared::kWholeLineRole).toString();
  EXPECT_EQ(line.mid(4, 7), " 1Min  ");
  EXPECT_EQ(line.mid(19, 5), "V10  ");
  // From column 84 on, the line lists 22, 16, 1, 60 and 1. The next test reads the typed V10 back
  // from the file as kind 22 and number 16.
  EXPECT_EQ(line.mid(84), "    22     16      1          60      1");
}

TEST_F(IntervalWindows, TheMainProgramReadsWhatWasSaved) {
  open();
  with_page(1, [&](QWidget* page) {
    auto* device = child<QComboBox>(page, "cmbDevice");
    device->setFocus();
    QTest::keyClick(device, Qt::Key_End);
    EXPECT_EQ(device->currentText(), "V");
    type_into(page, "txtDevice", "10");
    click(page, "cmdPageDown");
  });
  list()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  trigger("mnuUpdateExit");
  const auto read = tavro::parse_interval_timers(testsupport::read_file(data_file()));
  ASSERT_EQ(read.code, tavro::kEventsRead);
  ASSERT_EQ(read.entries.size(), 100u);
  const IntervalRecord& r = read.entries[1];
  // Running is 1 because of the Space. The interval is still the page's default of one second.
  EXPECT_EQ(r.running, 1);
  EXPECT_EQ(std::int32_t{r.interval_seconds}, 1);
  EXPECT_EQ(r.kind, 22);
  EXPECT_EQ(r.number, 16);
  EXPECT_EQ(r.output_form, 1);
  EXPECT_EQ(std::int32_t{read.entries[0].interval_seconds}, 10) << "the demo timer";
}

TEST_F(IntervalWindows, TimersAfterThe100thAreShownReadOnlyAndKept) {
  std::string bytes = testsupport::read_file(data_file());
  IntervalRecord extra = blank_interval_record();
  extra.running = 1;
  extra.interval_seconds = 7;
  for (int i = 0; i < 20; ++i)
    bytes += std::string(reinterpret_cast<const char*>(&extra), sizeof extra);
  testsupport::write_file(data_file(), bytes);
  open();
  ASSERT_EQ(list()->count(), 120);
  EXPECT_TRUE(list()->item(110)->isSelected());
  list()->setFocus();
  list()->setCurrentRow(110, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  EXPECT_TRUE(list()->item(110)->isSelected()) << "a read-only line keeps its switch";
  EXPECT_FALSE(editorshared_test::form_opens("IntervalIn", [&] { click(window(), "cmdDetail"); }));
  list()->setCurrentRow(2, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  trigger("mnuUpdate");
  const std::string after = testsupport::read_file(data_file());
  // Everything after the head and the first 100 records of 70 bytes must come back unchanged after
  // the save.
  EXPECT_EQ(after.substr(10 + 70 * 100), bytes.substr(10 + 70 * 100));
  EXPECT_EQ(record_from_bytes(after.substr(10 + 70 * 2)).running, 1);
}

TEST_F(IntervalWindows, WithoutTheDeviceSectionTheListStaysAndNoPageOpens) {
  // The device info file ends before its [Interval] section, so no device list can be built.
  cut_device_info_at("[Interval]");
  open();
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  EXPECT_FALSE(first_page_opens());
}

}  // namespace
