// The formula editor's window offscreen, opened through its registration
// entry, with its error list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "editor_test_support.h"
#include "formulas/formula_plugin.h"
#include "mkwork/work_folder.h"
#include "window_test_support.h"

namespace {

using editor_test::trigger;

TEST(FormulaWindowTest, OpensOnItsFormulaListsItsErrorsAndIsFoundOpenBySecondCalls) {
  const auto work = testsupport::make_temp_dir("work");
  const auto program = testsupport::make_temp_dir("program");
  ASSERT_EQ(mkwork::write_program_folder({program, work}), "");
  editor_test::write_location_ini(work, program);
  editor_test::ScriptedPrompts prompts;
  // A value of -1 means the error list was never shown; the callback resets it to 0 before
  // counting.
  int error_rows = -1;
  QString first_error;
  // With these arguments the window is expected to open on formula 12: list index 11 and scroll
  // bar value 12.
  const auto run =
      editor_test::run_window(formulaop::plugin(), "formulaop", 12, 1, [&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>("250");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 100);
        EXPECT_EQ(list->currentIndex(), 11);
        EXPECT_EQ(window->findChild<QScrollBar*>("1100")->value(), 12);
        window->findChild<QLineEdit*>("220")->setText("X+");
        ASSERT_TRUE(trigger(window, "MenuRun"));
        EXPECT_EQ(window->findChild<QLabel*>("240")->text(), "Error discovered during compiling.");
        const auto listed = testsupport::when_shown("W_COMPERR", [&](QWidget* list_window) {
          error_rows = 0;
          // Twenty error rows are named 340 to 359; a row counts when its label at id + 30 (370 to
          // 389) is visible, and "X+" should leave exactly one.
          for (int id = 340; id < 360; ++id) {
            if (list_window->findChild<QLabel*>(QString::number(id + 30))->isVisibleTo(list_window))
              ++error_rows;
          }
          first_error = list_window->findChild<QLabel*>("340")->text();
          // Rejecting closes the modal list, so the trigger below can return and the test goes on.
          static_cast<QDialog*>(list_window)->reject();
        });
        ASSERT_TRUE(trigger(window, "MenuErrorList"));
        EXPECT_TRUE(*listed);
        prompts.answer({editor_test::Answer::no});  // leave without saving
      });
  EXPECT_TRUE(run.shown);
  EXPECT_EQ(error_rows, 1);
  EXPECT_EQ(first_error, "12");
  // run_window also makes a registration call while the window is open, which must report that it
  // is open already.
  EXPECT_EQ(run.second_call, editorkit::kAlreadyOpen);
  EXPECT_EQ(run.brought_here, 1);
  EXPECT_EQ(run.brought_from_elsewhere, 1);
  EXPECT_EQ(run.host_printed, "-8\n");
  EXPECT_EQ(run.result, 0);
}

}  // namespace
