// The plug-in editors' Qt boxes and wait window, offscreen: the wait
// window stays until its work is done, and the boxes answer in the
// user's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>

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

TEST(QtPrompts, TheBoxesAnswerInTheUsersLanguage) {
  editor_test::application();
  editorkit::Prompts* prompts = editorkit::qt_prompts();
  ASSERT_NE(prompts, nullptr);
  const struct {
    QLocale::Language language;
    QStringList buttons;
  } cases[] = {
      {QLocale::Japanese,
       {QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"),
        QString::fromUtf8("ｷｬﾝｾﾙ")}},
      {QLocale::English, {"&Yes", "&No", "Cancel"}},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(QLocale(c.language));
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
    EXPECT_EQ(seen, c.buttons) << QLocale::languageToString(c.language).toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
