// The word-message editor on its model: numbers added and deleted, the
// save that writes the file anew with fewer numbers, the colours.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "editor_test_support.h"
#include "filelock/file_lock.h"
#include "messages/message_editor.h"
#include "settingsfiles/file_names.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace {

using namespace msgop;
using editor_test::Answer;
using editor_test::bytes_of;
using editor_test::record_at;
using settingsfiles::WordMessageHead;
namespace names = settingsfiles::names;

// Each test gets its own work folder holding a location ini, and a ScriptedPrompts that records
// the prompts and busy texts shown and answers questions in the order queued.
class MessageEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = testsupport::make_temp_dir("work");
    editor_test::write_location_ini(work_);
  }

  // Opens the editor through open_messages on the given mode and number; window_opening is called
  // only when a MessageEditor actually came back, so a failed opening returns null.
  std::unique_ptr<MessageEditor> open(std::int16_t mode = 1, std::int16_t number = 1) {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work_), mode, number, prompts_};
    auto editor = editor_test::opened_as<MessageEditor>(open_messages(request));
    if (editor) editor->window_opening();
    return editor;
  }

  // Reads the count field of the head record at the start of the word-message file, read afresh
  // from disk on each call.
  int count_in_file() const {
    return record_at<WordMessageHead>(bytes_of(work_ / names::kWordMessages), 0).count;
  }
  std::size_t file_size() const { return bytes_of(work_ / names::kWordMessages).size(); }

  // A file of `count` numbers, number n commented "No. n".
  void write_numbers(int count) {
    auto editor = open();
    ASSERT_TRUE(editor);
    for (int n = 1; n <= count; ++n) {
      // The editor opens with number 1 already present, so only numbers 2 onward are added; a
      // count of 10 adds nine.
      if (n > 1) editor->command_add();
      editor->set_comment("No. " + std::to_string(n));
    }
    editor->command_save();
    ASSERT_EQ(editor->status(), "Saved");
    editor->command_exit();
  }

  std::filesystem::path work_;
  editor_test::ScriptedPrompts prompts_;
};

// A missing file is created empty (count 0) while the editor still shows number 1; only the save
// writes that number, and the file then ends exactly where number 2 would begin.
TEST_F(MessageEditorTest, AMissingFileOpensWithNumberOneWhichTheFirstSaveKeeps) {
  auto editor = open();
  ASSERT_TRUE(editor);
  EXPECT_EQ(prompts_.busy_texts, std::vector<std::string>{kLoading})
      << "loading runs behind the wait window";
  EXPECT_EQ(count_in_file(), 0) << "created empty";
  EXPECT_EQ(editor->numbers(), 1);
  EXPECT_EQ(editor->row(0).text, "");
  EXPECT_FALSE(editor->row(0).background) << "a new number has no background";
  EXPECT_FALSE(editor->can_delete());
  editor->set_row_text(1, "Running");
  editor->command_save();
  EXPECT_EQ(prompts_.busy_texts.back(), kSaving);
  EXPECT_EQ(count_in_file(), 1);
  EXPECT_EQ(file_size(), settingsfiles::word_message_offset(2));
  const auto message = std::make_unique<WordMessage>(record_at<WordMessage>(
      bytes_of(work_ / names::kWordMessages), settingsfiles::word_message_offset(1)));
  EXPECT_STREQ(message->rows[1].text, "Running");
  EXPECT_EQ(message->rows[4096].background_flag, settingsfiles::kNoBackground);
}

TEST_F(MessageEditorTest, DeletingNumbersAndSavingWritesTheFileAnewWithFewer) {
  write_numbers(10);
  ASSERT_EQ(count_in_file(), 10);
  auto editor = open(0, 10);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->current(), 10);
  // The four deletes take these answers in order: Yes deletes 10, No keeps 9, then Yes and Yes
  // delete 9 and 8, leaving 7 numbers.
  prompts_.answer({Answer::yes, Answer::no, Answer::yes, Answer::yes});
  editor->command_delete();
  EXPECT_EQ(prompts_.shown.back().text, "Do you want to delete Message No. [10]?");
  EXPECT_EQ(editor->current(), 9) << "the one before becomes current";
  editor->command_delete();  // answered No
  EXPECT_EQ(editor->numbers(), 9);
  editor->command_delete();
  editor->command_delete();
  EXPECT_EQ(editor->numbers(), 7);
  EXPECT_EQ(editor->list_lines().back(), "  7 :No. 7");
  editor->command_save();
  EXPECT_EQ(count_in_file(), 7);
  // Seven numbers leave the rewritten file ending at number 8's offset, shorter than the
  // ten-number file it replaced.
  EXPECT_EQ(file_size(), settingsfiles::word_message_offset(8));
}

TEST_F(MessageEditorTest, ANumberDeletedAndAddedAgainIsNewAndEmpty) {
  write_numbers(10);
  auto editor = open(0, 10);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->comment(), "No. 10");
  // Text typed into row 0 before the delete must not come back when the number is added again.
  editor->set_row_text(0, "typed");
  prompts_.answer({Answer::yes});
  editor->command_delete();
  editor->command_add();
  EXPECT_EQ(editor->current(), 10);
  EXPECT_EQ(editor->comment(), "");
  EXPECT_EQ(editor->row(0).text, "");
  EXPECT_EQ(editor->list_lines().back(), " 10 :");
}

TEST_F(MessageEditorTest, ColoursAreChosenAndPaintedOntoRows) {
  auto editor = open();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->editing(), Editing::characters);
  editor->paint_row(0);
  EXPECT_EQ(editor->row(0).colour, 0) << "typing mode paints nothing";
  // Switching background on also switches to colour editing; with no background colour chosen yet,
  // the background is white.
  editor->choose_background(true);
  EXPECT_EQ(editor->editing(), Editing::colours);
  EXPECT_EQ(editor->background_colour(), settingsfiles::colour::kWhite)
      << "Yes before any colour is white";
  editor->choose_character_colour(settingsfiles::colour::kRed);
  editor->paint_row(2);
  ShownRow row = editor->row(2);
  EXPECT_EQ(row.colour, settingsfiles::colour::kRed);
  EXPECT_TRUE(row.background);
  EXPECT_EQ(row.background_colour, settingsfiles::colour::kWhite);
  editor->choose_background_colour(settingsfiles::colour::kCyan);
  // Cyan is chosen but background is then switched off, so row 3 gets neither the flag nor a
  // colour.
  editor->choose_background(false);
  editor->paint_row(3);
  row = editor->row(3);
  EXPECT_FALSE(row.background);
  EXPECT_EQ(row.background_colour, 0);
  EXPECT_TRUE(editor->take_window());
  EXPECT_TRUE(editor->changed());
}

TEST_F(MessageEditorTest, TheRowsEndAtDataValue4096) {
  auto editor = open();
  ASSERT_TRUE(editor);
  // The thumb at 4088 is the last position: row 9 then shows value 4096, page down stays at 4088
  // and Tab cannot scroll further, while page up goes ten rows back to 4078.
  editor->scroll(editorkit::ScrollAction::thumb, 4088);
  EXPECT_EQ(editor->first_row(), 4088);
  EXPECT_EQ(editor->row(9).value, 4096);
  editor->scroll(editorkit::ScrollAction::page_down);
  EXPECT_EQ(editor->first_row(), 4088);
  EXPECT_FALSE(editor->tab_forward());
  editor->scroll(editorkit::ScrollAction::page_up);
  EXPECT_EQ(editor->first_row(), 4078);
  EXPECT_TRUE(editor->tab_backward());
  EXPECT_EQ(editor->row(0).value, 4076);
}

// The save takes the lock the file's readers take, and no other.
TEST_F(MessageEditorTest, SavingWaitsForTheReadersOfTheFile) {
  auto editor = open();
  ASSERT_TRUE(editor);
  editor->set_comment("saved");
  ASSERT_TRUE(editor->take_window());

  // The bit-text editor's lock held elsewhere does not hold the save up.
  testsupport::Pipe got, go;
  // Starts a child that holds the read side of the named lock, signals got once holding, waits on
  // go, and exits 0 only if the lock was still held at the end.
  auto holder = [&](const char* lock) {
    return std::make_unique<testsupport::Child>([&, lock] {
      filelock::FileLock held(lock, filelock::Side::read);
      got.send();
      go.receive(60000);
      return held.held() ? 0 : 1;
    });
  };
  auto bit_texts = holder(filelock::kBitTextsLock);
  ASSERT_TRUE(got.receive(30000));
  editor->command_save();
  EXPECT_EQ(editor->status(), "Saved");
  go.send();
  EXPECT_EQ(bit_texts->wait(), 0);

  // A reader of W_WRDMSG.PLC does.
  editor->set_comment("saved again");
  auto reader = holder(filelock::kWordMessagesLock);
  ASSERT_TRUE(got.receive(30000));
  // The save runs on its own thread so the test can watch it block; its kernel thread id is stored
  // for the /proc check.
  std::atomic<pid_t> saver{0};
  std::thread save([&] {
    saver = static_cast<pid_t>(::syscall(SYS_gettid));
    editor->command_save();
  });
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        // The thread counts as waiting once the first number in its /proc syscall file is the
        // futex call number; before the id is stored there is nothing to read.
        if (saver == 0) return false;
        std::ifstream in("/proc/self/task/" + std::to_string(saver.load()) + "/syscall");
        long number = -1;
        return static_cast<bool>(in >> number) && number == SYS_futex;
      },
      10000))
      << "the save waits for the lock";
  // While the save waits, the file still holds the first save's comment.
  EXPECT_EQ(
      record_at<settingsfiles::WordMessage>(bytes_of(work_ / names::kWordMessages), 12).comment,
      std::string("saved"));
  // Releasing the reader lets the blocked save finish.
  go.send();
  save.join();
  EXPECT_EQ(reader->wait(), 0);
  EXPECT_EQ(editor->status(), "Saved");
}

}  // namespace
