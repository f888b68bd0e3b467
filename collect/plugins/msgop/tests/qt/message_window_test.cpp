// The word-message editor's window offscreen, opened through its
// registration entry: its rows, its colours and its numbers, and its
// opening and its save while another program holds W_WRDMSG.PLC's lock
// (what every plug-in editor shares).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "editor_test_support.h"
#include "filelock/file_lock.h"
#include "messages/message_editor.h"
#include "messages/message_plugin.h"
#include "testsupport/qt/lock_wait_player.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;
using editor_test::trigger;

TEST(MessageWindowTest, OpensOnNumberOnePaintsRowsAndIsFoundOpenBySecondCalls) {
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  QString sample, painted_style;
  int numbers_after_add = 0;
  // The callback works on the shown window; the fields of run checked below record what the
  // registration and a second call to it returned and showed.
  const auto run = editor_test::run_window(msgop::plugin(), "msgop", 1, 0, [&](QWidget* window) {
    // Controls are found by their numeric object names; 200 is the number list, holding only
    // number 1 at first.
    auto* list = window->findChild<QComboBox*>("200");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(window->findChild<QLabel*>("329")->text(), "9");
    sample = window->findChild<QLabel*>("310")->text();
    window->findChild<QPushButton*>("142")->click();  // red characters
    auto* drawing = window->findChild<QLabel*>("503");
    // A left press on the drawing label paints it with the chosen red, which shows in its style
    // sheet as #ff0000.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), drawing->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drawing, &press);
    painted_style = drawing->styleSheet();
    // Control 60 adds a number, growing the list to two entries.
    ASSERT_TRUE(trigger(window, "60"));
    numbers_after_add = list->count();
    prompts.answer({editor_test::Answer::no});
  });
  EXPECT_TRUE(run.shown);
  EXPECT_EQ(sample, QString::fromStdString(msgop::kSample));
  EXPECT_TRUE(painted_style.contains("#ff0000")) << painted_style.toStdString();
  EXPECT_EQ(numbers_after_add, 2);
  // A second registration call while the window is open returns kAlreadyOpen and shows the
  // RepeatedErrors prompt.
  EXPECT_EQ(run.second_call, editorkit::kAlreadyOpen);
  EXPECT_TRUE(prompts.showed("RepeatedErrors"));
  EXPECT_EQ(run.brought_here, 1);
  EXPECT_EQ(run.brought_from_elsewhere, 1);
  EXPECT_EQ(run.host_printed, "-8\n");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(prompts.busy_texts.front(), msgop::kLoading);
}

// Another program with a side of the lock of W_WRDMSG.PLC.
testsupport::LockHolder holding_messages(filelock::Side side) {
  return testsupport::holding<filelock::FileLock>(filelock::kWordMessagesLock, side);
}

// Each lock test runs twice: once cancelling the wait window, once letting the holder release its
// lock.
constexpr testsupport::WaitAnswer kAnswers[] = {testsupport::WaitAnswer::cancel,
                                                testsupport::WaitAnswer::let_holder_go};

TEST(MessageWindowTest, AnOpeningWaitsForAWriterWithTheHostPaintedAndCancelMakesNothing) {
  editor_test::application();
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  QWidget host;
  host.setWindowTitle("Host");
  host.show();
  for (const auto answer : kAnswers) {
    const bool cancel = answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(cancel ? "cancelled" : "the writer leaves");
    prompts.shown.clear();
    // A writer holds the lock, so the opening's load has to wait for it.
    auto holder = holding_messages(filelock::Side::write);
    ASSERT_TRUE(holder.holding());
    testsupport::LockWaitPlayer user(&host, answer, holder);
    std::shared_ptr<bool> opened;
    // Only when the wait is let through does the window open; the hook then closes it at once
    // through MenuExit so run_registration returns.
    if (!cancel) opened = testsupport::when_shown("msgop", [](QWidget* w) { trigger(w, "MenuExit"); });
    const std::int16_t result = editorkit::run_registration(msgop::plugin(), 1, 1, nullptr);
    EXPECT_EQ(user.shown_text, "Waiting for W_WRDMSG.PLC (held by another program)");
    EXPECT_TRUE(user.painted_while_waiting);
    // A cancelled wait fails the opening with one failed-to-read prompt and no file made; the
    // holder is released here, since only the other answer lets it go.
    if (cancel) {
      EXPECT_EQ(result, editorkit::kOpeningFailedAsOne);
      ASSERT_EQ(prompts.shown.size(), 1u);
      EXPECT_EQ(prompts.shown[0].text, editorkit::text::kFailedToRead);
      EXPECT_FALSE(fs::exists(work / "W_WRDMSG.PLC")) << "nothing made";
      holder.let_go();
    } else {
      EXPECT_TRUE(*opened);
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(fs::exists(work / "W_WRDMSG.PLC"));
    }
    EXPECT_EQ(holder.ended(), 0);
  }
}

TEST(MessageWindowTest, ASaveWaitsForAReaderWithTheWindowPaintedAndCancelWritesNothing) {
  editor_test::application();
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  for (const auto answer : kAnswers) {
    const bool cancel = answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(cancel ? "cancelled" : "the reader leaves");
    std::string before, after;
    QString shown_text;
    bool painted = false;
    // The save scenario runs from the hook once the window is shown.
    const auto opened = testsupport::when_shown("msgop", [&](QWidget* window) {
      before = editor_test::bytes_of(work / "W_WRDMSG.PLC");
      ASSERT_TRUE(trigger(window, "60"));  // a number added
      // The added number gives the save something to write, and a reader holding the lock makes
      // that save wait.
      auto holder = holding_messages(filelock::Side::read);
      ASSERT_TRUE(holder.holding());
      {
        // The player is scoped so its wait handling ends before the file is read again.
        testsupport::LockWaitPlayer user(window, answer, holder);
        ASSERT_TRUE(trigger(window, "MenuSave"));
        shown_text = user.shown_text;
        painted = user.painted_while_waiting;
      }
      after = editor_test::bytes_of(work / "W_WRDMSG.PLC");
      // After a cancel the reader still holds the lock, so the test releases it itself.
      if (cancel) holder.let_go();
      EXPECT_EQ(holder.ended(), 0);
      prompts.answer({editor_test::Answer::no});  // an unsaved change asks at the exit
      trigger(window, "MenuExit");
    });
    editorkit::run_registration(msgop::plugin(), 1, 1, nullptr);
    EXPECT_TRUE(*opened);
    EXPECT_EQ(shown_text, "Waiting for W_WRDMSG.PLC (held by another program)");
    EXPECT_TRUE(painted);
    EXPECT_EQ(after == before, cancel) << "written only after the reader left";
  }
}

}  // namespace
