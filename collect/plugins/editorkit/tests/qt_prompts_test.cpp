// The plug-in editors' Qt boxes and wait window, offscreen: the wait
// window stays until its work is done, and the boxes answer in the
// language of the program that opened the editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>

#include "box_language.h"
#include "platform/folders.h"
#include "qt/qt_prompts.h"
#include "window_test_support.h"

namespace {

using editorkit::Answer;
using editorkit::Box;
using editorkit::Buttons;
using testsupport::when_shown;

TEST(QtPrompts, EscapeOnTheWaitWindowNeitherEndsItNorSkipsItsWork) {
  editor_test::application();
  editorkit::Prompts* prompts = editorkit::qt_prompts();
  ASSERT_NE(prompts, nullptr);
  bool worked = false;
  bool shown_while_working = false;
  const auto escaped =
      when_shown("W_WAITDISP", [](QWidget* wait) { static_cast<QDialog*>(wait)->reject(); });
  prompts->busy("Message", "Loading", [&] {
    worked = true;
    QWidget* wait = QApplication::activeModalWidget();
    shown_while_working =
        wait != nullptr && wait->objectName() == "W_WAITDISP" && wait->isVisible();
  });
  EXPECT_TRUE(*escaped);
  EXPECT_TRUE(worked);
  EXPECT_TRUE(shown_while_working) << "the window stood until the work ran";
}

// The editors' texts are English; their boxes answer in the language of
// the program that opened the editor (it gave the toolkit its language),
// whatever the desktop's.
TEST(QtPrompts, TheBoxesAnswerInTheLanguageOfTheProgramThatOpenedTheEditor) {
  editor_test::application();
  editorkit::Prompts* prompts = editorkit::qt_prompts();
  ASSERT_NE(prompts, nullptr);
  const struct {
    int program;
    QLocale::Language desktop;
    QStringList buttons;
  } cases[] = {
      {0, QLocale::English,
       {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"),
        QString::fromUtf8("ｷｬﾝｾﾙ")}},
      {1, QLocale::Japanese, {"&Yes", "&No", "Cancel"}},
  };
  for (const auto& c : cases) {
    plcresources::use_toolkit_language(c.program);
    QLocale::setDefault(QLocale(c.desktop));
    QStringList seen;
    const auto shown = when_shown("question", [&seen](QWidget* w) {
      auto* box = static_cast<QMessageBox*>(w);
      for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        seen << box->button(b)->text();
      box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompts->show(Box{"Message", "Save?", editorkit::Icon::question,
                                Buttons::yes_no_cancel, false, "question"}),
              Answer::no);
    EXPECT_TRUE(*shown);
    EXPECT_EQ(seen, c.buttons) << "program language " << c.program;
  }
  plcresources::use_toolkit_language(1);
  QLocale::setDefault(QLocale::c());
}

}  // namespace
