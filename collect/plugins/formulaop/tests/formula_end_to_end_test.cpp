// A formula saved in the editor is what the main program's formula library
// applies.
#include <gtest/gtest.h>

#include "commonlib/library.h"
#include "editor_test_support.h"
#include "formularun/formularun.h"
#include "formulas/formula_editor.h"
#include "mkwork/work_folder.h"
#include "plctools/memory_tools.h"

namespace {

TEST(FormulaEndToEndTest, ASavedFormulaIsAppliedByTheFormulaLibrary) {
  const auto work = testsupport::make_temp_dir("work");
  const auto program = testsupport::make_temp_dir("program");
  // An empty string from write_program_folder means the program and work folders were made; any
  // other text stops the test before the editor opens.
  ASSERT_EQ(mkwork::write_program_folder({program, work}), "");
  editor_test::write_location_ini(work, program);
  editor_test::ScriptedPrompts prompts;
  formula::CommonlibDeviceNames names;
  {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work), 1, 7, prompts};
    auto editor =
        editor_test::opened_as<formulaop::FormulaEditor>(formulaop::open_formulas(request, names));
    ASSERT_TRUE(editor);
    editor->window_opening();
    editor->set_read("X*10/4");
    editor->command_save();
    ASSERT_EQ(editor->status(), "Saved");
    editor->command_exit();
  }

  commonlib_W_vSetWorkFolder(work.c_str());
  plcsim::PlcModel model;
  plctools::MemoryTools tools(model);
  // The tools are registered by address; they are cleared at the end so no later code keeps a
  // pointer to this stack object.
  plctools::set_tools(&tools);
  PlcWorkBlock block{};
  OpenRecord record{};
  ASSERT_EQ(PlcOpen(1, &block, &record), 0);
  ASSERT_EQ(FormulaInit(), FORMULA_READY);
  double value = 10;
  EXPECT_EQ(FormulaApply(&block, &record, 1, 7, 0, &value), FORMULA_READY);
  // The saved formula applied to X = 10 gives 10*10/4 = 25.
  EXPECT_EQ(value, 25);
  plctools::set_tools(nullptr);
}

}  // namespace
