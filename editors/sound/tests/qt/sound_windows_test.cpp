// soundevents' real windows offscreen, played with the keyboard and the
// mouse on a work folder made by the fixture writer: what reaches
// W_Sound.plc, what stays, what the user is told.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <csignal>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "editorshared/startup.h"
#include "mkwork/work_folder.h"
#include "platform/profile.h"
#include "qt/sound_editor.h"
#include "records/sound_codec.h"
#include "records/sound_texts.h"
#include "sound_testing.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/qt/when_shown.h"

namespace {

using namespace soundevents;
using editorshared::Answer;
using editorshared_test::application;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::RecordingPrompts;
using editorshared_test::red_text;
using editorshared_test::type_into;
using testsupport::when_shown;

// A settings header followed by `records` blank records. This is the file the fixture writer
// leaves, as the byte-for-byte test checks for 100 records.
std::string blank_file(std::size_t records) {
  std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
  for (std::size_t i = 0; i < records; ++i) bytes += bytes_of(blank_sound_record());
  return bytes;
}

class SoundWindows : public editorshared_test::ListEditorWindows<SoundEditor> {
 protected:
  SoundWindows()
      : ListEditorWindows(identity(), "soundevents.ini", "W_Sound.plc", "SoundIn",
                          SOUNDEVENTS_GOLDEN) {}

  // The null sound device is chosen before the base SetUp runs, so it is in place before anything
  // the base starts.
  void SetUp() override {
    soundplayer_test::use_null_device();
    EditorWindows::SetUp();
  }

  // The main program's task on a modem in mode 0: the VOLKA network.
  void use_modem_network() {
    // Every test that uses it calls it before open(), and the editor then starts with the station
    // shown.
    ASSERT_TRUE(
        platform::profile::write_string(program_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO", "501")
            .ok());
    ASSERT_TRUE(platform::profile::write_string(work_ / "TAVRO.INI", "MODEM65", "MODE", "0").ok());
  }
};

TEST_F(SoundWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheBlankFile) {
  // With the data file gone, the editor opens 100 blank entries and asks at the close whether to
  // save them.
  std::filesystem::remove(data_file());
  open();
  EXPECT_EQ(list()->count(), 100);
  // A line shows its visible columns only: the fields after them (the
  // sound file's path) would show their first bytes at the list's edge.
  const QString whole = list()->item(0)->data(editorshared::kWholeLineRole).toString();
  ASSERT_GT(whole.size(), 92);
  EXPECT_EQ(list()->item(0)->text().toStdString(), whole.left(92).toStdString());
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].caption, "Sound Settings");
  const std::string written = testsupport::read_file(data_file());
  // Yes writes the whole blank file: its size and every byte match the golden blank file.
  EXPECT_EQ(written.size(), 31810u);
  EXPECT_EQ(written, testsupport::read_file(std::filesystem::path(SOUNDEVENTS_GOLDEN) /
                                            "W_Sound_blank.plc"));
}

TEST_F(SoundWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  EXPECT_EQ(before, blank_file(100));
  open();
  // Saving an unchanged folder shows the first information message and leaves the bytes exactly as
  // they were.
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_EQ(testsupport::read_file(data_file()), before);
}

TEST_F(SoundWindows, NoAndCancelAtTheCloseQuestionLeaveTheFile) {
  const std::string before = testsupport::read_file(data_file());
  open();
  list()->setFocus();
  list()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);  // selects line 4: entry 4 enabled
  ASSERT_TRUE(list()->item(3)->isSelected());
  ASSERT_EQ(list()->selectedItems().size(), 1);
  // Cancel at the first close keeps the window open, and No at the second closes it without
  // writing. The file is the same after both.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(testsupport::read_file(data_file()), before);
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(testsupport::read_file(data_file()), before);
}

TEST_F(SoundWindows, SaveAndExitWritesTheSelectionAndCloses) {
  open();
  list()->setFocus();
  list()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  ASSERT_EQ(list()->selectedItems().size(), 1);
  trigger("mnuUpdateExit");
  EXPECT_FALSE(window()->isVisible());
  EXPECT_TRUE(prompts_.asked.empty());
  SoundRecord enabled = blank_sound_record();
  enabled.enabled = 1;
  const std::string written = testsupport::read_file(data_file());
  // The expected file is a header, one blank record, the enabled record, then 98 blank records.
  // substr(10) drops the leading 10 bytes of blank_file(98), which this expectation takes to be
  // the header.
  const std::string expected = blank_file(1) + bytes_of(enabled) + blank_file(98).substr(10);
  EXPECT_EQ(written.size(), expected.size());
  // Comparing with == and printing only the first differing offset keeps a failure readable,
  // instead of dumping two files of some 31810 bytes.
  EXPECT_TRUE(written == expected)
      << "first difference at "
      << std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin();
}

TEST_F(SoundWindows, AStationOutOfRangeIsRefusedWhileTheStationIsShown) {
  use_modem_network();
  open();
  // With the modem network the title that goes with a shown station appears, and columns 13 to 18
  // hold entry 1's station, 1.
  EXPECT_EQ(child<QLabel>(window(), "lblTitle")->text(), english("Label", "Title0"));
  EXPECT_EQ(list()->item(0)->text().mid(13, 6), " 1    ");
  with_page(0, [&](QWidget* page) {
    EXPECT_TRUE(child<QLineEdit>(page, "txtNumber")->isVisible());
    // 65 is beyond the station range. Paging down is refused in red, the focus goes back to the
    // station box, and the page stays on entry 1.
    type_into(page, "txtNumber", "65");
    click(page, "cmdPageDown");
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    EXPECT_EQ(page->focusWidget(), child<QLineEdit>(page, "txtNumber"));
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "1");
    prompts_.answers = {Answer::yes};  // drop the changes
  });
  EXPECT_EQ(prompts_.asked.back().text, english("MessageBox", "Message2").toStdString());
  EXPECT_EQ(list()->item(0)->text().mid(13, 6), " 1    ");
}

TEST_F(SoundWindows, OtherNetworksHideTheStation) {
  open();
  // Without the modem network the other title shows and the station column is blank. The station
  // box, its picker button and its label are hidden.
  EXPECT_EQ(child<QLabel>(window(), "lblTitle")->text(), english("Label", "Title1"));
  EXPECT_EQ(list()->item(0)->text().mid(13, 6), "      ");
  with_page(0, [&](QWidget* page) {
    EXPECT_FALSE(child<QLineEdit>(page, "txtNumber")->isVisible());
    EXPECT_FALSE(child<QPushButton>(page, "cmdDetail")->isVisible());
    EXPECT_FALSE(child<QLabel>(page, "lblList2")->isVisible());
  });
}

TEST_F(SoundWindows, TheDeviceNumberTakesHexadecimalDigitsUpToItsLength) {
  open();
  with_page(0, [&](QWidget* page) {
    auto* device = child<QLineEdit>(page, "txtDevice");
    // G is not a hexadecimal digit, so it is refused and the box stays at 0. A lower-case f is
    // turned into F.
    type_into(page, "txtDevice", "G");
    EXPECT_EQ(device->text(), "0");
    type_into(page, "txtDevice", "100f");
    EXPECT_EQ(device->text(), "100F");
    EXPECT_NE(page->focusWidget(), device) << "the full box hands the focus on";
    // Back in the box, which is full at four characters, End then 1 adds nothing.
    device->setFocus(Qt::TabFocusReason);
    QTest::keyClick(device, Qt::Key_End);
    QTest::keyClick(device, Qt::Key_1);
    EXPECT_EQ(device->text(), "100F");
    QTest::keyClick(device, Qt::Key_Escape);  // back to what it held on entry
    EXPECT_EQ(device->text(), "100F");
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "2");
  });
  // The stored pair shows among the hidden numbers at the line's end: kind 18 and 100*16+15 =
  // 1615.
  EXPECT_EQ(list()->item(0)->text().mid(6, 5), "M100F");
  EXPECT_EQ(list()->item(0)->data(editorshared::kWholeLineRole).toString().right(20), "    18   1615      1");
}

TEST_F(SoundWindows, VDisablesTheStationAndMEnablesIt) {
  use_modem_network();
  open();
  with_page(0, [&](QWidget* page) {
    auto* letter = child<QComboBox>(page, "cmbDevice0");
    letter->setFocus();
    // Down moves the device letter from M to V, which disables the station box and its picker. Up
    // moves it back to M and enables them again.
    QTest::keyClick(letter, Qt::Key_Down);
    EXPECT_EQ(letter->currentText(), "V");
    EXPECT_FALSE(child<QLineEdit>(page, "txtNumber")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page, "cmdDetail")->isEnabled());
    QTest::keyClick(letter, Qt::Key_Up);
    EXPECT_EQ(letter->currentText(), "M");
    EXPECT_TRUE(child<QLineEdit>(page, "txtNumber")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(page, "cmdDetail")->isEnabled());
  });
}

TEST_F(SoundWindows, PagingStopsAtTheFirstAndTheLastEntry) {
  open();
  with_page(0, [&](QWidget* page) {
    // Paging past either end keeps the page and shows an information message: Message2 before the
    // first entry, Message3 after the last.
    click(page, "cmdPageUp");
    EXPECT_EQ(child<QLabel>(page, "lblMsg")->text(), english("Information", "Message2"));
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "1");
  });
  with_page(99, [&](QWidget* page) {
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "100");
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblMsg")->text(), english("Information", "Message3"));
  });
}

TEST_F(SoundWindows, AMissingStationPickerChangesNothing) {
  use_modem_network();
  open();
  with_page(0, [&](QWidget* page) {
    // No picker library sits in the program folder here. cmdDetail therefore reports an error
    // naming cmdDetail_Click, and the station stays 1.
    click(page, "cmdDetail");
    EXPECT_TRUE(red_text(child<QLabel>(page, "lblMsg")).contains("(cmdDetail_Click)"));
    EXPECT_EQ(child<QLineEdit>(page, "txtNumber")->text(), "1");
  });
}

TEST_F(SoundWindows, TheRelayEditorPicksTheStation) {
  // Linking the built libnetsetup.so into the program folder makes the real station picker
  // available to cmdDetail.
  std::filesystem::create_symlink(editorshared_test::built_folder() / "libnetsetup.so",
                                  program_ / "libnetsetup.so");
  use_modem_network();
  open();
  with_page(0, [&](QWidget* page) {
    type_into(page, "txtNumber", "5");
    // The callback runs once the netsetup window is shown. The picker opens on index 4 for station
    // 5, and seven Downs reach index 11, which comes back as station 12.
    const auto picked = when_shown("netsetup", [](QWidget* picker) {
      auto* numbers = child<QComboBox>(picker, "220");
      EXPECT_EQ(numbers->currentIndex(), 4) << "opens on the station in the field";
      for (int i = 4; i < 11; ++i) QTest::keyClick(numbers, Qt::Key_Down);
      EXPECT_EQ(numbers->currentIndex(), 11);
      child<QAction>(picker, "MenuSelect")->trigger();
    });
    click(page, "cmdDetail");
    EXPECT_TRUE(*picked);
    EXPECT_EQ(child<QLineEdit>(page, "txtNumber")->text(), "12");
    click(page, "cmdPageDown");
  });
  EXPECT_EQ(list()->item(0)->text().mid(13, 6), "12    ");
}

TEST_F(SoundWindows, AddingRecordsStopsAt1000) {
  // 950 records leave room for 50: one Add fills the list to 1000 and disables itself.
  testsupport::write_file(data_file(), blank_file(950));
  open();
  auto* add = child<QAction>(window(), "mnuAddRecord");
  EXPECT_TRUE(add->isEnabled());
  add->trigger();
  EXPECT_EQ(list()->count(), 1000);
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(list()->item(999)->text().left(4), "1000");
  prompts_.answers = {Answer::yes};  // new records are not selected: nothing asks
  EXPECT_TRUE(window()->close());
  EXPECT_TRUE(prompts_.asked.empty());
  // The added records are blank and unselected, so nothing is asked and the file keeps the size of
  // its 950 records.
  EXPECT_EQ(testsupport::read_file(data_file()).size(), blank_file(950).size());

  testsupport::write_file(data_file(), blank_file(1000));
  // The editor is dropped before the second open, which starts on a file already holding 1000
  // records and keeps Add disabled.
  editor_.reset();
  open();
  EXPECT_FALSE(child<QAction>(window(), "mnuAddRecord")->isEnabled());
}

TEST_F(SoundWindows, ASaveThatCannotBeWrittenKeepsTheOldFile) {
  const std::string before = testsupport::read_file(data_file());
  // In a child whose files may not grow beyond 20000 bytes: the new file
  // cannot be written.
  testsupport::Child child_process([&] {
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
    // child. 20000 bytes is below the 31810 that a 100-record file needs.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20000, 20000};
    // Each return code names the step that failed, so the parent's wait() shows which one it was.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    open();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Space);
    trigger("mnuUpdate");
    const QString shown = red_text(list_message());
    if (!shown.startsWith(english("Critical", "Message0") + "(fncUpdateSoundText)")) return 11;
    if (shown.toStdString() != session_->messages.last_error()) return 12;
    // The first changed line is still 0, so the failed save left the selection change pending.
    return editor_->list().first_changed_line() == 0 ? 0 : 13;
  });
  EXPECT_EQ(child_process.wait(), 0);
  EXPECT_EQ(testsupport::read_file(data_file()), before);
}

}  // namespace
