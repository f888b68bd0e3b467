// macroevents' real windows offscreen, played with the keyboard on a work
// folder made by the fixture writer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor_qt_testing.h"
#include "editor_testing.h"
#include "qt/macro_editor.h"
#include "records/macro_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace macroevents;
using editorshared::Answer;
using editorshared_test::child;
using editorshared_test::click;
using editorshared_test::type_into;

// Types `text` into the focused box key by key, characters a keyboard
// layout of the test cannot name included.
void type_keys(QWidget* box, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &release);
  }
}

class MacroWindows : public editorshared_test::ListEditorWindows<MacroEditor> {
 protected:
  MacroWindows()
      : ListEditorWindows(identity(), "macroevents.ini", "W_Macro.plc", "MacroIn",
                          MACROEVENTS_GOLDEN) {}
};

TEST_F(MacroWindows, AStartWithoutAFileAndYesAtTheCloseWriteTheBlankFile) {
  std::filesystem::remove(data_file());
  open();
  EXPECT_EQ(list()->count(), 100);
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(window()->close());
  const std::string written = testsupport::read_file(data_file());
  EXPECT_EQ(written.size(), 11410u);
  EXPECT_TRUE(written == testsupport::read_file(std::filesystem::path(MACROEVENTS_GOLDEN) /
                                                "W_Macro_blank.plc"));
}

TEST_F(MacroWindows, TheFixtureWritersFolderIsSavedByteForByte) {
  const std::string before = testsupport::read_file(data_file());
  open();
  trigger("mnuUpdate");
  EXPECT_EQ(list_message()->text(), english("Information", "Message1"));
  EXPECT_TRUE(testsupport::read_file(data_file()) == before);
}

TEST_F(MacroWindows, TheNameTakes80BytesAndTheTriggerIsStoredAsKindAndNumber) {
  open();
  with_page(2, [&](QWidget* page) {
    type_into(page, "txtDevice0", "10f");
    auto* name = child<QLineEdit>(page, "txtDetail");
    // 39 double-byte characters and two letters: 80 bytes, then no more.
    name->setFocus(Qt::TabFocusReason);
    type_keys(name, QString(39, QChar(0x30DE)) + "ab");
    EXPECT_EQ(name->text().size(), 41);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, Qt::Key_C);
    EXPECT_EQ(name->text().size(), 41) << "a further key is dropped";
    click(page, "cmdPageDown");
    EXPECT_EQ(child<QLabel>(page, "lblNumber")->text(), "4");
  });
  // The list shows the whole name: its column is the last of the line's
  // visible ones.
  EXPECT_TRUE(list()->item(2)->text().trimmed().endsWith(QString(39, QChar(0x30DE)) + "ab"))
      << list()->item(2)->text().toStdString();
  trigger("mnuUpdate");
  const std::string saved = testsupport::read_file(data_file());
  const MacroRecord r = record_from_bytes(std::string_view(saved).substr(10 + 2 * 114, 114));
  EXPECT_EQ(r.trigger_kind, 18);
  EXPECT_EQ(r.trigger_number, 175);
  EXPECT_EQ(std::string(r.macro_name, 80).substr(78), "ab") << "no NUL behind a full name";
}

}  // namespace
