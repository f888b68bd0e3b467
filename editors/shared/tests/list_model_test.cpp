// The list model over a small codec: the load's rules, the close question,
// saves that fail, a missing work folder, commands that arrive while one
// runs.
#include <gtest/gtest.h>

#include <cstring>

#include "answering_save_as.h"
#include "editor_testing.h"
#include "editorshared/byte_text.h"
#include "editorshared/list_model.h"
#include "settingsfiles/event_files.h"
#include "testsupport/environment.h"

namespace {

using namespace editorshared;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Records of two 16-bit fields: the enabled flag and a value; the line is
// the number and the value.
class TinyCodec : public LineCodec {
 public:
  // Each record is two 16-bit fields in host byte order: the enabled flag, then the value.
  std::size_t record_size() const override { return 4; }
  // A blank record is disabled with value 7, which is how the missing-file test recognises blank
  // records.
  std::string blank_record() const override { return bytes(0, 7); }
  // The line is the 1-based index right-aligned to four columns, two spaces, then the value
  // right-aligned to six. Index 99 with value 7 gives " 100       7", twelve columns, as
  // visible_columns says.
  std::string line_of(std::string_view record, std::size_t index, int) const override {
    std::int16_t value = 0;
    std::memcpy(&value, record.data() + 2, 2);
    return right_aligned(static_cast<long>(index) + 1, 4) + "  " + right_aligned(value, 6);
  }
  std::string record_of(std::string_view line, bool selected) const override {
    // Skips the four number columns and the two spaces to read the value. The selection becomes
    // the enabled flag, so selecting a line changes its record.
    return bytes(selected ? 1 : 0, static_cast<std::int16_t>(leading_number(line.substr(6)).value));
  }
  std::size_t visible_columns() const override { return 12; }
  static std::string bytes(std::int16_t enabled, std::int16_t value) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &enabled, 2);
    std::memcpy(b.data() + 2, &value, 2);
    return b;
  }
};

// Built once; the tests look for its texts in prompts and status lines, such as "no folder",
// "changed" with "save?", and "Unexpected." at the head of errors.
const EditorIdentity& identity() {
  static const EditorIdentity id{
      "tinyevents",
      "Tiny",
      {{"wait", "saved", "no previous", "no next"},
       {"read failed", "no folder", "range"},
       {"Unexpected."},
       {"changed", "save?", "drop?", "version differs", "file ", "program "}}};
  return id;
}

class ListModelTest : public testing::Test {
 protected:
  // Each test gets a program folder without libraries and a location INI naming its work folder.
  // The kind, help context and procedure names set here reappear in the exports, help calls and
  // status texts checked below.
  void SetUp() override {
    editorshared_test::make_program_folder({});
    editorshared_test::write_location_ini({}, work_);
    setup_.file_name = "W_Tiny.plc";
    setup_.design_caption = "Tiny";
    setup_.csv_kind = 11;
    setup_.help_context = 109;
    setup_.read_procedure = "fncReadTinyText";
    setup_.update_procedure = "fncUpdateTinyText";
  }
  std::filesystem::path file() const { return work_ / "W_Tiny.plc"; }
  // A version 2.8 file of count identical records, each holding value 3.
  std::string file_with(std::size_t count, std::int16_t enabled = 0) const {
    return editorshared_test::settings_bytes("2.8", count, TinyCodec::bytes(enabled, 3));
  }
  // Built on first use, so a test can install its own model_ first, as the failed-save test does
  // to pass a guard.
  ListModel& model() {
    if (!model_) model_ = std::make_unique<ListModel>(codec_, setup_, session_);
    return *model_;
  }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  TinyCodec codec_;
  ListSetup setup_;
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  std::unique_ptr<ListModel> model_;
};

// With no file the model shows 100 blank records in change mode. Answering No closes without
// writing; answering Yes writes those records under version 2.8.
TEST_F(ListModelTest, AMissingFileStartsWithBlankRecordsAndAsksAtTheClose) {
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  EXPECT_EQ(model().line_count(), 100u);
  EXPECT_EQ(model().line_text(99), " 100       7");
  EXPECT_TRUE(model().change_mode());
  prompts_.answers = {Answer::no};
  EXPECT_TRUE(model().close());
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "changed\r\nsave?");
  EXPECT_EQ(prompts_.asked[0].caption, "Tiny");
  EXPECT_EQ(prompts_.asked[0].buttons, Buttons::yes_no_cancel);
  EXPECT_FALSE(std::filesystem::exists(file()));
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(model().close());
  EXPECT_EQ(testsupport::read_file(file()),
            editorshared_test::settings_bytes("2.8", 100, TinyCodec::bytes(0, 7)));
}

TEST_F(ListModelTest, ASelectionThatMatchesTheFileAgainAsksNothing) {
  testsupport::write_file(file(), file_with(100));
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  EXPECT_FALSE(model().change_mode());
  model().set_selected(5, true);
  EXPECT_EQ(model().first_changed_line(), 5);
  model().set_selected(5, false);
  EXPECT_EQ(model().first_changed_line(), -1);
  EXPECT_TRUE(model().close());
  EXPECT_TRUE(prompts_.asked.empty());
  model().set_selected(5, true);
  EXPECT_FALSE(model().close());  // Cancel
  EXPECT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(model().status().text, "");
}

// A file of version 2.7 against the program's 2.8 stops the load with a critical box and leaves
// the file untouched.
TEST_F(ListModelTest, AnotherVersionShowsTheVersionBoxAndEndsTheProgram) {
  const std::string bytes = editorshared_test::settings_bytes("2.7", 100, TinyCodec::bytes(0, 3));
  testsupport::write_file(file(), bytes);
  EXPECT_EQ(model().load(), ListModel::Loaded::end_program);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "version differs\r\nfile 2.7\r\nprogram 2.8");
  EXPECT_EQ(prompts_.asked[0].icon, Icon::critical);
  EXPECT_EQ(testsupport::read_file(file()), bytes);
}

// The location INI now names an empty work folder. The load shows the "no folder" text in red, and
// the text that refuses the save names prefedit.
TEST_F(ListModelTest, WithoutAWorkFolderNothingIsReadAndASaveIsRefused) {
  editorshared_test::write_location_ini({}, {});
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  EXPECT_EQ(model().status().text, "no folder");
  EXPECT_EQ(model().status().colour, StatusColour::red);
  EXPECT_EQ(model().line_count(), 100u);
  EXPECT_FALSE(model().change_mode());
  EXPECT_EQ(model().save(), kFileFailed);
  EXPECT_NE(model().status().text.find("prefedit"), std::string::npos) << model().status().text;
  EXPECT_EQ(model().status().colour, StatusColour::red);
  EXPECT_TRUE(model().file_path().empty());
}

// Lets reads through and refuses every write with ETIMEDOUT, which the model reports as access
// denied.
class RefusingGuard : public FileGuard {
 public:
  platform::Status enter_read() override { return {}; }
  void leave_read() override {}
  platform::Status enter_write() override {
    return platform::make_error("held by another program", ETIMEDOUT);
  }
  void leave_write() override {}
};

TEST_F(ListModelTest, AFailedSaveKeepsTheFlagsAndTheFile) {
  testsupport::write_file(file(), file_with(100));
  RefusingGuard guard;
  model_ = std::make_unique<ListModel>(codec_, setup_, session_, &guard);
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  model().set_selected(0, true);
  EXPECT_EQ(model().save(), kFileAccessDenied);
  EXPECT_EQ(model().status().colour, StatusColour::red);
  // The status follows compose_error's format: first critical text, the procedure in round
  // brackets, the code with a leading space, the reason in square brackets.
  EXPECT_EQ(model().status().text, "Unexpected.(fncUpdateTinyText) " + std::to_string(ETIMEDOUT) +
                                       "[held by another program]");
  EXPECT_EQ(model().first_changed_line(), 0);
  prompts_.answers = {Answer::yes};
  // Yes retries the write, which fails again, so close returns false and the file keeps its old
  // bytes.
  EXPECT_FALSE(model().close());  // the rewrite fails again: the window stays
  EXPECT_EQ(model().status().colour, StatusColour::red);
  EXPECT_EQ(testsupport::read_file(file()), file_with(100));
}

TEST_F(ListModelTest, CommandsThatArriveWhileOneRunsAreIgnored) {
  testsupport::write_file(file(), file_with(100));
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  model().set_selected(1, true);
  int during = 0;
  // Runs while the close question is open and the model is busy; every command it tries must be
  // turned away.
  prompts_.while_asked = [&](const Prompt&) {
    EXPECT_TRUE(model().busy());
    model().add_records();
    EXPECT_EQ(model().save(), kFileFailed);
    EXPECT_FALSE(model().close());
    ++during;
  };
  prompts_.answers = {Answer::cancel};
  EXPECT_FALSE(model().close());
  EXPECT_EQ(during, 1);
  // The nested add_records left the line count as it was, and the Cancel answer wrote nothing.
  EXPECT_EQ(model().line_count(), 100u);
  EXPECT_EQ(testsupport::read_file(file()), file_with(100));
  EXPECT_FALSE(model().busy());
}

TEST_F(ListModelTest, TheExportHandsTheRecordsInFileLayout) {
  testsupport::write_file(file(), file_with(100));
  // Matches the codec's record size, so the export reads in 4-byte steps. Bytes 8 to 11 are record
  // 2, enabled by the selection and holding value 3.
  neighbours_.record_size = 4;
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  model().set_selected(2, true);
  model().export_csv();
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  EXPECT_EQ(neighbours_.exports[0].kind, 11);
  EXPECT_EQ(neighbours_.exports[0].count, 100);
  EXPECT_EQ(neighbours_.exports[0].records.substr(8, 4), TinyCodec::bytes(1, 3));
  model().help();
  EXPECT_EQ(neighbours_.helped, std::vector<int>{109});
}

TEST_F(ListModelTest, AMissingNetworkTypeIsShownInRedAndCountsAs0) {
  // A failure to get the network type does not stop the load: the type reads as 0 and the error
  // shows in red under subGetEnviron.
  neighbours_.type_error = platform::make_error("cannot find libsheetlink.so", ENOENT);
  testsupport::write_file(file(), file_with(100));
  ASSERT_EQ(model().load(), ListModel::Loaded::shown);
  EXPECT_EQ(model().network_type(), 0);
  EXPECT_EQ(model().status().text, "Unexpected.(subGetEnviron) " + std::to_string(ENOENT) +
                                       "[cannot find libsheetlink.so]");
  EXPECT_EQ(model().status().colour, StatusColour::red);
}

// The real export of sounds (kind 11) reads records of the sound file's
// layout: the tiny records go out padded to that size.
class SoundSizedExportCodec final : public TinyCodec {
 public:
  // Zero-pads each 4-byte record to the size of a sound record.
  std::string export_record(std::string_view record) const override {
    std::string padded(record);
    padded.resize(sizeof(settingsfiles::SoundRecord), '\0');
    return padded;
  }
};

// A failed export through the real CSV export, bound by name: the list
// says why once, in red, with the run's words around the export's reason,
// and the file in the way is left as it was.
TEST(ListModelExport, AFailedExportIsShownWithItsReason) {
  // The real export library and its resource are placed in the program folder and bound by name
  // through bound_neighbours.
  const auto program = editorshared_test::make_program_folder({"libcsvexport.so", "csvexportEnu.res"});
  const auto work = testsupport::make_temp_dir("work");
  editorshared_test::write_location_ini(program, work);
  testsupport::write_file(work / "W_Tiny.plc", editorshared_test::settings_bytes("2.8", 100, TinyCodec::bytes(1, 3)));
  RecordingPrompts prompts;
  EditorSession session(identity(), "Japanese", prompts, bound_neighbours());
  ListSetup setup;
  setup.file_name = "W_Tiny.plc";
  setup.csv_kind = 11;
  const SoundSizedExportCodec codec;
  ListModel list(codec, setup, session);
  ASSERT_EQ(list.load(), ListModel::Loaded::shown);
  // The chosen name is a folder: nothing can be written there.
  const auto folder = testsupport::make_temp_dir("out") / "sounds.csv";
  std::filesystem::create_directories(folder / "inside");
  editorshared_test::AnsweringSaveAs save_as(folder);
  // The save-as answer names a folder, so the export fails; the dialog is asked once and no
  // message of its own is recorded.
  list.export_csv();
  EXPECT_EQ(save_as.asked, 1);
  EXPECT_TRUE(save_as.messages.empty());
  const std::string status = list.status().text;
  // The code -1 has no leading space, which follows error_number_text, and the reason is the
  // export's own text.
  EXPECT_EQ(status, "Unexpected.(mnuUpdateCSV_Click)-1[cannot replace " + folder.string() +
                        ": Is a directory; the file stays as it was]");
  EXPECT_EQ(list.status().colour, StatusColour::red);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

}  // namespace
