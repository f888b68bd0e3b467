// The dialogs' state without windows: task selection over the stand-in
// manager's tasks (the other tasks listed, a choice and its route, the
// root that is no choice, a task arriving), the exports through a dialog
// interface that plays the user, and the headless answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plccmd/dialogs.h"
#include "plccmd/plccmd.h"
#include "command_texts.h"
#include "plccmd_fixture.h"
#include "plclink/blocks_api.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;

// Plays the user: `choose` acts on the dialog and gives its result.
class ScriptedDialogUi final : public DialogUi {
 public:
  // Collects the text of each message call in order; the title argument is dropped, so tests check
  // only the text.
  std::vector<std::string> messages;
  // The default returns 0 without touching the dialog, which the exports take as Cancel, leaving
  // their unit and words as they were.
  std::function<int(TaskSelectionDialog&)> choose_task = [](TaskSelectionDialog&) { return 0; };
  // Counts run_ether_tasks calls, so a test can show the TCP/IP export never reached its task
  // dialog when no task runs.
  int ether_runs = 0;

  void message(const std::string&, const std::string& text) override { messages.push_back(text); }
  int run_task_selection(TaskSelectionDialog& dialog) override { return choose_task(dialog); }
  int run_ether_tasks(EtherTaskDialog&) override {
    ++ether_runs;
    return 0;
  }
  // Always answers kAll, so with this UI set an overwrite dialog's DoModal gives kAll where the
  // headless answer is kNo.
  int run_overwrite(WindowId, OverwriteDialog&) override { return OverwriteDialog::kAll; }
};

class DialogsTest : public PlccmdTest {
 protected:
  // The dialog UI is reset to none first so the next test starts headless, and the extra tasks are
  // closed before the base TearDown runs.
  void TearDown() override {
    set_dialog_ui(nullptr);
    for (auto& other : others_) plclink_test::close_task(other);
    PlccmdTest::TearDown();
  }
  // Another task of this process on the same manager, with a route.
  plclink::OpenRecord& open_other(const char* name, std::int16_t unit, const char* route) {
    // open_other returns a reference into others_, and emplace_back invalidates it when the vector
    // grows; the tests reserve room for their tasks first so a and b stay valid.
    others_.emplace_back();
    plclink::OpenRecord& other = others_.back();
    std::snprintf(other.task_name, sizeof other.task_name, "%s", name);
    EXPECT_EQ(plclink_test::open_task(other, kManager, 0), 0);
    // The unit and route are written straight into the task's block, where the selection dialog
    // reads them back as the chosen unit and route.
    plclink::TaskBlock* block = QorTaskGetDataHandle(other.task_number);
    block->unit_number = unit;
    std::snprintf(block->routing_text, sizeof block->routing_text, "%s", route);
    return other;
  }
  std::vector<plclink::OpenRecord> others_;
  ScriptedDialogUi ui_dialogs_;
};

// Builds the line the dialog lists for a task: its number padded to three digits, a space, then
// the name, e.g. task 7 named BETA gives "007 BETA".
std::string task_item(const plclink::OpenRecord& record, const char* name) {
  char text[64];
  std::snprintf(text, sizeof text, "%03d %s", record.task_number, name);
  return text;
}

TEST_F(DialogsTest, TaskSelectionListsTheOtherTasksAndFollowsThem) {
  start({});
  others_.reserve(4);
  const auto& a = open_other("ALPHA", 5, "%05#0C03");
  const auto& b = open_other("BETA", 7, "");
  TaskSelectionDialog dialog(record_);
  ASSERT_EQ(dialog.fill(), 2) << "three tasks, the caller's own not listed";
  EXPECT_EQ(dialog.root(), "Com3");
  ASSERT_EQ(dialog.items().size(), 2u);
  EXPECT_EQ(dialog.items()[0].text, task_item(a, "ALPHA"));
  EXPECT_EQ(dialog.items()[1].text, task_item(b, "BETA"));
  EXPECT_EQ(dialog.chosen_text(), " ");

  EXPECT_EQ(dialog.select(task_item(a, "ALPHA")), 0);
  EXPECT_EQ(dialog.chosen_unit(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dialog.route_words())), "%05#0C03");
  char expected[100];
  // The expected text comes from the library's own converter given the same unit and route, so the
  // test checks agreement rather than a fixed string.
  QorNewCnvCmdLine(&record_, 5, "%05#0C03", expected);
  EXPECT_EQ(dialog.route_text(), expected);
  EXPECT_EQ(dialog.select("Com3"), 0) << "the root re-selects the last task chosen";
  EXPECT_EQ(dialog.chosen_unit(), 5);

  EXPECT_FALSE(dialog.tasks_changed());
  // Opening GAMMA changes the manager's task list, which tasks_changed reports until fill rebuilds
  // the list.
  open_other("GAMMA", 9, "");
  EXPECT_TRUE(dialog.tasks_changed()) << "a fourth task arrived";
  EXPECT_EQ(dialog.fill(), 3);
  EXPECT_EQ(dialog.chosen(), -1) << "rebuilt with no choice";
  EXPECT_EQ(dialog.chosen_text(), " ");
  EXPECT_FALSE(dialog.tasks_changed());
}

TEST_F(DialogsTest, ExportsReturnTheChoiceOrLeaveTheOutputs) {
  start({});
  others_.reserve(4);
  const auto& a = open_other("ALPHA", 12, "%12#LC0000000001");
  std::int16_t unit = -7;
  std::int32_t words[20];
  // Every byte is 0x5A, so a word left untouched reads 0x5A5A5A5A.
  std::memset(words, 0x5A, sizeof words);

  // Headless: nobody chooses.
  EXPECT_EQ(QorGetTaskLCdata(&record_, &unit, words), 0);
  EXPECT_EQ(unit, -7);
  EXPECT_EQ(COverwriteDlg(0, "x").DoModal(), OverwriteDialog::kNo) << "No keeps the file";

  set_dialog_ui(&ui_dialogs_);
  EXPECT_EQ(QorGetTaskLCdata(&record_, &unit, words), 0) << "Cancel";
  EXPECT_EQ(unit, -7);
  EXPECT_EQ(words[0], 0x5A5A5A5A);
  ui_dialogs_.choose_task = [&](TaskSelectionDialog& d) {
    d.select(task_item(a, "ALPHA"));
    return 1;
  };
  EXPECT_EQ(QorGetTaskLCdata(&record_, &unit, words), 1);
  EXPECT_EQ(unit, 12);
  // Only the 16 route characters are compared, since the words carry the route text byte for byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(words), 16), "%12#LC0000000001");
  ui_dialogs_.choose_task = [](TaskSelectionDialog&) { return 1; };  // OK without a choice
  unit = -7;
  EXPECT_EQ(QorGetTaskLCdata(&record_, &unit, words), 0);
  EXPECT_EQ(unit, -7);
  EXPECT_EQ(COverwriteDlg(0, "x").DoModal(), OverwriteDialog::kAll);
}

// With no other task open, both exports return 0 after one message each, and the ether task dialog
// is never run.
TEST_F(DialogsTest, NoRunningTaskIsSaidAndCancels) {
  start({});
  set_dialog_ui(&ui_dialogs_);
  std::int16_t unit = -7;
  std::int32_t words[20] = {};
  EXPECT_EQ(QorGetTaskLCdata(&record_, &unit, words), 0);
  plclink::IpunitEntry entry{};
  EXPECT_EQ(QorGetTcpIpData(&record_, &entry), 0);
  EXPECT_EQ(ui_dialogs_.ether_runs, 0);
  ASSERT_EQ(ui_dialogs_.messages.size(), 2u);
  EXPECT_EQ(ui_dialogs_.messages[0], command_string(68));
}

TEST(OverwriteDialogState, MessageAnswersAndTitle) {
  const std::string long_text(150, 'm');
  // A 150-character text is clipped to 100, and a null text gives an empty message.
  EXPECT_EQ(OverwriteDialog(long_text.c_str()).message().size(), 100u);
  EXPECT_EQ(OverwriteDialog(nullptr).message(), "");
  // answer_of maps the codes 6, 8, 7 and 2 to the answers 0, 1, 2 and 3 in that order.
  EXPECT_EQ(OverwriteDialog::answer_of(6), 0);
  EXPECT_EQ(OverwriteDialog::answer_of(8), 1);
  EXPECT_EQ(OverwriteDialog::answer_of(7), 2);
  EXPECT_EQ(OverwriteDialog::answer_of(2), 3);
  EXPECT_EQ(OverwriteDialog("x").title(), command_string(44));
}

}  // namespace
