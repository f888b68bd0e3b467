// The Qt windows of dialogs 132, 131 and 101 on the offscreen platform: the
// overwrite answers and Esc, the task tree on the stand-in manager with a
// task arriving while it is open, and the empty Ethernet list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plccmd/plccmd.h"
#include "plclink/blocks_api.h"
#include "plclink/plclink.h"
#include "command_texts.h"
#include "qt/qt_dialogs.h"

namespace {

using namespace plccmd;

// Exercises the Qt dialog windows on the offscreen platform. Before each modal run, a zero-delay
// timer is queued so that, once the modal loop starts, a callback finds the active modal widget
// and answers it with a button click, a key press or a tree selection. The overwrite test loops
// over button and answer pairs. The task-tree fixture opens extra tasks on the scripted manager
// and closes them all in TearDown. The search-dialog test checks that a cancel leaves the
// manager's open data as it was. application() runs before any widget is made.
QApplication& application() {
  static int argc = 1;
  static char name[] = "plccmd_qt_dialogs";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Acts on the modal dialog once it runs.
void when_modal(std::function<void(QWidget*)> act) {
  // A zero-delay single shot is served only once an event loop runs, which is the modal dialog's
  // own loop, so the dialog is already the active modal widget; the act must therefore be queued
  // before the call that runs the dialog.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    // A failed ASSERT here returns only from this lambda, not from the test.
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

// Only a press is sent, synchronously, with no release; the overwrite dialog answers Esc on the
// press alone.
void press(QWidget* target, int code) {
  QKeyEvent key(QEvent::KeyPress, code, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &key);
}

// Qt windows, with the message boxes answered by the test.
class AnsweredQtUi final : public QtDialogUi {
 public:
  // Every text passed to message(), in call order; the task-tree test waits for the first entry
  // before acting on the rebuilt tree.
  std::vector<std::string> messages;
  void message(const std::string&, const std::string& text) override { messages.push_back(text); }
};

TEST(OverwriteQt, ButtonsAndEscapeGiveTheirAnswers) {
  application();
  AnsweredQtUi ui;
  struct Row {
    int button;  // 0: Esc
    int answer;
  };
  // Buttons 6, 8 and 7 answer 0, 1 and 2; button 2 and Esc (button 0) both answer 3.
  for (const Row r : std::vector<Row>{{6, 0}, {8, 1}, {7, 2}, {2, 3}, {0, 3}}) {
    OverwriteDialog state("file.txt");
    when_modal([r](QWidget* dialog) {
      EXPECT_EQ(dialog->objectName(), "132");
      if (r.button == 0) {
        press(dialog, Qt::Key_Escape);
      } else {
        // Buttons are found by an object name equal to their number.
        dialog->findChild<QPushButton*>(QString::number(r.button))->click();
      }
    });
    // Streaming r.button labels a failing round with the button it pressed.
    EXPECT_EQ(ui.run_overwrite(0, state), r.answer) << r.button;
  }
}

class TaskTreeQt : public plclink_test::ScriptedManagerTest {
 protected:
  // The QApplication must exist before the base SetUp builds anything.
  void SetUp() override {
    application();
    ScriptedManagerTest::SetUp();
  }
  void TearDown() override {
    // Closes every task opened by open_other before the base TearDown runs.
    for (auto& other : others_) plclink_test::close_task(other);
    ScriptedManagerTest::TearDown();
  }
  // Names the task through snprintf, which truncates to the field and terminates it, opens it on
  // kManager, and only then sets its unit number through the task's data handle.
  void open_other(const char* name, std::int16_t unit) {
    others_.emplace_back();
    plclink::OpenRecord& other = others_.back();
    std::snprintf(other.task_name, sizeof other.task_name, "%s", name);
    ASSERT_EQ(plclink_test::open_task(other, kManager, 0), 0);
    QorTaskGetDataHandle(other.task_number)->unit_number = unit;
  }
  std::vector<plclink::OpenRecord> others_;
};

TEST_F(TaskTreeQt, TreeFollowsTheTasksAndOkReturnsTheChoice) {
  start({});
  // Room for four records, so opening GAMMA from inside the dialog does not reallocate the vector
  // and move the records already opened.
  others_.reserve(4);
  open_other("ALPHA", 4);
  open_other("BETA", 6);
  AnsweredQtUi ui;
  TaskSelectionDialog state(record_);
  // fill() counts the two tasks opened here, ALPHA and BETA.
  ASSERT_EQ(state.fill(), 2);
  int children_before = 0;
  int children_after = -1;
  when_modal([&](QWidget* dialog) {
    auto* tree = dialog->findChild<QTreeWidget*>("1015");
    ASSERT_NE(tree, nullptr);
    children_before = tree->topLevelItem(0)->childCount();
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    // A fourth task arrives: the one-second check rebuilds the tree.
    open_other("GAMMA", 8);
    // The poll timer is the dialog's child and is deleted with it. Every 10 ms it checks whether
    // the rebuild's message has been recorded. After that it reads the new child count, selects
    // the first child and clicks OK (object name "1").
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [&ui, tree, dialog, &children_after] {
      if (ui.messages.empty()) return;
      children_after = tree->topLevelItem(0)->childCount();
      tree->setCurrentItem(tree->topLevelItem(0)->child(0));
      dialog->findChild<QPushButton*>("1")->click();
    });
    poll->start(10);
  });
  // The selection made after the rebuild decides the result, so the chosen unit is 4, ALPHA's.
  EXPECT_EQ(ui.run_task_selection(state), 1);
  EXPECT_EQ(children_before, 2);
  EXPECT_EQ(children_after, 3);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], plccmd::command_string(29));
  EXPECT_EQ(state.chosen_unit(), 4);
}

TEST_F(TaskTreeQt, CancelInTheSearchDialogKeepsTheManagersSettings) {
  start({{"10", "#RT", "", plclink::kErrNoReply}});
  record_.port_kind = plclink::kPortSerial;
  record_.port_number = 3;
  record_.auto_entry = 11;
  record_.line_word1 = 1;
  record_.line_word2 = 7;
  record_.line_word3 = 2;
  // The settings are written to the manager and then read back into before, so the comparison is
  // against what the manager holds.
  QorSetOpenData(kManager, &record_.port_kind);
  plclink::OpenRecord before{};
  QorGetOpenData(kManager, &before.port_kind);
  AnsweredQtUi ui;
  // The auto-set call shows its dialogs through this ui until it is reset to nullptr.
  set_dialog_ui(&ui);
  when_modal([](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), "129");
    EXPECT_NE(dialog->findChild<QLabel*>("1003"), nullptr);
    // Button "2" cancels the search dialog.
    dialog->findChild<QPushButton*>("2")->click();
  });
  EXPECT_EQ(QorComAutoSet(&record_, 1, nullptr), -10053);
  set_dialog_ui(nullptr);
  plclink::OpenRecord after{};
  QorGetOpenData(kManager, &after.port_kind);
  // The manager's open data, read again after the cancel, must match what it held before, byte for
  // byte.
  EXPECT_EQ(std::memcmp(&before.port_kind, &after.port_kind, 200), 0);
}

}  // namespace
