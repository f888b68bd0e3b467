// The word-message editor's window offscreen, opened through its
// registration entry: its rows, its colours and its numbers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "editor_test_support.h"
#include "messages/message_editor.h"
#include "messages/message_plugin.h"
#include "window_test_support.h"

namespace {

using editor_test::trigger;

TEST(MessageWindowTest, OpensOnNumberOnePaintsRowsAndIsFoundOpenBySecondCalls) {
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  QString sample, painted_style;
  int numbers_after_add = 0;
  const auto run = editor_test::run_window(msgop::plugin(), "msgop", 1, 0, [&](QWidget* window) {
    auto* list = window->findChild<QComboBox*>("200");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(window->findChild<QLabel*>("329")->text(), "9");
    sample = window->findChild<QLabel*>("310")->text();
    window->findChild<QPushButton*>("142")->click();  // red characters
    auto* drawing = window->findChild<QLabel*>("503");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), drawing->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drawing, &press);
    painted_style = drawing->styleSheet();
    ASSERT_TRUE(trigger(window, "60"));
    numbers_after_add = list->count();
    prompts.answer({editor_test::Answer::no});
  });
  EXPECT_TRUE(run.shown);
  EXPECT_EQ(sample, QString::fromStdString(msgop::kSample));
  EXPECT_TRUE(painted_style.contains("#ff0000")) << painted_style.toStdString();
  EXPECT_EQ(numbers_after_add, 2);
  EXPECT_EQ(run.second_call, editorkit::kAlreadyOpen);
  EXPECT_TRUE(prompts.showed("RepeatedErrors"));
  EXPECT_EQ(run.brought_here, 1);
  EXPECT_EQ(run.brought_from_elsewhere, 1);
  EXPECT_EQ(run.host_printed, "-8\n");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(prompts.busy_texts.front(), msgop::kLoading);
}

}  // namespace
