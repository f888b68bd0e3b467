// The contract the four editors share, on a stand-in editor: the leaving
// rules with their questions, the numbers they return, the lists and
// scroll bars, the texts of fixed fields.
#include <gtest/gtest.h>

#include <optional>

#include "editor_test_support.h"
#include "editorkit/lists.h"
#include "csvexport/save_as_ui.h"
#include "editorkit/session.h"
#include "testsupport/environment.h"

namespace {

using namespace editorkit;
using editor_test::ScriptedPrompts;

const EditorIdentity kIdentity{"testedit", "Test Editor", "testedit", "testeditCLASS", 1, 3, false};

// A scripted editor that counts each take_window call, records the reason of each save and returns
// the outcome the test set; a saved outcome clears is_changed.
class StandInEditor final : public EditorSession {
 public:
  StandInEditor(Mode mode, Prompts& prompts) : EditorSession(kIdentity, mode, prompts) {}
  // The number a select that leaves hands back as the result; the cases expect 42 for select and 0
  // for exit or save-and-exit.
  std::int16_t selected_number() const override { return 42; }
  bool take_window() override {
    ++taken;
    return take_succeeds;
  }
  SaveOutcome save(SaveReason reason) override {
    reasons.push_back(reason);
    if (outcome == SaveOutcome::saved) is_changed = false;
    return outcome;
  }
  bool changed() const override { return is_changed; }

  // Set by a test before a command: whether taking the window works, whether there are changes,
  // and what a save returns; taken and reasons are read after it.
  bool take_succeeds = true;
  bool is_changed = false;
  SaveOutcome outcome = SaveOutcome::saved;
  int taken = 0;
  std::vector<SaveReason> reasons;
};

// Each case runs one leave command on a fresh editor. For example, "failed save, stay" answers Yes
// to SaveChanges, the save fails, ForcedQuit is asked and No keeps the editor open with "Failed to
// save." as the status; answering Yes instead leaves with "Failed to save file.".
TEST(SessionTest, LeavingAsksAboutChangesAndAFailedSaveOffersAForcedQuit) {
  struct Case {
    const char* what;
    LeaveCommand command;
    bool changed;
    SaveOutcome outcome;
    std::vector<Answer> answers;
    Leaving leaving;
    std::int16_t result;
    std::vector<std::string> boxes;
    std::string status;
  };
  // A case whose answers run out gets the declining answer from ScriptedPrompts. "Save and exit"
  // asks nothing before saving, but on a failure it still asks ForcedQuit, even with nothing
  // changed.
  const std::vector<Case> cases = {
      {"unchanged exit",
       LeaveCommand::exit,
       false,
       SaveOutcome::saved,
       {},
       Leaving::leave,
       0,
       {},
       ""},
      {"unchanged select",
       LeaveCommand::select,
       false,
       SaveOutcome::saved,
       {},
       Leaving::leave,
       42,
       {},
       ""},
      {"cancel stays",
       LeaveCommand::exit,
       true,
       SaveOutcome::saved,
       {Answer::cancel},
       Leaving::stay,
       0,
       {"SaveChanges"},
       ""},
      {"no leaves unsaved",
       LeaveCommand::select,
       true,
       SaveOutcome::saved,
       {Answer::no},
       Leaving::leave,
       42,
       {"SaveChanges"},
       ""},
      {"yes saves",
       LeaveCommand::exit,
       true,
       SaveOutcome::saved,
       {Answer::yes},
       Leaving::leave,
       0,
       {"SaveChanges"},
       "Saved"},
      {"failed save, forced quit",
       LeaveCommand::exit,
       true,
       SaveOutcome::failed,
       {Answer::yes, Answer::yes},
       Leaving::leave,
       0,
       {"SaveChanges", "ForcedQuit"},
       "Failed to save file."},
      {"failed save, stay",
       LeaveCommand::exit,
       true,
       SaveOutcome::failed,
       {Answer::yes, Answer::no},
       Leaving::stay,
       0,
       {"SaveChanges", "ForcedQuit"},
       "Failed to save."},
      {"refused save stays",
       LeaveCommand::exit,
       true,
       SaveOutcome::refused,
       {Answer::yes},
       Leaving::stay,
       0,
       {"SaveChanges"},
       ""},
      {"save and exit asks nothing first",
       LeaveCommand::save_and_exit,
       true,
       SaveOutcome::saved,
       {},
       Leaving::leave,
       0,
       {},
       "Saved"},
      {"save and exit, failed",
       LeaveCommand::save_and_exit,
       false,
       SaveOutcome::failed,
       {Answer::no},
       Leaving::stay,
       0,
       {"ForcedQuit"},
       "Failed to save."},
  };
  for (const Case& c : cases) {
    // New prompts for each case, so names() and shown hold only this case's boxes; the constructor
    // also registers them as the current prompts.
    ScriptedPrompts prompts;
    for (Answer a : c.answers) prompts.answer({a});
    StandInEditor editor(Mode::picker, prompts);
    editor.is_changed = c.changed;
    editor.outcome = c.outcome;
    const Leaving leaving = c.command == LeaveCommand::exit     ? editor.command_exit()
                            : c.command == LeaveCommand::select ? editor.command_select()
                                                                : editor.command_save_and_exit();
    EXPECT_EQ(leaving, c.leaving) << c.what;
    // left() must agree with what the command returned.
    EXPECT_EQ(editor.left(), c.leaving == Leaving::leave) << c.what;
    EXPECT_EQ(editor.result(), c.result) << c.what;
    EXPECT_EQ(prompts.names(), c.boxes) << c.what;
    EXPECT_EQ(editor.status(), c.status) << c.what;
    // Even a command that asks nothing and saves nothing takes the window exactly once.
    EXPECT_EQ(editor.taken, 1) << c.what << ": the window is taken into the work copy first";
    // Each save a leave command starts is tagged SaveReason::leaving; the loop checks nothing when
    // no save ran.
    for (SaveReason r : editor.reasons) EXPECT_EQ(r, SaveReason::leaving) << c.what;
  }
}

// In Mode::editor there is no select command, so select stays put and shows no box.
TEST(SessionTest, TheQuestionsCarryTheEditorsCaptionAndSelectNeedsThePicker) {
  ScriptedPrompts prompts;
  StandInEditor editor(Mode::editor, prompts);
  EXPECT_FALSE(editor.has_select_command());
  EXPECT_EQ(editor.command_select(), Leaving::stay) << "no such command outside mode 0";
  editor.is_changed = true;
  // Cancel keeps the editor open, so the later commands in this test still run on it.
  prompts.answer({Answer::cancel});
  editor.command_exit();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].caption, "Test Editor");
  EXPECT_EQ(prompts.shown[0].text, "Data has been changed.\nDo you want to save the changes?");
  EXPECT_EQ(prompts.shown[0].buttons, Buttons::yes_no_cancel);

  // A plain save reports through the status: "Saved" with the default outcome and "Failed to save
  // file." once it fails.
  editor.command_save();
  EXPECT_EQ(editor.status(), "Saved");
  editor.outcome = SaveOutcome::failed;
  editor.command_save();
  EXPECT_EQ(editor.status(), "Failed to save file.");
  editor.command_version();
  EXPECT_EQ(prompts.shown.back().name, "W_VERSION");
  EXPECT_EQ(prompts.shown.back().text, "testedit\nVersion 2.8000");
}

TEST(SessionTest, VersionBoxNamesBothVersions) {
  // The version is a fixed-width field padded with NULs, and its text stops at the first NUL, so
  // "2.7x\0\0" gives "2.7x" and "1\0\0\0" gives "1".
  const Box box = version_box(std::string_view("2.7x\0\0", 6));
  EXPECT_EQ(box.caption, "Version error");
  EXPECT_EQ(box.text, "Version information is erroneous.\nProgram Version2.8\nFile Version2.7x");
  EXPECT_TRUE(version_box(std::string_view("1\0\0\0", 4)).text.ends_with("\nFile Version1"));
}

TEST(SessionTest, ListsScrollBarsAndFixedFields) {
  // The number is right-aligned in three places and followed by " :" and the name, so 7 gives "  7
  // :Pump" and 100 fills the width.
  EXPECT_EQ(list_line(7, "Pump"), "  7 :Pump");
  EXPECT_EQ(list_line(100, ""), "100 :");
  EXPECT_EQ(clamp_number(-5, 1, 600), 1);
  EXPECT_EQ(clamp_number(601, 1, 600), 600);
  EXPECT_EQ(clamp_number(3, 1, 0), 1) << "an empty range gives its first number";

  // The cases show the range as 1 to 252 with a page of 5: page_down from 10 gives 15, from 250 it
  // stops at 252, page_up from 3 stops at 1, and a thumb at 999 is clamped to 252.
  const ScrollRange range{1, 252, 5};
  struct Case {
    int from;
    ScrollAction action;
    int thumb;
    int to;
  };
  const Case cases[] = {
      {1, ScrollAction::line_up, 0, 1},     {1, ScrollAction::line_down, 0, 2},
      {3, ScrollAction::page_up, 0, 1},     {250, ScrollAction::page_down, 0, 252},
      {10, ScrollAction::page_down, 0, 15}, {10, ScrollAction::thumb, 200, 200},
      {10, ScrollAction::thumb, 999, 252},  {10, ScrollAction::other, 0, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(scrolled(range, c.from, c.action, c.thumb), c.to) << c.from;

  // A five-byte field takes four bytes of text; set_field cuts on a character boundary and drops a
  // trailing lead byte.
  char field[5];
  set_field(field, "\x82\xa0\x82\xa2\x82\xa4");  // three two-byte characters into four bytes
  EXPECT_EQ(text_of(field), "\x82\xa0\x82\xa2");
  set_field(field, "ab\x82\xa0\x82");
  EXPECT_EQ(text_of(field), "ab\x82\xa0") << "never half a character";
  // Reading stops at the first NUL inside the width, so "abc\0def" gives "abc".
  EXPECT_EQ(field_text(std::string_view("abc\0def", 7), 10), "abc");
}

TEST(SessionTest, WorkCopiesGoWhenTheEditorIsLeft) {
  const auto work = testsupport::make_temp_dir("work");
  ScriptedPrompts prompts;
  StandInEditor editor(Mode::picker, prompts);
  {
    // WorkCopies removes the files it made when it goes out of scope.
    WorkCopies copies;
    ASSERT_TRUE(copies.make(work / "A.$C$", "c"));
    ASSERT_TRUE(copies.make(work / "A.$P$", "p"));
    EXPECT_TRUE(std::filesystem::exists(work / "A.$P$"));
  }
  EXPECT_FALSE(std::filesystem::exists(work / "A.$P$"));
  EXPECT_FALSE(std::filesystem::exists(work / "A.$C$"));
  // The copy's extension replaces the file's by kind: settings copies become .$P$ and comments
  // copies become .$C$.
  EXPECT_EQ(work_copy_name("W_USRFFL.PLC", kSettingsCopy), "W_USRFFL.$P$");
  EXPECT_EQ(work_copy_name("W_USRFFL.CMT", kCommentsCopy), "W_USRFFL.$C$");
}

// The export command: a failed export is said once, with the export's
// reason, and the CSV file in the way stays as it was.
class ChooseFile final : public csvexport::SaveAsUi {
 public:
  // Registers itself as the save-as UI for as long as it lives. choose_file answers with the given
  // path, and nullopt stands for a cancelled dialog.
  explicit ChooseFile(std::optional<std::filesystem::path> answer) : answer_(std::move(answer)) {
    csvexport::set_save_as_ui(this);
  }
  ~ChooseFile() override { csvexport::set_save_as_ui(nullptr); }
  std::optional<std::filesystem::path> choose_file(std::uint32_t, const csvexport::SaveAsRequest&) override {
    return answer_;
  }
  void show_message(std::uint32_t, std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;

 private:
  std::optional<std::filesystem::path> answer_;
};

TEST(SessionTest, AFailedExportIsSaidOnceWithItsReason) {
  // The work folder lacks the files the export reads (W_USRFFL.PLC and .CMT).
  const auto work = testsupport::make_temp_dir("work");
  // The location INI points the export at the empty work folder.
  editor_test::write_location_ini(work);
  const auto csv = testsupport::make_temp_dir("out") / "filemaster.CSV";
  testsupport::write_file(csv, "the export before\r\n");
  ChooseFile dialog(csv);
  ScriptedPrompts prompts;
  StandInEditor editor(Mode::editor, prompts);
  editor.command_export(0);
  EXPECT_EQ(editor.taken, 1);
  // The dialog's own message channel stays silent, because the single report is the ExportFailed
  // box.
  EXPECT_TRUE(dialog.messages.empty());
  ASSERT_EQ(prompts.names(), std::vector<std::string>{"ExportFailed"});
  EXPECT_EQ(prompts.shown[0].caption, "Test Editor");
  EXPECT_EQ(prompts.shown[0].text, "Failed to export the CSV file.\nthe settings files of the work folder " +
                                       work.string() + " are missing, cannot be read or are cut short");
  EXPECT_EQ(testsupport::read_file(csv), "the export before\r\n");

  // A cancelled dialog is no failure: nothing more is said.
  {
    // A cancelling dialog takes over for this scope only.
    ChooseFile cancel(std::nullopt);
    editor.command_export(0);
  }
  // Still only the one box from the failed export.
  EXPECT_EQ(prompts.names().size(), 1u);
}

}  // namespace
