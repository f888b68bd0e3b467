// The file-master editor on its model: the file it makes, the checks of a
// definition as it is typed (the name on its text alone), the field types,
// and the deletion of a definition's data files.
#include <gtest/gtest.h>

#include <cstring>

#include "definitions/file_master_editor.h"
#include "definitions/name_check.h"
#include "editor_test_support.h"
#include "settingsfiles/file_names.h"

namespace {

using namespace filemaster;
using editor_test::Answer;
using editor_test::bytes_of;
using editor_test::record_at;
namespace field_type = settingsfiles::field_type;
namespace names = settingsfiles::names;

class FileMasterEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = testsupport::make_temp_dir("work");
    editor_test::write_location_ini(work_);
  }

  // Opens with the given mode and definition number. The opening code is written through `code`
  // when it is given. The callbacks count conversions and record every definition number whose FTP
  // assignments are cleared. window_opening is called here in place of a real window.
  std::unique_ptr<FileMasterEditor> open(std::int16_t mode = 1, std::int16_t number = 1,
                                         std::int16_t* code = nullptr) {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work_), mode, number, prompts_};
    Surroundings around{[this] { return collecting_; }, [this] { ++conversions_; },
                        [this](std::int16_t n) { cleared_.push_back(n); }};
    auto editor =
        editor_test::opened_as<FileMasterEditor>(open_file_masters(request, around), code);
    if (editor) editor->window_opening();
    return editor;
  }

  // Reads record n straight from the saved definitions file, at user_file_offset(n).
  UserFileDefinition saved(int n) const {
    return record_at<UserFileDefinition>(bytes_of(work_ / names::kUserFiles),
                                         settingsfiles::user_file_offset(n));
  }

  // Names definition `n` and takes it.
  void name(FileMasterEditor& editor, int n, const std::string& file_name) {
    // Fails the test if the name is rejected or if take_window returns false.
    editor.choose_definition(n);
    editor.set_name_text(file_name);
    editor.file_name_left();
    ASSERT_FALSE(editor.name_error()) << file_name;
    ASSERT_TRUE(editor.take_window());
  }

  std::filesystem::path work_;
  editor_test::ScriptedPrompts prompts_;
  bool collecting_ = false;
  int conversions_ = 0;
  std::vector<std::int16_t> cleared_;
};

TEST_F(FileMasterEditorTest, AMissingFileIsMadeWithSixHundredNewDefinitions) {
  auto editor = open();
  ASSERT_TRUE(editor);
  EXPECT_EQ(conversions_, 1) << "the old FTP table is converted as the window opens";
  EXPECT_EQ(bytes_of(work_ / names::kUserFiles).size(), settingsfiles::kUserFileSize);
  // The comments file is created as all zero bytes.
  EXPECT_EQ(bytes_of(work_ / names::kUserFileComments), std::string(19800, '\0'));
  for (int n : {1, 600}) {
    const UserFileDefinition d = saved(n);
    EXPECT_EQ(d.record_quantity, 1);
    // "-1" and 0xFFFF are the stored forms of "no event", which is why both indexes below are 0.
    EXPECT_STREQ(d.full_event, "-1");
    EXPECT_EQ(d.display_event, 0xFFFF);
    EXPECT_EQ(d.field_count, 0);
    EXPECT_EQ(full_event_index(d), 0);
    EXPECT_EQ(display_event_index(d), 0);
  }
  EXPECT_EQ(editor->list_lines()[599], "600 :");
}

TEST_F(FileMasterEditorTest, TheNameIsCheckedOnItsTextAlone) {
  // With TAKEN.1 already in the work folder, the name "TAKEN" is refused below with kSameName.
  testsupport::write_file(work_ / "TAKEN.1", "data of a definition deleted long ago");
  auto editor = open();
  ASSERT_TRUE(editor);
  name(*editor, 2, "Plant.csv");
  const std::string definitions = bytes_of(work_ / names::kUserFiles);
  const auto listing = [&] {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(work_))
      files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = listing();
  // Definition 1 is edited, so Plant.csv belongs to another definition.
  editor->choose_definition(1);
  struct Case {
    std::string name;
    const char* status;  // nullptr: accepted
  };
  // The cases are: settings-file names in any case or folder, ".", "..", a trailing slash, a tab,
  // and 258 bytes, all refused as bad names; Plant.csv in another case, or with the work folder in
  // front, refused as the same name; and leading blanks, exactly 257 bytes, or a full path
  // elsewhere, all accepted.
  const Case cases[] = {
      {"W_USRFFL.PLC", text::kBadName},    {"w_usrffl.$p$", text::kBadName},
      {"sub/W_RELAY.PLC", text::kBadName}, {".", text::kBadName},
      {"data/..", text::kBadName},         {"data/", text::kBadName},
      {"Tab\there", text::kBadName},       {std::string(258, 'n'), text::kBadName},
      {"PLANT.CSV", text::kSameName},      {(work_ / "plant.csv").string(), text::kSameName},
      {"TAKEN", text::kSameName},          {"  Line1", nullptr},
      {std::string(257, 'n'), nullptr},    {"/var/data/Line1", nullptr},
  };
  for (const Case& c : cases) {
    editor->set_name_text(c.name);
    editor->file_name_left();
    EXPECT_EQ(editor->name_error(), c.status != nullptr) << c.name;
    if (c.status != nullptr) {
      EXPECT_EQ(editor->status(), c.status) << c.name;
    }
    // Clears each error so the next case is checked on its own.
    editor->clear_name_error();
  }
  // The folder listing and the definitions file are compared before and after, so any file made or
  // removed by a check shows up.
  EXPECT_EQ(listing(), before) << "no file made or removed to check a name";
  EXPECT_EQ(bytes_of(work_ / names::kUserFiles), definitions);

  editor->set_name_text("  Line1");
  editor->file_name_left();
  EXPECT_EQ(editor->name_text(), "Line1") << "leading blanks go";
}

TEST_F(FileMasterEditorTest, AnInputErrorHoldsTheDefinitionUntilItIsMended) {
  auto editor = open();
  ASSERT_TRUE(editor);
  // Zero, 30001, text and an empty field are each refused.
  for (const char* quantity : {"0", "30001", "x", ""}) {
    editor->set_quantity_text(quantity);
    editor->quantity_left();
    EXPECT_TRUE(editor->quantity_error()) << quantity;
    EXPECT_EQ(editor->status(), text::kBadQuantity);
  }
  // While the error stands, the definition cannot be changed, saved, copied or left; the list
  // returns to 1.
  editor->choose_definition(5);
  EXPECT_EQ(editor->current(), 1) << "the list goes back";
  EXPECT_EQ(editor->status(), "There is an error in the input data. Check the data.");
  editor->command_save();
  EXPECT_EQ(editor->status(), "There is an error in the input data. Check the data.");
  editor->command_copy();
  EXPECT_FALSE(editor->can_paste());
  EXPECT_EQ(editor->command_save_and_exit(), editorkit::Leaving::stay);

  editor->clear_quantity_error();
  editor->set_quantity_text("30000");
  editor->quantity_left();
  EXPECT_FALSE(editor->quantity_error());
  editor->choose_definition(5);
  EXPECT_EQ(editor->current(), 5);
  editor->command_save();
  // The quantity is accepted and saved only after the error is cleared and 30000 is entered.
  EXPECT_EQ(saved(1).record_quantity, 30000);
}

TEST_F(FileMasterEditorTest, FieldTypesFollowOneAnother) {
  auto editor = open();
  ASSERT_TRUE(editor);
  const auto apply = [&](int field, int type, Method method) {
    // Scrolls so the field is shown, with first row min(field, kLastFirstRow). The row index
    // passed to apply_type is then field minus first_row.
    editor->scroll(editorkit::ScrollAction::thumb, std::min(field, kLastFirstRow));
    editor->choose_type(type);
    editor->choose_method(method);
    editor->apply_type(field - editor->first_row());
  };
  const auto type_of = [&](int field) { return editor->definition().fields[field - 1].type; };
  for (int f = 1; f <= 4; ++f) apply(f, field_type::kText, Method::only_specified);
  ASSERT_EQ(editor->definition().field_count, 4);

  // Field 6 is refused while field 5 is None, with kPreviousNone.
  apply(6, field_type::kInteger, Method::only_specified);
  EXPECT_EQ(type_of(6), field_type::kNone);
  EXPECT_EQ(editor->status(), text::kPreviousNone);
  // None on field 3, with field 4 still set, is refused without a status. None on the last used
  // field, 4, shrinks the count to 3.
  apply(3, field_type::kNone, Method::only_specified);
  EXPECT_EQ(type_of(3), field_type::kText) << "a None before a set field is refused";
  EXPECT_EQ(editor->status(), "");
  apply(4, field_type::kNone, Method::only_specified);
  EXPECT_EQ(editor->definition().field_count, 3);

  for (int f = 4; f <= 249; ++f) apply(f, field_type::kReal, Method::only_specified);
  // all_after from 250 sets fields 250 to 256, making the count 256 and leaving 249 as Real.
  apply(250, field_type::kDate, Method::all_after);
  EXPECT_EQ(type_of(249), field_type::kReal);
  for (int f = 250; f <= 256; ++f) EXPECT_EQ(type_of(f), field_type::kDate) << f;
  EXPECT_EQ(editor->definition().field_count, 256);
}

TEST_F(FileMasterEditorTest, ADefinitionWithDataFilesKeepsItsNameAndItsFields) {
  auto editor = open();
  ASSERT_TRUE(editor);
  name(*editor, 3, "LINE");
  editor->choose_type(field_type::kDate);
  editor->apply_type(0);
  editor->command_save();
  // A data file is made for the definition's name, and the definition is chosen again so the model
  // sees it.
  testsupport::write_file(work_ / "LINE_REC.2", "rows");
  editor->choose_definition(4);
  editor->choose_definition(3);
  EXPECT_TRUE(editor->collected()) << "any of the nine files counts";
  // The collected definition keeps the type of its used field 1. Field 2, past the field count,
  // can still be set.
  editor->choose_type(field_type::kTime);
  editor->apply_type(0);
  EXPECT_EQ(editor->status(), text::kCollectedFields);
  EXPECT_EQ(editor->definition().fields[0].type, field_type::kDate);
  editor->apply_type(1);
  EXPECT_EQ(editor->definition().fields[1].type, field_type::kTime) << "beyond the last used field";
  editor->command_cut();
  EXPECT_EQ(editor->status(), text::kCollectedCut);

  collecting_ = true;
  editor->command_delete_file();
  EXPECT_EQ(editor->status(), text::kCollecting);
  EXPECT_TRUE(std::filesystem::exists(work_ / "LINE_REC.2")) << "nothing deleted";
  collecting_ = false;
  // A data file that cannot be removed (a folder with files in it) is not
  // reported as deleted, and the definition keeps its FTP assignments.
  testsupport::write_file(work_ / "LINE_NEW.3" / "kept", "x");
  prompts_.answer({Answer::yes});
  editor->command_delete_file();
  EXPECT_EQ(editor->status(), std::string(text::kNotAllDeleted) + " [LINE]");
  EXPECT_FALSE(std::filesystem::exists(work_ / "LINE_REC.2"));
  EXPECT_TRUE(editor->collected());
  EXPECT_TRUE(cleared_.empty());
  std::filesystem::remove_all(work_ / "LINE_NEW.3");
  testsupport::write_file(work_ / "LINE_REC.2", "rows");

  // With every file removable, the deletion clears FTP for definition 3 and the definition is no
  // longer collected. A second delete finds nothing to delete.
  prompts_.answer({Answer::yes});
  editor->command_delete_file();
  EXPECT_EQ(prompts_.shown.back().text, "Do you want to delete file [LINE]?");
  EXPECT_EQ(editor->status(), "Deleted file [LINE].");
  EXPECT_FALSE(std::filesystem::exists(work_ / "LINE_REC.2"));
  EXPECT_EQ(cleared_, std::vector<std::int16_t>{3});
  EXPECT_FALSE(editor->collected());
  editor->command_delete_file();
  EXPECT_EQ(editor->status(), text::kNothingToDelete);
}

TEST_F(FileMasterEditorTest, CopyPasteAndCutOfADefinition) {
  // Number 700 with mode 0 opens on 600, the last definition.
  auto editor = open(0, 700);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->current(), 600) << "mode 0 clamps to the last definition";
  name(*editor, 8, "Copied");
  editor->set_comment("Line 8");
  // Index 176 is event 175, shown as "10F". Display index 1 is event 0.
  editor->set_full_event(175 + 1);  // V10F
  editor->set_display_event(1);
  editor->command_copy();
  ASSERT_TRUE(editor->can_paste());
  editor->choose_definition(9);
  prompts_.answer({Answer::yes});
  editor->command_paste();
  // The pasted name is still definition 8's, so it must be renamed before it can be saved.
  EXPECT_TRUE(editor->name_error()) << "the pasted name is another definition's";
  EXPECT_EQ(editor->status(), text::kSameName);
  editor->set_name_text("Pasted");
  editor->file_name_left();
  ASSERT_FALSE(editor->name_error());
  editor->command_save();
  EXPECT_STREQ(saved(9).full_event, "10F");
  EXPECT_EQ(saved(9).display_event, 0) << "an event writes all 32 bits";
  EXPECT_STREQ(saved(9).file_name, "Pasted");
  EXPECT_EQ(editor->list_lines()[8], "*  9 :Line 8");

  prompts_.answer({Answer::yes});
  // After a confirmed cut and a save, record 9 matches new_definition byte for byte, and its list
  // line loses its mark.
  editor->command_cut();
  EXPECT_EQ(prompts_.shown.back().text, "Do you want to delete file No. [9]");
  editor->command_save();
  const auto cut = std::make_unique<UserFileDefinition>(saved(9));
  const auto fresh = std::make_unique<UserFileDefinition>(new_definition());
  EXPECT_EQ(std::memcmp(cut.get(), fresh.get(), sizeof(UserFileDefinition)), 0)
      << "a new definition again";
  EXPECT_EQ(editor->list_lines()[8], "  9 :");
  // Select leaves with the current definition, 9, as the result.
  EXPECT_EQ(editor->command_select(), editorkit::Leaving::leave);
  EXPECT_EQ(editor->result(), 9);
}

TEST_F(FileMasterEditorTest, ExitAnsweredNoLeavesTheFilesAndAnotherVersionIsRefused) {
  auto editor = open();
  ASSERT_TRUE(editor);
  const std::string before = bytes_of(work_ / names::kUserFiles);
  name(*editor, 1, "Unsaved");
  // Answering no to the changed-data prompt still leaves, with the definitions file unchanged and
  // neither W_USRFFL.$P$ nor W_USRFFL.$C$ left in the folder.
  prompts_.answer({Answer::no});
  EXPECT_EQ(editor->command_exit(), editorkit::Leaving::leave);
  EXPECT_EQ(prompts_.shown.back().text, text::kChanged);
  EXPECT_EQ(bytes_of(work_ / names::kUserFiles), before);
  EXPECT_FALSE(std::filesystem::exists(work_ / "W_USRFFL.$P$"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "W_USRFFL.$C$"));

  std::string other = before;
  // The file's first three bytes are overwritten with "3.0". Opening then fails with kOtherVersion
  // and leaves no W_USRFFL.$P$ behind.
  std::memcpy(other.data(), "3.0", 3);
  testsupport::write_file(work_ / names::kUserFiles, other);
  std::int16_t code = 0;
  EXPECT_FALSE(open(1, 1, &code));
  EXPECT_EQ(code, editorkit::kOtherVersion);
  EXPECT_FALSE(std::filesystem::exists(work_ / "W_USRFFL.$P$"));
}

TEST(NameCheckTest, DataFilesAreTheNineNamesOfADefinition) {
  // The order is name.1 to .3, then _NEW, then _REC. Index 3 is LINE_NEW.1 and index 8 is
  // LINE_REC.3. A name with a folder keeps its folder.
  const auto files = data_files("LINE", "/work");
  ASSERT_EQ(files.size(), 9u);
  EXPECT_EQ(files[0], "/work/LINE.1");
  EXPECT_EQ(files[3], "/work/LINE_NEW.1");
  EXPECT_EQ(files[8], "/work/LINE_REC.3");
  EXPECT_EQ(data_files("/data/LINE", "/work")[1], "/data/LINE.2");
  // A bare "line" is placed in /work, so it matches /work/LINE without regard to case, but not
  // /data/LINE.
  EXPECT_TRUE(same_data_file("line", "/work/LINE", "/work"));
  EXPECT_FALSE(same_data_file("line", "/data/LINE", "/work"));
  EXPECT_EQ(event_text(0), "0");
  EXPECT_EQ(event_text(175), "10F");
  EXPECT_EQ(event_text(1599), "99F");
}

}  // namespace
