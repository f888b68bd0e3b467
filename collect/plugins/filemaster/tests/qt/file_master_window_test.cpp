// The file-master editor's window offscreen, opened through its
// registration entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "definitions/file_master_plugin.h"
#include "editor_test_support.h"
#include "window_test_support.h"

namespace {

using editor_test::trigger;

TEST(FileMasterWindowTest, OpensOnItsDefinitionAndIsFoundOpenBySecondCalls) {
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  bool paste_before = true;
  bool paste_after = false;
  // Opens the window through the plugin for definition 42 in mode 0, runs the checks, then sends a
  // second call and a "MenuSelect".
  const auto run = editor_test::run_window(
      filemaster::plugin(), "filemaster", 42, 0,
      [&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>("200");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 600);
        EXPECT_EQ(list->currentIndex(), 41);
        // The display-event combo holds "No" plus 1600 events, and the full-event combo's last
        // item, index 1600, is "99F".
        EXPECT_EQ(window->findChild<QComboBox*>("270")->count(), 1601);
        EXPECT_EQ(window->findChild<QComboBox*>("230")->itemText(1600), "99F");
        EXPECT_EQ(window->findChild<QPushButton*>("100")->text(), "None");
        // Label "314" is the fifth row, showing field 5 with the first row at 1.
        EXPECT_EQ(window->findChild<QLabel*>("314")->text(), "5");
        // Paste is read before and after Copy ("54") to show it is enabled by the copy.
        paste_before = window->findChild<QAction*>("53")->isEnabled();
        ASSERT_TRUE(trigger(window, "54"));
        paste_after = window->findChild<QAction*>("53")->isEnabled();
      },
      "MenuSelect");
  EXPECT_TRUE(run.shown);
  EXPECT_FALSE(paste_before);
  EXPECT_TRUE(paste_after);
  // The second call finds the window already open.
  EXPECT_EQ(run.second_call, editorkit::kAlreadyOpen);
  EXPECT_EQ(run.brought_from_elsewhere, 1);
  EXPECT_EQ(run.host_printed, "-8\n");
  // The result is the definition still selected, 42.
  EXPECT_EQ(run.result, 42) << "the definition left selected";
}

}  // namespace
