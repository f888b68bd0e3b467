/*
 * Edits the word-message file through a work copy in the work folder. open_messages reads or
 * creates the file under its lock, checks its version, builds a MessageEditor and copies the bytes
 * to the work copy; the calls must run as make_work_copy, then add_first_number if needed, then
 * start_at, since each depends on numbers_. One number at a time is held in edited_, with taken_
 * as its last written state, and take_window writes it back only when the two differ. Adding grows
 * the work copy and its head count; deleting only lowers numbers_, so save_file cuts the copy and
 * patches the count before replacing the real file under the same lock.
 */
#include "messages/message_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filelock/file_lock.h"
#include "settingsfiles/file_names.h"

namespace msgop {
namespace {

using editorkit::Answer;
using editorkit::Box;
using editorkit::Buttons;
using editorkit::Icon;
using editorkit::OpeningFailure;
using editorkit::SaveOutcome;
using settingsfiles::WordMessageHead;
namespace names = settingsfiles::names;

// Byte position of the head's count; add_number and save_file patch only the count's bytes there.
constexpr std::size_t kCountOffset = offsetof(WordMessageHead, count);

// A head with the current header and the given count, used whole as the contents of a file that
// has to be created (count 0).
std::string head_bytes(std::int16_t count) {
  const WordMessageHead head{settingsfiles::current_header(), count};
  return std::string(reinterpret_cast<const char*>(&head), sizeof head);
}

// A zeroed message whose rows all carry the no-background flag, so a fresh or added number shows
// no background colour.
std::unique_ptr<WordMessage> new_message() {
  auto message = std::make_unique<WordMessage>();
  std::memset(message.get(), 0, sizeof *message);
  for (MessageRow& row : message->rows) row.background_flag = settingsfiles::kNoBackground;
  return message;
}

OpeningFailure failed(const char* text) {
  return OpeningFailure{editorkit::kOpeningFailedAsOne, editorkit::error_box(text)};
}

}  // namespace

const editorkit::EditorIdentity& identity() {
  static const editorkit::EditorIdentity id{"msgop", kCaption, "msgop", "msgopCLASS", 102, 1, true};
  return id;
}

editorkit::Opened open_messages(const editorkit::OpeningRequest& request) {
  // The work-copy failure below returns without setting this, so that case reports the read
  // failure.
  editorkit::Opened opened = failed(editorkit::text::kFailedToRead);
  request.prompts.busy(kCaption, kLoading, [&] {
    const auto path = request.folder.file(names::kWordMessages);
    // Read and created under msgop_DAT, the lock its readers take.
    const auto file =
        editorkit::read_or_create_locked(path, filelock::kWordMessagesLock, head_bytes(0));
    // A file that could not be created is a write failure; any other failure is a read failure.
    if (!file) {
      opened = failed(file.failure == editorkit::SettingsFile::Failure::not_created
                          ? editorkit::text::kFailedToWrite
                          : editorkit::text::kFailedToRead);
      return;
    }
    const MessagesHead head = read_head(file.bytes);
    if (!head.version_ok) {
      // A version mismatch opens nothing; the outcome is whatever the version check gives for
      // these bytes.
      opened = *editorkit::check_version(file.bytes);
      return;
    }
    // The count the head states becomes in_file_, while numbers_ comes from the whole records: a
    // head saying 5 over bytes holding 3 gives in_file_ 5 and numbers_ 3.
    auto editor = std::make_unique<MessageEditor>(request, head.count);
    if (!editor->make_work_copy(file.bytes)) return;
    // A file holding no whole number, such as one just created with count 0, gets number 1 added
    // to its work copy.
    if (head.whole == 0 && !editor->add_first_number()) {
      opened = failed(kAddFailed);
      return;
    }
    editor->start_at(request.mode, request.number);
    opened = std::unique_ptr<editorkit::EditorSession>(std::move(editor));
  });
  return opened;
}

MessageEditor::MessageEditor(const editorkit::OpeningRequest& request, int count_in_file)
    : EditorSession(msgop::identity(), static_cast<editorkit::Mode>(request.mode), request.prompts),
      folder_(request.folder),
      in_file_(count_in_file),
      edited_(new_message()),
      taken_(new_message()) {}

editorkit::fs::path MessageEditor::work_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kWordMessages, editorkit::kSettingsCopy));
}

platform::Status MessageEditor::make_work_copy(const std::string& messages) {
  // Only records the bytes hold whole count as numbers the editor can show.
  numbers_ = read_head(messages).whole;
  return work_copies().make(work_copy(), messages);
}

bool MessageEditor::write_number(int number, const WordMessage& message) {
  return static_cast<bool>(editorkit::write_at(
      work_copy(), settingsfiles::word_message_offset(number), &message, sizeof message));
}

// The blank record is written before any count change, and the head count is raised only past
// in_file_: after deleting 5 of 5, re-adding writes number 5 again but leaves the count at 5. Any
// failure leaves numbers_ as it was.
bool MessageEditor::add_number() {
  const int added = numbers_ + 1;
  if (added > kMaxNumbers || !write_number(added, *new_message())) return false;
  if (added > in_file_) {
    const auto count = static_cast<std::int16_t>(added);
    if (!editorkit::write_at(work_copy(), kCountOffset, &count, sizeof count)) return false;
    in_file_ = added;
  }
  numbers_ = added;
  return true;
}

bool MessageEditor::add_first_number() {
  return numbers_ == 0 && add_number();
}

void MessageEditor::start_at(std::int16_t mode, std::int16_t number) {
  // Picker mode opens the requested number kept within 1 to numbers_; every other mode opens
  // number 1.
  current_ = mode == static_cast<std::int16_t>(editorkit::Mode::picker)
                 ? editorkit::clamp_number(number, 1, numbers_)
                 : 1;
}

bool MessageEditor::read_number(int number) {
  // Read into a fresh message so a failed read leaves edited_ and taken_ untouched; on success
  // taken_ matches edited_, so take_window writes nothing until the user edits.
  auto message = new_message();
  if (!editorkit::read_at(work_copy(), settingsfiles::word_message_offset(number), message.get(),
                          sizeof *message)) {
    return false;
  }
  *taken_ = *message;
  edited_ = std::move(message);
  return true;
}

void MessageEditor::window_opening() {
  lines_.clear();
  bool read = true;
  for (int n = 1; n <= numbers_; ++n) {
    char comment[sizeof(WordMessage::comment)] = {};
    // read_at comes first so every number is still read and listed after an earlier failure; a
    // failed read lists the zeroed comment and marks the whole pass failed.
    read = editorkit::read_at(work_copy(), settingsfiles::word_message_offset(n), comment,
                              sizeof comment) &&
           read;
    lines_.push_back(
        editorkit::list_line(n, editorkit::field_text(editorkit::text_of(comment), kTextChars)));
  }
  if (!read || !read_number(current_)) set_status(editorkit::text::kFailedToRead);
  first_ = 1;
}

std::string MessageEditor::comment() const {
  return editorkit::field_text(editorkit::text_of(edited_->comment), kTextChars);
}

ShownRow MessageEditor::row(int r) const {
  // Window row r shows data value first_ - 1 + r: first_ 1 and r 0 give value 0, first_ 4088 and r
  // 9 give value 4096.
  const int value = first_ - 1 + r;
  const MessageRow& row = edited_->rows[value];
  return ShownRow{value, editorkit::field_text(editorkit::text_of(row.text), kTextChars),
                  row.colour, row.background_flag == settingsfiles::kBackgroundApplies,
                  row.background};
}

void MessageEditor::set_comment(std::string text) {
  editorkit::set_field(edited_->comment, text);
}

void MessageEditor::set_row_text(int r, std::string text) {
  editorkit::set_field(edited_->rows[first_ - 1 + r].text, text);
}

void MessageEditor::choose_character_colour(int colour) {
  editing_ = Editing::colours;
  // Colours are numbered 0 to 7; choosing one switches to colour editing.
  character_colour_ = std::clamp(colour, 0, 7);
}

void MessageEditor::choose_background_colour(int colour) {
  editing_ = Editing::colours;
  background_colour_ = std::clamp(colour, 0, 7);
  // Choosing a background colour also turns the background on.
  background_ = true;
}

void MessageEditor::choose_background(bool yes) {
  editing_ = Editing::colours;
  // A background colour of -1 means none was chosen yet, so turning the background on picks white.
  if (yes && background_colour_ < 0) background_colour_ = settingsfiles::colour::kWhite;
  background_ = yes;
}

void MessageEditor::paint_row(int r) {
  // In character mode a click on a row's drawing paints nothing.
  if (editing_ != Editing::colours) return;
  MessageRow& row = edited_->rows[first_ - 1 + r];
  row.colour = static_cast<std::int16_t>(character_colour_);
  // With the background off, the flag and the colour are both written as 0.
  row.background_flag = background_ ? settingsfiles::kBackgroundApplies : 0;
  row.background = static_cast<std::int16_t>(background_ ? background_colour_ : 0);
}

bool MessageEditor::take_window() {
  // The list line is refreshed from the comment even when nothing needs writing.
  lines_[static_cast<std::size_t>(current_ - 1)] = editorkit::list_line(current_, comment());
  // A bytewise match with the last written state skips the write, and changed_ is set only after a
  // write succeeds.
  if (std::memcmp(edited_.get(), taken_.get(), sizeof(WordMessage)) == 0) return true;
  if (!write_number(current_, *edited_)) {
    set_status(editorkit::text::kFailedToWrite);
    return false;
  }
  *taken_ = *edited_;
  changed_ = true;
  return true;
}

void MessageEditor::choose_number(int number) {
  // Numbers out of range, and the one already shown, are ignored; the view goes back to row 1 only
  // when change_current reports success.
  if (number < 1 || number > numbers_ || number == current_) return;
  if (change_current(current_, number, editorkit::text::kFailedToSaveFile,
                     [this] { return read_number(current_); })) {
    first_ = 1;
  }
}

void MessageEditor::scroll(editorkit::ScrollAction action, int thumb) {
  const int next = editorkit::scrolled(kScroll, first_, action, thumb);
  // Nothing moves when the position is unchanged or the shown number could not be written back.
  if (next == first_ || !take_window()) return;
  first_ = next;
  // Rereading after the move makes taken_ the state just written.
  if (!read_number(current_)) set_status(editorkit::text::kFailedToRead);
}

bool MessageEditor::tab_forward() {
  // A failed write-back only sets the status; the rows still move, and the ends are first row 4088
  // going down and row 1 going up.
  if (!take_window()) set_status(editorkit::text::kFailedToSaveFile);
  if (first_ >= kLastFirstRow) return false;
  ++first_;
  return true;
}

bool MessageEditor::tab_backward() {
  if (!take_window()) set_status(editorkit::text::kFailedToSaveFile);
  if (first_ <= 1) return false;
  --first_;
  return true;
}

void MessageEditor::command_add() {
  if (!can_add()) return;
  // The shown number is written back first, so its edits are not lost when the new number becomes
  // current.
  if (!take_window()) {
    set_status(editorkit::text::kFailedToSaveFile);
    return;
  }
  if (!add_number()) {
    set_status(kAddFailed);
    return;
  }
  lines_.push_back(editorkit::list_line(numbers_, ""));
  current_ = numbers_;
  if (!read_number(current_)) set_status(editorkit::text::kFailedToRead);
  first_ = 1;
  changed_ = true;
}

void MessageEditor::command_delete() {
  if (!can_delete()) return;
  char question[64];
  // Only the last number is ever deleted, so the question names numbers_.
  std::snprintf(question, sizeof question, "Do you want to delete Message No. [%d]?", numbers_);
  if (prompts().show(Box{kCaption, question, Icon::warning, Buttons::yes_no, true,
                         "DeleteNumber"}) != Answer::yes) {
    return;
  }
  lines_.pop_back();
  // Only when the last number is shown does the view move to the one before it; other numbers keep
  // their place.
  if (current_ == numbers_) {
    // The deleted number's changes go with it; its record stays in the
    // work copy until the next save.
    current_ = numbers_ - 1;
    if (!read_number(current_)) set_status(editorkit::text::kFailedToRead);
    first_ = 1;
  }
  --numbers_;
  changed_ = true;
}

bool MessageEditor::save_file() {
  const auto copy = editorkit::read_whole(work_copy());
  if (!copy) return false;
  std::string bytes;
  // After deletes, e.g. in_file_ 5 and numbers_ 3, the copy is cut where record 4 would start and
  // the count becomes 3; min keeps the cut within a short copy.
  if (numbers_ < in_file_) {
    // Numbers were deleted: the file is written anew with the ones left.
    bytes =
        copy->substr(0, std::min(copy->size(), settingsfiles::word_message_offset(numbers_ + 1)));
    const auto count = static_cast<std::int16_t>(numbers_);
    std::memcpy(&bytes[kCountOffset], &count, sizeof count);
  } else {
    bytes = *copy;
  }
  return static_cast<bool>(editorkit::replace_locked(folder_.file(names::kWordMessages), bytes,
                                                     filelock::kWordMessagesLock));
}

SaveOutcome MessageEditor::save(editorkit::SaveReason) {
  // The shown number is written first; any failure returns before changed_ is cleared.
  if (!take_window()) return SaveOutcome::failed;
  bool saved = false;
  prompts().busy(kCaption, kSaving, [&] { saved = save_file(); });
  if (!saved) return SaveOutcome::failed;
  changed_ = false;
  return SaveOutcome::saved;
}

}  // namespace msgop
