// A message saved in the editor is what the main program's message library
// gives for its number and value.
#include <gtest/gtest.h>

#include "commonlib/library.h"
#include "editor_test_support.h"
#include "messagerun/messagerun.h"
#include "messages/message_editor.h"

namespace {

TEST(MessageEndToEndTest, ASavedMessageIsWhatTheMessageLibraryGives) {
  const auto work = testsupport::make_temp_dir("work");
  editor_test::write_location_ini(work);
  editor_test::ScriptedPrompts prompts;
  {
    editorkit::OpeningRequest request{editorkit::WorkFolder(work), 1, 1, prompts};
    auto editor = editor_test::opened_as<msgop::MessageEditor>(msgop::open_messages(request));
    ASSERT_TRUE(editor);
    editor->window_opening();
    // Adding makes number 2 current, so the row written below belongs to number 2.
    editor->command_add();
    ASSERT_EQ(editor->current(), 2);
    // With the first row at 101, row 2 is data value 102, the value read back below.
    editor->scroll(editorkit::ScrollAction::thumb, 101);
    editor->set_row_text(2, "Tank full");
    editor->choose_character_colour(settingsfiles::colour::kRed);
    editor->choose_background_colour(settingsfiles::colour::kYellow);
    editor->paint_row(2);
    editor->command_save();
    ASSERT_EQ(editor->status(), "Saved");
    editor->command_exit();
  }
  // The library is pointed at the same work folder before WordMsgInit reads the file.
  commonlib_W_vSetWorkFolder(work.c_str());
  ASSERT_EQ(WordMsgInit(), WORDMSG_READY);
  MessageRow row{};
  ASSERT_EQ(WordMsgText(2, 102, &row), WORDMSG_READY);
  EXPECT_STREQ(row.text, "Tank full");
  EXPECT_EQ(row.colour, settingsfiles::colour::kRed);
  EXPECT_EQ(row.background_flag, settingsfiles::kBackgroundApplies);
  EXPECT_EQ(row.background, settingsfiles::colour::kYellow);
  // The next value was never written and reads as empty text, while number 3 was never added and
  // has no text at all.
  ASSERT_EQ(WordMsgText(2, 103, &row), WORDMSG_READY);
  EXPECT_STREQ(row.text, "");
  EXPECT_EQ(WordMsgText(3, 0, &row), WORDMSG_NO_TEXT);
}

}  // namespace
