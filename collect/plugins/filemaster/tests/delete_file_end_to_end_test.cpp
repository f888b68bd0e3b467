// "Delete file" asks the spreadsheet side whether the main program
// collects: the stand-in main program and sheetctl play both sides.
#include <gtest/gtest.h>

#include "definitions/file_master_editor.h"
#include "editor_test_support.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/wait.h"

namespace {

using namespace filemaster;

// Runs the sheetctl program that sits beside the test executable. It returns its exit code, or -1
// if it cannot start or does not finish within 30 seconds.
int sheetctl(const std::vector<std::string>& args) {
  auto run = platform::Process::start(platform::executable_path().parent_path() / "sheetctl", args);
  if (!run) return -1;
  return run->wait(30000).value_or(-1);
}

TEST(DeleteFileEndToEndTest, RefusedWhileTheMainProgramCollects) {
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  platform::StartOptions options;
  options.env = {{"PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("no-programs").string()}};
  auto stand_in = platform::Process::start(
      platform::executable_path().parent_path() / "sheetlink_stand_in",
      {(testsupport::make_temp_dir("log") / "served.log").string()}, options);
  ASSERT_TRUE(stand_in);
  ASSERT_TRUE(testsupport::eventually(
      [] { return platform::find_endpoint("SheetLinkStandIn") != 0; }, 30000));

  editor_test::ScriptedPrompts prompts;
  editorkit::OpeningRequest request{editorkit::WorkFolder(work), 1, 1, prompts};
  auto editor = editor_test::opened_as<FileMasterEditor>(
      open_file_masters(request, Surroundings{[] { return SheetIsCollecting() != 0; }, {}, {}}));
  ASSERT_TRUE(editor);
  editor->window_opening();
  editor->set_name_text("DAILY");
  editor->file_name_left();
  editor->command_save();
  testsupport::write_file(work / "DAILY.1", "rows");

  // After command 1 the deletion is refused with kCollecting, and DAILY.1 is left.
  ASSERT_EQ(sheetctl({"command", "1", "--sheet", "Main"}), 0);
  editor->command_delete_file();
  EXPECT_EQ(editor->status(), text::kCollecting);
  EXPECT_TRUE(std::filesystem::exists(work / "DAILY.1"));

  // After command 99 the same deletion, confirmed with yes, removes DAILY.1.
  ASSERT_EQ(sheetctl({"command", "99"}), 0);
  prompts.answer({editor_test::Answer::yes});
  editor->command_delete_file();
  EXPECT_EQ(editor->status(), "Deleted file [DAILY].");
  EXPECT_FALSE(std::filesystem::exists(work / "DAILY.1"));
  stand_in->kill();
  stand_in->wait(10000);
}

}  // namespace
