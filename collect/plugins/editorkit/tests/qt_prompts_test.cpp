// The plug-in editors' Qt wait window, offscreen: it stays until its work
// is done.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>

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

}  // namespace
