// The relay settings editor on its model: the files it makes and completes,
// the range texts, the set check and what each mode returns.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_test_support.h"
#include "relays/relay_editor.h"
#include "settingsfiles/file_names.h"

namespace {

using namespace netsetup;
using editor_test::Answer;
using editor_test::bytes_of;
using editor_test::record_at;
using settingsfiles::RelayEntry;
using settingsfiles::RelayFileHead;
namespace names = settingsfiles::names;

// Fixture: each test gets a fresh temporary work folder with a location ini written into it, and
// scripted prompts that a test can load with answers before a command asks its questions.
class RelayEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = testsupport::make_temp_dir("work");
    editor_test::write_location_ini(work_);
  }

  // Builds an opening request on the work folder with the given mode and number, opens the relay
  // editor for the given network (3 unless told otherwise) and, when an editor comes back, calls
  // window_opening so its rows are filled before the test reads them; `code`, when given, receives
  // the opening code.
  std::unique_ptr<RelayEditor> open(std::int16_t mode, std::int16_t number, int network = 3,
                                    std::int16_t* code = nullptr) {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work_), mode, number, prompts_};
    auto editor = editor_test::opened_as<RelayEditor>(open_relays(request, network), code);
    if (editor) editor->window_opening();
    return editor;
  }

  // The relay file's bytes as they are on disk now, so checks see only what the editor has
  // written.
  std::string relays() const { return bytes_of(work_ / names::kRelays); }
  // Entries count from 1 inside a set, so entry 600 of set 64 starts at relay_set_offset(64) + 599
  // * sizeof(RelayEntry).
  RelayEntry entry_of(const std::string& bytes, int set, int entry) const {
    return record_at<RelayEntry>(
        bytes, settingsfiles::relay_set_offset(set) + (entry - 1) * sizeof(RelayEntry));
  }
  // True while either of the two work copies kept beside the relay file exists.
  bool work_copies_exist() const {
    return std::filesystem::exists(work_ / "W_RELAY.$P$") ||
           std::filesystem::exists(work_ / "W_RELAY.$C$");
  }

  std::filesystem::path work_;
  editor_test::ScriptedPrompts prompts_;
};

// First with no relay files at all, then with a file cut to 64 sets: both must end at the full
// size with 65 sets, the older sets kept as they were.
TEST_F(RelayEditorTest, MissingFilesAreMadeNewAndOlderOnesGetTheLastSet) {
  {
    // The inner scope destroys the editor, so the checks after it see the files as leaving left
    // them.
    auto editor = open(0, 1);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(work_copies_exist());
  }
  const std::string made = relays();
  ASSERT_EQ(made.size(), settingsfiles::kRelayFileSize);
  EXPECT_EQ(record_at<RelayFileHead>(made, 0).set_count, 65);
  // The last entry of the last set shows the defaults a new file gets: node 1, word count 1, no
  // execute.
  const RelayEntry fresh = entry_of(made, 64, 600);
  EXPECT_EQ(fresh.node, 1);
  EXPECT_EQ(fresh.word_count, 1);
  EXPECT_EQ(fresh.execute, 0);
  // 5330 bytes of zeros is 65 comments of 82 bytes each; the older comments file below holds 64 of
  // them, 5248 bytes.
  EXPECT_EQ(bytes_of(work_ / names::kRelayComments), std::string(5330, '\0'));
  EXPECT_FALSE(work_copies_exist()) << "leaving removes the work copies";

  // An older pair: 64 sets and 64 comments.
  std::string older = made.substr(0, settingsfiles::relay_set_offset(64));
  const std::int16_t count = 64;
  // The head's set count is the 16-bit value at byte 10, so writing 64 there makes the cut file
  // claim 64 sets.
  std::memcpy(&older[10], &count, sizeof count);
  testsupport::write_file(work_ / names::kRelays, older);
  testsupport::write_file(work_ / names::kRelayComments, std::string(5248, 'c'));
  ASSERT_TRUE(open(1, 1));
  const std::string completed = relays();
  ASSERT_EQ(completed.size(), settingsfiles::kRelayFileSize);
  EXPECT_EQ(record_at<RelayFileHead>(completed, 0).set_count, 65);
  // The first 12 bytes are left out because the head's set count changes from 64 to 65; every byte
  // after the head, up to the old length, must stay the same.
  EXPECT_EQ(completed.substr(0, older.size() - 0).substr(12), older.substr(12))
      << "the 64 sets stay";
  // The added set's entry 1 has node 0, not the 1 a newly made file gets, while its entry 600
  // still gets word count 1.
  EXPECT_EQ(entry_of(completed, 64, 1).node, 0) << "the added set has node 0";
  EXPECT_EQ(entry_of(completed, 64, 600).word_count, 1);
  // Completion appends one 82-byte empty comment: 5248 + 82 = 5330.
  EXPECT_EQ(bytes_of(work_ / names::kRelayComments),
            std::string(5248, 'c') + std::string(82, '\0'));
}

// A relay file whose start reads as another version is refused with kOtherVersion, keeps its bytes
// unchanged, and leaves no work copies behind.
TEST_F(RelayEditorTest, AnotherVersionIsRefusedAndLeftAlone) {
  std::string other(settingsfiles::relay_set_offset(64), '\0');
  std::memcpy(other.data(), "2.7", 3);
  testsupport::write_file(work_ / names::kRelays, other);
  std::int16_t code = 0;
  EXPECT_FALSE(open(0, 1, 3, &code));
  EXPECT_EQ(code, editorkit::kOtherVersion);
  // opening_code turns the editor's own code into what netsetup returns.
  EXPECT_EQ(identity().opening_code(code), 1) << "netsetup gives 1 for every failure at opening";
  EXPECT_EQ(relays(), other) << "not completed: it is not ours to change";
  EXPECT_FALSE(work_copies_exist());
}

// Two rows are filled on VOLKA 5, and each shown row's range and notation are compared with their
// expected texts; row 2, left as it was, shows blank notation.
TEST_F(RelayEditorTest, RowsShowTheRangeAndTheMainProgramsNotation) {
  auto editor = open(0, 5);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->volka_number(), 5);
  // first_word_left is called after each row's edits so that the row is checked and its texts are
  // built again from the new values.
  editor->set_execute(0, true);
  editor->set_word_count(0, 3);
  editor->set_first_word(0, 10);
  editor->first_word_left();
  editor->set_execute(1, true);
  editor->set_word_count(1, 16);
  editor->set_area(1, settingsfiles::kRelayAreaWL);
  editor->set_node(1, 12);
  editor->first_word_left();

  struct Row {
    int row;
    const char* range_from;
    const char* range_to;
    const char* notation_from;
    const char* notation_to;
  };
  const Row expected[] = {
      {0, "1R100", "1R12F", "5M0     ", "5M2F    "},
      {1, "12L0", "12L15F", "5M30    ", "5M18F   "},
      {2, "1R0", "1RF", "        ", "        "},  // word 0 is written without its 0
  };
  for (const Row& e : expected) {
    const ShownRow row = editor->row(e.row);
    EXPECT_EQ(row.range.from, e.range_from) << "row " << e.row;
    EXPECT_EQ(row.range.to, e.range_to) << "row " << e.row;
    EXPECT_EQ(row.notation.from, e.notation_from) << "row " << e.row;
    EXPECT_EQ(row.notation.to, e.notation_to) << "row " << e.row;
    EXPECT_FALSE(row.error);
  }
  EXPECT_EQ(editor->status(), "");

  // Further down, the running word counts what lies above.
  editor->scroll(editorkit::ScrollAction::line_down);
  EXPECT_EQ(editor->row(0).entry, 2);
  EXPECT_EQ(editor->row(0).notation.from, "5M30    ");
}

// With entries 596 to 600 shown, row 4 is entry 600; word 890 puts its range off the device, so
// the row is marked, its range text is cleared and the status names the fault.
TEST_F(RelayEditorTest, ARelayRangeOffTheDeviceBlocksTheChangeOfNumber) {
  auto editor = open(0, 3);
  ASSERT_TRUE(editor);
  editor->scroll(editorkit::ScrollAction::thumb, 596);
  ASSERT_EQ(editor->first_entry(), 596);
  editor->set_first_word(4, 890);  // entry 600, WR: R relays end at word 886
  editor->first_word_left();
  EXPECT_TRUE(editor->row(4).error);
  EXPECT_EQ(editor->row(4).range.from, "");
  EXPECT_EQ(editor->status(), kRangeText);

  // While a row is in error, choosing another VOLKA number is refused and the list shows 3 again;
  // once word 886 clears the error, the change is taken.
  editor->choose_volka_number(4);
  EXPECT_EQ(editor->volka_number(), 3) << "the list goes back";
  EXPECT_EQ(editor->status(), kRangeText);

  editor->set_first_word(4, 886);
  editor->first_word_left();
  EXPECT_FALSE(editor->row(4).error);
  editor->choose_volka_number(4);
  EXPECT_EQ(editor->volka_number(), 4);
  EXPECT_EQ(editor->first_entry(), 1) << "a new number starts at entry 1";
  EXPECT_EQ(editor->command_select(), editorkit::Leaving::stay) << "changed: the question comes";
}

// Each case gives a mode, number and network with the set, local flag and select command expected,
// and what save-and-exit returns: mode 0 brings -3 up to 1 and 99 down to 64, mode 1 returns 0,
// mode 2 keeps the number it is given.
TEST_F(RelayEditorTest, EachModeOpensItsSetAndReturnsItsNumber) {
  struct Case {
    std::int16_t mode;
    std::int16_t number;
    int network;
    bool local;
    int volka;
    bool select_command;
    std::int16_t after_save_and_exit;
  };
  const Case cases[] = {
      {0, -3, 3, false, 1, true, 1}, {0, 99, 3, false, 64, true, 64},
      {1, 9, 4, false, 1, false, 0},  // a modem connection: the VOLKA numbers as in mode 0
      {1, 9, 5, true, 1, false, 0},   // any other: set 0 alone
      {2, 7, 3, false, 7, false, 7},  // the modem editor's site
  };
  for (const Case& c : cases) {
    auto editor = open(c.mode, c.number, c.network);
    ASSERT_TRUE(editor) << "mode " << c.mode;
    EXPECT_EQ(editor->local_mode(), c.local) << "mode " << c.mode;
    EXPECT_EQ(editor->volka_number(), c.volka) << "mode " << c.mode;
    EXPECT_EQ(editor->has_select_command(), c.select_command) << "mode " << c.mode;
    EXPECT_EQ(editor->command_save_and_exit(), editorkit::Leaving::leave);
    EXPECT_EQ(editor->result(), c.after_save_and_exit) << "mode " << c.mode;
  }
  // Select in mode 0 returns the chosen VOLKA number; a plain exit in mode 2 returns 0.
  auto picker = open(0, 5);
  picker->choose_volka_number(12);
  EXPECT_EQ(picker->command_select(), editorkit::Leaving::leave);
  EXPECT_EQ(picker->result(), 12);
  auto exited = open(2, 7);
  EXPECT_EQ(exited->command_exit(), editorkit::Leaving::leave);
  EXPECT_EQ(exited->result(), 0);
}

// In local mode the row and set comments land in set 0, set 1 stays untouched, and the set comment
// starts the comments file ending in a zero byte.
TEST_F(RelayEditorTest, LocalModeEditsSetZeroAndItsComment) {
  auto editor = open(1, 1, 3);
  ASSERT_TRUE(editor && editor->local_mode());
  editor->set_set_comment("Line 1");
  editor->set_execute(0, true);
  editor->set_row_comment(0, "Tank level");
  editor->command_save();
  EXPECT_EQ(editor->status(), "Saved");
  const std::string saved = relays();
  const RelayEntry entry = entry_of(saved, 0, 1);
  EXPECT_EQ(entry.execute, 1);
  EXPECT_STREQ(entry.comment, "Tank level");
  EXPECT_EQ(entry_of(saved, 1, 1).execute, 0);
  EXPECT_EQ(bytes_of(work_ / names::kRelayComments).substr(0, 7), std::string("Line 1\0", 7));
}

// First word 5000 makes the set invalid: saving asks SaveAnyway, and answering no leaves the file
// as it was.
TEST_F(RelayEditorTest, SaveOfAnInvalidSetAsksAndExitAnsweredNoKeepsTheFiles) {
  auto editor = open(0, 2);
  ASSERT_TRUE(editor);
  const std::string before = relays();
  editor->set_first_word(0, 5000);
  editor->first_word_left();
  prompts_.answer({Answer::no});
  editor->command_save();
  EXPECT_EQ(prompts_.names().back(), "SaveAnyway");
  EXPECT_EQ(relays(), before) << "No saves nothing";

  // Leaving asks whether to quit with the error, then whether to save.
  prompts_.answer({Answer::yes, Answer::no});
  EXPECT_EQ(editor->command_exit(), editorkit::Leaving::leave);
  EXPECT_EQ(prompts_.names(),
            (std::vector<std::string>{"SaveAnyway", "QuitAnyway", "SaveChanges"}));
  EXPECT_EQ(relays(), before);
  EXPECT_FALSE(work_copies_exist());
  EXPECT_EQ(editor->result(), 0);
}

TEST_F(RelayEditorTest, TheRowsScrollWithinTheSetAndTabbingWalksThem) {
  auto editor = open(0, 1);
  ASSERT_TRUE(editor);
  struct Step {
    editorkit::ScrollAction action;
    int thumb;
    int first;
  };
  // Page moves are five entries (1 to 6); page up at the top stays at 1; page down from 594 stops
  // at 596, because five rows from 596 end on entry 600; `other` changes nothing.
  const Step steps[] = {
      {editorkit::ScrollAction::page_up, 0, 1},     {editorkit::ScrollAction::page_down, 0, 6},
      {editorkit::ScrollAction::line_down, 0, 7},   {editorkit::ScrollAction::thumb, 594, 594},
      {editorkit::ScrollAction::page_down, 0, 596}, {editorkit::ScrollAction::other, 0, 596}};
  for (const Step& step : steps) {
    editor->scroll(step.action, step.thumb);
    EXPECT_EQ(editor->first_entry(), step.first);
  }
  // Tabbing forward past entry 600 fails; tabbing backward succeeds and moves the first shown
  // entry from 596 to 595.
  EXPECT_FALSE(editor->tab_forward()) << "entry 600 is the last";
  EXPECT_TRUE(editor->tab_backward());
  EXPECT_EQ(editor->first_entry(), 595);

  // A row changed before scrolling reaches the work copy at its offset.
  editor->set_row_comment(0, "kept");
  editor->scroll(editorkit::ScrollAction::line_up);
  const auto copy = bytes_of(work_ / "W_RELAY.$P$");
  EXPECT_STREQ(entry_of(copy, 1, 595).comment, "kept");
  EXPECT_TRUE(editor->changed());
}

}  // namespace
