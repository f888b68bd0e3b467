// dialevents' real windows offscreen on a work folder made by the fixture
// writer, played with the keyboard and the mouse: what reaches
// W_Zeror.plc and TAVRO.INI, what stays, what the user is told.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "editorshared/startup.h"
#include "mkwork/work_folder.h"
#include "platform/profile.h"
#include "qt/modem_editor.h"
#include "records/modem_codec.h"
#include "records/modem_texts.h"
#include "settingsfiles/default_files.h"
#include "testsupport/environment.h"
#include "testsupport/qt/when_shown.h"

namespace {

using namespace dialevents;
using editorshared::Answer;
using editorshared_test::application;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::RecordingPrompts;
using editorshared_test::red_text;
using editorshared_test::type_into;
using testsupport::when_shown;

class ModemWindows : public editorshared_test::ListEditorWindows<ModemEditor> {
 protected:
  // The fixture gets the settings INI, the data file name, the site page's form name and the
  // golden folder.
  ModemWindows()
      : ListEditorWindows(identity(), "dialevents.ini", "W_Zeror.plc", "ModemIn",
                          DIALEVENTS_GOLDEN) {}

  std::filesystem::path work_ini() const { return work_ / "TAVRO.INI"; }
};

TEST_F(ModemWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  EXPECT_EQ(before, settingsfiles::default_modem_file());
  open();
  EXPECT_EQ(list()->count(), 64);
  // Updating with nothing changed shows information message 1 and rewrites no byte.
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_EQ(testsupport::read_file(data_file()), before);
}

TEST_F(ModemWindows, NoAndCancelAtTheCloseLeaveBothFiles) {
  const std::string before = testsupport::read_file(data_file());
  const std::string ini_before = testsupport::read_file(work_ini());
  open();
  list()->setFocus();
  list()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  ASSERT_TRUE(list()->item(3)->isSelected());
  // The first close is cancelled and keeps the window; the second is answered no and closes
  // without saving.
  prompts_.answers = {Answer::cancel, Answer::no};
  EXPECT_FALSE(window()->close());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(testsupport::read_file(data_file()), before);
  EXPECT_EQ(testsupport::read_file(work_ini()), ini_before);
}

TEST_F(ModemWindows, TickingALineBackAsksNothingAtTheClose) {
  open();
  list()->setFocus();
  list()->setCurrentRow(2, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  // A second Space unticks the line, so the list counts as unchanged and closing asks nothing.
  QTest::keyClick(list(), Qt::Key_Space);
  EXPECT_TRUE(window()->close());
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(ModemWindows, TheOverallSettingsBoundTheWaitsByTelephone) {
  open();
  with_form("ModemAll", "cmdOption", [&](QWidget* form) {
    // The overall form shows the lowest waits from TAVRO.INI as its ranges.
    EXPECT_EQ(child<QLabel>(form, "lblList14")->text(), "(90 - 999)");
    EXPECT_EQ(child<QLabel>(form, "lblList15")->text(), "(0 - 999)");
    type_into(form, "txtDetail2", "89");
    type_into(form, "txtDetail3", "0");
    // 89 is below the lowest of 90: the exit asks, no keeps the form, and the refusal shows in red
    // with focus on the resend box.
    prompts_.answers = {Answer::no};
    click(form, "cmdExit");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(red_text(child<QLabel>(form, "lblMsg")), english("Exclamation", "Message2"));
    EXPECT_TRUE(child<QLineEdit>(form, "txtDetail2")->hasFocus());
    type_into(form, "txtDetail2", "120");
    click(form, "cmdExit");
    EXPECT_FALSE(form->isVisible());
  });
  // Accepting 120 leaves the lowest waits in TAVRO.INI as they were.
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "ReWaitTime", ""), "90");
  EXPECT_EQ(platform::profile::get_string(work_ini(), "Telephone", "NextWaitTime", ""), "0");
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  const ModemGeneral g =
      general_of(testsupport::read_file(data_file()).substr(10, sizeof(ModemGeneralRecord)));
  EXPECT_EQ(g.record.resend_wait, 120);
  EXPECT_EQ(g.record.call_gap, 0);
}

TEST_F(ModemWindows, PagingStoresThePageAndSaysWhereItEnds) {
  open();
  with_page(0, [&](QWidget* page) {
    type_into(page, "txtTelephone", "03-12a34");
    // The box drops the letter and keeps "03-1234".
    EXPECT_EQ(child<QLineEdit>(page, "txtTelephone")->text(), "03-1234");
    type_into(page, "txtDetail", QString(40, QLatin1Char('c')));
    click(page, "cmdPageUp");
    EXPECT_EQ(child<QLabel>(page, "lblMsg")->text(), english("Information", "Message2"));
    // A changed page with a device that names no event asks to discard.
    type_into(page, "txtDevice0", "1000");
    // The first exit, answered no, is refused in red; the second, answered yes, discards only the
    // device typed after the page was stored.
    prompts_.answers = {Answer::no, Answer::yes};
    click(page, "cmdExit");
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(red_text(child<QLabel>(page, "lblMsg")), english("Exclamation", "Message2"));
    click(page, "cmdExit");
    EXPECT_FALSE(page->isVisible());
  });
  // The phone stored by the page-up shows at column 27.
  EXPECT_EQ(list()->item(0)->text().mid(27, 7), "03-1234");
  // The comment's column ends past the list's other columns: shown whole.
  EXPECT_TRUE(list()->item(0)->text().trimmed().endsWith(QString(40, QLatin1Char('c'))))
      << list()->item(0)->text().toStdString();
  with_page(63, [&](QWidget* page) {
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblMsg")->text(), english("Information", "Message3"));
  });
}

TEST_F(ModemWindows, WithoutTheDeviceSectionTheListStaysAndNoPageOpens) {
  // The program folder's device information without [Modem].
  std::string text = testsupport::read_file(mkwork::shipped_data_folder() / "W_vDevInfo.ini");
  // The copy keeps everything before the [Modem] section.
  text = text.substr(0, text.find("[Modem]"));
  std::filesystem::remove(program_ / "W_vDevInfo.ini");
  testsupport::write_file(program_ / "W_vDevInfo.ini", text);
  open();
  // Without the section the list still opens, with exclamation message 3 in red.
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  list()->setFocus();
  list()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
  QTest::keyClick(list(), Qt::Key_Space);
  // cmdDetail opens no page and shows the message again.
  click(window(), "cmdDetail");
  EXPECT_EQ(red_text(list_message()), english("Exclamation", "Message3"));
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  EXPECT_EQ(entry_record(testsupport::read_file(data_file()).substr(48 + 236, 236)).used, 1);
}

}  // namespace
