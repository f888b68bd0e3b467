// The formula editor on its model: the compile at every opening, the save
// that refuses erroneous formulas, the error list and its texts.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "editor_test_support.h"
#include "formulas/error_texts.h"
#include "formulas/formula_editor.h"
#include "mkwork/work_folder.h"
#include "settingsfiles/file_names.h"
#include "testsupport/child.h"

namespace {

using namespace formulaop;
using editor_test::Answer;
using editor_test::bytes_of;
using editor_test::record_at;
using settingsfiles::FormulaFile;
using settingsfiles::FormulaRecord;
namespace names = settingsfiles::names;
namespace token = settingsfiles::token;

// Each test runs in fresh work and program folders, with the program folder written by mkwork and
// a location INI that points at it.
class FormulaEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = testsupport::make_temp_dir("work");
    program_ = testsupport::make_temp_dir("program");
    ASSERT_EQ(mkwork::write_program_folder({program_, work_}), "");
    editor_test::write_location_ini(work_, program_);
  }

  // This opens as the real entry does: open_formulas, then window_opening, which already compiles
  // and saves, so the tests see the state after that.
  std::unique_ptr<FormulaEditor> open(std::int16_t mode = 0, std::int16_t number = 1) {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work_), mode, number, prompts_};
    auto editor = editor_test::opened_as<FormulaEditor>(open_formulas(request, names_));
    if (editor) editor->window_opening();
    return editor;
  }

  // This reads the real file, not the work copy; a file of the wrong size fails the check but is
  // copied only up to the shorter length.
  std::unique_ptr<FormulaFile> saved() const {
    auto file = std::make_unique<FormulaFile>();
    const std::string bytes = bytes_of(work_ / names::kFormulas);
    EXPECT_EQ(bytes.size(), sizeof(FormulaFile));
    std::memcpy(file.get(), bytes.data(), std::min(bytes.size(), sizeof *file));
    return file;
  }

  // Formulas typed and taken one after another.
  void type(FormulaEditor& editor, int number, const char* read, const char* write = "") {
    editor.choose_formula(number);
    editor.set_read(read);
    editor.set_write(write);
    ASSERT_TRUE(editor.take_window());
  }

  std::filesystem::path work_, program_;
  formula::CommonlibDeviceNames names_;
  editor_test::ScriptedPrompts prompts_;
};

TEST_F(FormulaEditorTest, AMissingFileIsMadeCompiledAndSavedAtOnce) {
  auto editor = open();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->status(), "") << "the opening's save empties the status line";
  const auto file = saved();
  for (int n = 0; n < kFormulas; ++n) {
    // With no file at all, each of the 100 formulas compiles to two programs of two slots: formula
    // n starts reading at slot 4n and writing at 4n+2, so slots 0 to 399 are used.
    EXPECT_EQ(file->compiled.read_start[n], 4 * n) << "formula " << n + 1;
    EXPECT_EQ(file->compiled.write_start[n], 4 * n + 2) << "formula " << n + 1;
  }
  EXPECT_EQ(file->compiled.slots[0].code, token::kValue) << "an empty expression is X";
  EXPECT_EQ(file->compiled.slots[1].code, token::kEnd);
  EXPECT_EQ(file->compiled.slots[400].code, 0) << "200 programs of two slots";
  EXPECT_EQ(bytes_of(work_ / names::kFormulaComments), std::string(8100, '\0'));
}

TEST_F(FormulaEditorTest, EveryOpeningRecompilesButKeepsTheTexts) {
  // A file compiled elsewhere: stale error codes and no compiled block.
  auto stale = std::make_unique<FormulaFile>();
  std::memset(stale.get(), 0, sizeof *stale);
  stale->header = settingsfiles::current_header();
  // These bytes lie outside the texts, and the opening's compile and save must carry them over
  // unchanged.
  std::memcpy(stale->reserved, "kept as it is", 13);
  editorkit::set_field(stale->records[4].read, "X*2");
  // records[4] is formula 5, and its stale code must be cleared by the recompile.
  stale->records[4].read_error = 99;
  editorkit::set_field(stale->records[5].read, "X<1<2");
  testsupport::write_file(work_ / names::kFormulas,
                          std::string(reinterpret_cast<char*>(stale.get()), sizeof *stale));

  auto editor = open(1, 5);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->current(), 5) << "every mode opens the number asked for";
  const auto file = saved();
  EXPECT_STREQ(file->records[4].read, "X*2");
  EXPECT_EQ(file->records[4].read_error, 0);
  EXPECT_EQ(file->records[5].read_error, formula::error::kPrecedence);
  EXPECT_EQ(std::memcmp(file->reserved, "kept as it is", 13), 0);
  EXPECT_EQ(file->compiled.slots[file->compiled.read_start[4] + 2].code, token::kMultiply);
  EXPECT_EQ(editor->erroneous_expressions(), 1);
}

TEST_F(FormulaEditorTest, SaveRefusesErroneousFormulasAndExitAnsweredNoKeepsTheFile) {
  auto editor = open();
  ASSERT_TRUE(editor);
  // This snapshot is taken after the opening's own save, so any later write to the file would
  // show.
  const std::string opened = bytes_of(work_ / names::kFormulas);
  type(*editor, 3, "X+", "X");
  editor->command_run();
  EXPECT_EQ(editor->status(), kCompiledWithErrors);
  editor->command_save();
  EXPECT_EQ(editor->status(), "There is an error in the input data. Check the data.");
  EXPECT_EQ(bytes_of(work_ / names::kFormulas), opened) << "nothing saved";

  // With errors, answering Yes to saving cannot save and so stays; No leaves, keeps the file and
  // removes both work copies.
  prompts_.answer({Answer::yes});
  EXPECT_EQ(editor->command_exit(), editorkit::Leaving::stay) << "Yes with errors stays";
  prompts_.answer({Answer::no});
  EXPECT_EQ(editor->command_exit(), editorkit::Leaving::leave);
  EXPECT_EQ(bytes_of(work_ / names::kFormulas), opened);
  EXPECT_FALSE(std::filesystem::exists(work_ / "W_WRDCAL.$P$"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "W_WRDCAL.$C$"));
}

TEST_F(FormulaEditorTest, SaveWritesTextsCommentsAndTheCompiledBlock) {
  auto editor = open(0, 1);
  ASSERT_TRUE(editor);
  type(*editor, 1, "X*10/4", "X*4/10");
  editor->set_comment("Quarters");
  editor->command_save();
  EXPECT_EQ(editor->status(), "Saved");
  EXPECT_FALSE(editor->changed());
  const auto file = saved();
  EXPECT_STREQ(file->records[0].read, "X*10/4");
  EXPECT_EQ(file->compiled.slots[file->compiled.read_start[0] + 5].code, token::kEnd);
  // The comment is stored with its terminating zero, and the same save's take_window updated the
  // list line.
  EXPECT_EQ(bytes_of(work_ / names::kFormulaComments).substr(0, 9), std::string("Quarters\0", 9));
  EXPECT_EQ(editor->list_lines()[0], "  1 :Quarters");
  // In mode 0, Select leaves with the current formula as its result.
  EXPECT_EQ(editor->command_select(), editorkit::Leaving::leave);
  EXPECT_EQ(editor->result(), 1);
}

TEST_F(FormulaEditorTest, ACompileThatCannotWriteItsResultSaysTheWriteFailed) {
  auto editor = open();
  ASSERT_TRUE(editor);
  // A child whose files cannot grow past 1 kB reads the work copy but
  // cannot write the compiled formulas back.
  testsupport::Child child([&]() -> int {
    // Ignoring SIGXFSZ makes a write past the limit fail instead of ending the child, so the
    // editor reaches its own error path; exit code 10 marks a failed limit and 11 a wrong status.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1024;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    editor->command_run();
    return editor->status() == "Failed to write file." ? 0 : 11;
  });
  EXPECT_EQ(child.wait(60000), 0);
}

TEST_F(FormulaEditorTest, TheErrorListScrollsOverTheFormulasWithErrors) {
  auto editor = open();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->command_error_list());
  EXPECT_EQ(editor->status(), kNoCompileErrors);
  // 25 erroneous expressions in 15 formulas: 10 with both wrong, 5 with one.
  for (int n = 1; n <= 15; ++n) type(*editor, n * 2, "X+", n <= 10 ? "*X" : "X");
  editor->command_run();
  ASSERT_EQ(editor->erroneous_expressions(), 25);
  ASSERT_EQ(editor->formulas_with_errors(), 15);
  ASSERT_TRUE(editor->command_error_list());
  const editorkit::ScrollRange range = editor->error_list_range();
  EXPECT_EQ(range.first, 1);
  // Fifteen formulas with errors minus ten gives 5.
  EXPECT_EQ(range.last, 5);

  const std::vector<ErrorRow> rows = editor->error_rows(1);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].formula, 2);
  EXPECT_TRUE(rows[0].read);
  EXPECT_EQ(rows[1].formula, 0) << "the number stands on the formula's first row";
  EXPECT_FALSE(rows[1].read);
  // Formula 2 gives its read row, then its write row, with the texts of their codes taken from the
  // library's file.
  EXPECT_EQ(rows[0].text, error_text(bytes_of(shipped_error_texts()), 70));
  EXPECT_EQ(rows[1].text, error_text(bytes_of(shipped_error_texts()), 41));
  const std::vector<ErrorRow> later = editor->error_rows(5);
  // Position 5 starts at the fifth formula with errors, number 10, and the 17 rows up to formula
  // 30 fit in twenty.
  EXPECT_EQ(later.front().formula, 10);
  EXPECT_EQ(later.back().formula, 30);

  // The work folder's own texts come first.
  testsupport::write_file(work_ / "W_ECOMPL.MSG", "");
  // An empty file in the work folder is still chosen, and it has no line for any code.
  EXPECT_EQ(editor->error_rows(1)[0].text, kNoSuchCode);
}

TEST(ErrorTextsTest, LineNFromItsFifthCharacter) {
  const std::string file =
      "001 First\r\n002 Second\r\n003" + std::string(120, 'x') + "\r\n004 Fourth";
  struct Case {
    std::optional<std::string_view> file;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {file, 1, "First"},
      {file, 2, "Second"},
      {file, 3, std::string(95, 'x')},  // a line holds at most 99 characters
      {file, 4, std::string(20, 'x')},  // the rest of the long line counts as the next
      {file, 6, "Error code was not found."},
      {file, 0, "Error code was not found."},
      {file, -1, "Error code was not found."},
      {std::nullopt, 37,
       "The texts of the compile errors (W_ECOMPL.MSG) are missing: error code 37."},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.file, c.code), c.text) << c.code;
}

}  // namespace
