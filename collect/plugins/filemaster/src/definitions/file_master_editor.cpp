/*
 * Edits the 600 user-file definitions and their comments through work copies, one definition at a
 * time. open_file_masters reads or creates both files under their locks, checks the definitions
 * file's version and makes the work copies. window_opening builds the in-memory name and comment
 * tables and loads the current definition into edited_ and taken_. The window's setters change
 * only edited_. take_window compares edited_ with taken_ and writes what changed into the work
 * copies, and save copies both work copies back over the real files under their locks. Changing
 * definition or moving the field rows goes through take_window first, so no edit is lost when the
 * view moves.
 */
#include "definitions/file_master_editor.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "definitions/name_check.h"
#include "filelock/file_lock.h"
#include "settingsfiles/file_names.h"

namespace filemaster {
namespace {

using editorkit::Answer;
using editorkit::Box;
using editorkit::Buttons;
using editorkit::Icon;
using editorkit::OpeningFailure;
using editorkit::SaveOutcome;
using settingsfiles::UserFileComment;
namespace field_type = settingsfiles::field_type;
namespace names = settingsfiles::names;

// Only the low 16 bits mean "none": 0xFFFF is at least kEvents (1600), so display_event_index maps
// it to list index 0.
constexpr std::int32_t kNoDisplayEvent = 0xFFFF;  // the low half alone

std::size_t definition_offset(int n) {
  return settingsfiles::user_file_offset(n);
}
// Comments are 1-based records packed from offset 0, with no header: comment 1 is at 0 and comment
// 3 at 2 * sizeof(UserFileComment).
std::size_t comment_offset(int n) {
  return static_cast<std::size_t>(n - 1) * sizeof(UserFileComment);
}

// Builds a complete definitions file in memory: zero bytes of the full file size, the current
// header at the front, and a fresh definition in each of the 600 slots. It is handed to
// read_or_create_locked as the content to create the file with.
std::string new_definitions_file() {
  std::string bytes(settingsfiles::kUserFileSize, '\0');
  const auto head = settingsfiles::current_header();
  std::memcpy(bytes.data(), &head, sizeof head);
  const UserFileDefinition fresh = new_definition();
  for (int n = 1; n <= kDefinitions; ++n)
    std::memcpy(&bytes[definition_offset(n)], &fresh, sizeof fresh);
  return bytes;
}

OpeningFailure failed(std::int16_t code) {
  return OpeningFailure{code, editorkit::error_box(editorkit::text::kFailedToRead)};
}

// Counts typed fields only up to the first kNone, so the types A, B, None, C count as 2;
// field_count is always set from this.
int leading_fields(const UserFileDefinition& definition) {
  int count = 0;
  while (count < kFields && definition.fields[count].type != field_type::kNone) ++count;
  return count;
}

// Accepts only text that is an int from its first byte to its last: "12" gives 12 and "-3" gives
// -3, while "", " 12" and "12a" give nothing.
std::optional<int> number_of(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A path whose existence check fails counts as absent, because the error code is read by nobody.
bool any_exists(const std::vector<editorkit::fs::path>& files) {
  std::error_code ec;
  return std::any_of(files.begin(), files.end(),
                     [&](const auto& f) { return editorkit::fs::exists(f, ec); });
}

}  // namespace

// Built once on first use and shared by every session.
const editorkit::EditorIdentity& identity() {
  static const editorkit::EditorIdentity id{
      "filemaster", "File Master", "filemaster", "filemasterCLASS", 104, 3, false, text::kChanged};
  return id;
}

// The whole struct is zeroed first, padding included, so the byte comparison in take_window sees
// only real changes. Then the record quantity is set to 1, the full event to the text "-1" (none)
// and the display event to none.
UserFileDefinition new_definition() {
  UserFileDefinition definition;
  std::memset(&definition, 0, sizeof definition);
  definition.record_quantity = 1;
  editorkit::set_field(definition.full_event, "-1");
  definition.display_event = kNoDisplayEvent;
  return definition;
}

// The part above the last hex digit is printed in decimal, not hex: event 5 gives "5", 31 gives
// "1" + "F" = "1F", 160 gives "10" + "0" = "100", and 1599 gives "99F".
std::string event_text(int event) {
  static const char* hex = "0123456789ABCDEF";
  const int word = event / 16;
  return (word != 0 ? std::to_string(word) : std::string()) + hex[event % 16];
}

// Matches the stored text against all 1600 event texts, so "1F" gives event 31 and index 32. "-1",
// or any text that matches none, gives 0.
int full_event_index(const UserFileDefinition& definition) {
  const std::string text = editorkit::text_of(definition.full_event);
  for (int event = 0; event < kEvents; ++event) {
    if (text == event_text(event)) return event + 1;
  }
  return 0;
}

// Reads the low 16 bits only: a stored 5 gives index 6, and 0xFFFF, or any other value of 1600 or
// more, gives 0.
int display_event_index(const UserFileDefinition& definition) {
  const int low = definition.display_event & 0xFFFF;
  return low < kEvents ? low + 1 : 0;
}

// The order matters. The definitions file is read first and its version checked, and a version
// failure returns the check's own result. Only then is the comments file read, created all zero if
// needed. Each read failure gives kSettingsFileFailed, and a failed work copy gives
// kWorkCopyFailed.
editorkit::Opened open_file_masters(const editorkit::OpeningRequest& request,
                                    Surroundings surroundings) {
  const auto definitions = editorkit::read_or_create_locked(
      request.folder.file(names::kUserFiles), filelock::kUserFilesLock, new_definitions_file());
  if (!definitions) return failed(editorkit::kSettingsFileFailed);
  if (auto other = editorkit::check_version(definitions.bytes)) return *other;
  const auto comments = editorkit::read_or_create_locked(
      request.folder.file(names::kUserFileComments), filelock::kUserFileCommentsLock,
      std::string(settingsfiles::kUserFileCommentsSize, '\0'));
  if (!comments) return failed(editorkit::kSettingsFileFailed);
  auto editor = std::make_unique<FileMasterEditor>(request, std::move(surroundings));
  if (!editor->make_work_copies(definitions.bytes, comments.bytes))
    return failed(editorkit::kWorkCopyFailed);
  return std::unique_ptr<editorkit::EditorSession>(std::move(editor));
}

// Only a picker request keeps the caller's number, clamped to 1..600 so that 0 gives 1 and 700
// gives 600; every other mode starts on 1. edited_ and taken_ hold fresh definitions until
// window_opening reads the real one.
FileMasterEditor::FileMasterEditor(const editorkit::OpeningRequest& request,
                                   Surroundings surroundings)
    : EditorSession(filemaster::identity(), static_cast<editorkit::Mode>(request.mode),
                    request.prompts),
      folder_(request.folder),
      surroundings_(std::move(surroundings)),
      current_(request.mode == static_cast<std::int16_t>(editorkit::Mode::picker)
                   ? editorkit::clamp_number(request.number, 1, kDefinitions)
                   : 1),
      names_(kDefinitions),
      comments_(kDefinitions),
      edited_(std::make_unique<UserFileDefinition>(new_definition())),
      taken_(std::make_unique<UserFileDefinition>(new_definition())) {}

editorkit::fs::path FileMasterEditor::definitions_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kUserFiles, editorkit::kSettingsCopy));
}

editorkit::fs::path FileMasterEditor::comments_copy() const {
  return folder_.file(
      editorkit::work_copy_name(names::kUserFileComments, editorkit::kCommentsCopy));
}

// The comments copy is made first. If it fails, the definitions copy is not attempted and that
// failure's status is returned.
platform::Status FileMasterEditor::make_work_copies(const std::string& definitions,
                                                    const std::string& comments) {
  if (auto done = work_copies().make(comments_copy(), comments); !done) return done;
  return work_copies().make(definitions_copy(), definitions);
}

// A "*" marks every definition whose entry in the name table is not empty.
std::string FileMasterEditor::line_of(int number, std::string_view comment) const {
  const std::string line = editorkit::list_line(number, comment);
  return names_[static_cast<std::size_t>(number - 1)].empty() ? line : "*" + line;
}

void FileMasterEditor::refresh_lines() {
  lines_.clear();
  for (int n = 1; n <= kDefinitions; ++n)
    lines_.push_back(line_of(n, comments_[static_cast<std::size_t>(n - 1)]));
}

// The FTP table conversion, when one is given, runs before anything is read. For each slot, the
// first sizeof(file_name) bytes are taken as its name. Both loops stop at the first slot that lies
// past the end of the copy, so short files leave later names and comments empty. Any failed read,
// or a failed load of current_, shows the read-failure status.
void FileMasterEditor::window_opening() {
  if (surroundings_.convert_ftp_table) surroundings_.convert_ftp_table();
  // The table of every definition's file name, as far as the copy reads.
  const auto definitions = editorkit::read_whole(definitions_copy());
  for (int n = 1; definitions && n <= kDefinitions; ++n) {
    if (definitions->size() < definition_offset(n) + sizeof(UserFileDefinition)) break;
    char name[sizeof(UserFileDefinition::file_name)];
    std::memcpy(name, definitions->data() + definition_offset(n), sizeof name);
    names_[static_cast<std::size_t>(n - 1)] = editorkit::text_of(name);
  }
  const auto comments = editorkit::read_whole(comments_copy());
  for (int n = 1; comments && n <= kDefinitions; ++n) {
    if (comments->size() < comment_offset(n) + sizeof(UserFileComment)) break;
    UserFileComment comment{};
    std::memcpy(&comment, comments->data() + comment_offset(n), sizeof comment);
    comments_[static_cast<std::size_t>(n - 1)] =
        editorkit::field_text(editorkit::text_of(comment.text), kCommentChars);
  }
  refresh_lines();
  if (!definitions || !comments || !read_definition(current_))
    set_status(editorkit::text::kFailedToRead);
  refresh_collected();
}

// Reads into a fresh buffer, so a failed read leaves edited_ and taken_ as they were. On success
// taken_ becomes the baseline that take_window compares against, the texts and error flags are
// reset, and the rows return to field 1.
bool FileMasterEditor::read_definition(int number) {
  auto definition = std::make_unique<UserFileDefinition>();
  if (!editorkit::read_at(definitions_copy(), definition_offset(number), definition.get(),
                          sizeof *definition)) {
    return false;
  }
  *taken_ = *definition;
  edited_ = std::move(definition);
  name_text_ = editorkit::text_of(edited_->file_name);
  quantity_text_ = std::to_string(edited_->record_quantity);
  comment_ = comments_[static_cast<std::size_t>(number - 1)];
  name_error_ = quantity_error_ = false;
  first_row_ = 1;
  return true;
}

// collected_ is set when the definition has a name and any of its nine data files exists; it locks
// the name, the quantity and the fields already typed.
void FileMasterEditor::refresh_collected() {
  const std::string name = editorkit::text_of(edited_->file_name);
  collected_ = !name.empty() && any_exists(data_files(name, folder_.dir()));
}

// Only 1 stores 1; every other value stores 0.
void FileMasterEditor::set_write_mode(int mode) {
  edited_->write_mode = static_cast<std::int16_t>(mode == 1);
}
void FileMasterEditor::set_when_full(int treatment) {
  edited_->when_full = static_cast<std::int16_t>(treatment == 1);
}
void FileMasterEditor::set_decimals(int decimals) {
  // Out-of-range values are pinned rather than refused: 20 stores 16 and -1 stores 0.
  edited_->decimals = static_cast<std::int16_t>(std::clamp(decimals, 0, 16));
}

// List index 32 stores event_text(31), which is "1F". Index 0, or any index above 1600, stores
// "-1".
void FileMasterEditor::set_full_event(int index) {
  editorkit::set_field(edited_->full_event,
                       index <= 0 || index > kEvents ? "-1" : event_text(index - 1));
}

// For none, the high 16 bits are kept and only the low half becomes 0xFFFF, so 0x00020005 becomes
// 0x0002FFFF. A real event replaces the whole value, which clears the high half.
void FileMasterEditor::set_display_event(int index) {
  if (index <= 0 || index > kEvents) {
    // None sets the low half alone, as the file has always had it.
    edited_->display_event =
        static_cast<std::int32_t>((edited_->display_event & 0xFFFF0000) | kNoDisplayEvent);
  } else {
    edited_->display_event = index - 1;
  }
}

// row counts from the first shown row: with first_row_ 3, row 0 is fields[2], which is field 3.
// The text is cut to 80 characters.
void FileMasterEditor::set_field_comment(int row, std::string text) {
  editorkit::set_field(edited_->fields[first_row_ - 1 + row].comment,
                       editorkit::field_text(text, kFieldCommentChars));
}

// The current definition's own slot is skipped, so keeping the name it already has is not a clash.
bool FileMasterEditor::name_in_use(std::string_view name) const {
  for (int n = 1; n <= kDefinitions; ++n) {
    if (n != current_ &&
        same_data_file(name, names_[static_cast<std::size_t>(n - 1)], folder_.dir()))
      return true;
  }
  return false;
}

// Does nothing once data has been collected. Otherwise it strips leading spaces and writes them
// back into the text. An empty name clears the table entry without an error. A bad name, a
// settings-file name, another definition's name or a name whose data files already exist sets
// name_error_. Only a name that passes reaches the table; edited_ gets it later in apply_window.
void FileMasterEditor::file_name_left() {
  if (collected_) return;
  const std::string name = without_leading_blanks(name_text_);
  name_text_ = name;
  switch (check_name_text(name)) {
    case NameCheck::empty:
      names_[static_cast<std::size_t>(current_ - 1)].clear();
      name_error_ = false;
      return;
    case NameCheck::bad_name:
    case NameCheck::settings_file:
      name_error_ = true;
      set_status(text::kBadName);
      return;
    case NameCheck::ok:
      break;
  }
  if (name_in_use(name) || any_exists(data_files(name, folder_.dir()))) {
    name_error_ = true;
    set_status(text::kSameName);
    return;
  }
  names_[static_cast<std::size_t>(current_ - 1)] = name;
  name_error_ = false;
}

// "0", "30001" and "abc" all set quantity_error_. The value reaches edited_ only in apply_window.
void FileMasterEditor::quantity_left() {
  if (collected_) return;
  const auto quantity = number_of(quantity_text_);
  quantity_error_ = !quantity || *quantity < 1 || *quantity > kMaxRecords;
  if (quantity_error_) set_status(text::kBadQuantity);
}

void FileMasterEditor::clear_name_error() {
  set_status({});
  name_error_ = false;
}

void FileMasterEditor::clear_quantity_error() {
  set_status({});
  quantity_error_ = false;
}

// Used as a gate by save, copy and choose_definition, which stop while either error flag is set.
bool FileMasterEditor::input_in_error() {
  if (!name_error_ && !quantity_error_) return false;
  set_status(editorkit::text::kInputError);
  return true;
}

// A name in error and an invalid quantity text are not stored, so edited_ keeps its previous name
// and record quantity. field_count is recounted every time from the leading typed fields.
void FileMasterEditor::apply_window() {
  if (!name_error_) editorkit::set_field(edited_->file_name, without_leading_blanks(name_text_));
  if (const auto quantity = number_of(quantity_text_);
      !quantity_error_ && quantity && *quantity >= 1 && *quantity <= kMaxRecords) {
    edited_->record_quantity = static_cast<std::int16_t>(*quantity);
  }
  edited_->field_count = static_cast<std::int16_t>(leading_fields(*edited_));
}

// Writes what changed into the work copies. The comment is cut to its length before it is
// compared, and a failed comment write keeps comment_pending_ set, so the next call tries again
// even if the comment is unchanged by then. That failure only sets the status. A failed definition
// write returns false and leaves taken_ as it was, so the difference remains and is written again
// next time.
bool FileMasterEditor::take_window() {
  apply_window();
  const std::size_t index = static_cast<std::size_t>(current_ - 1);
  const std::string comment = editorkit::field_text(comment_, kCommentChars);
  if (comment != comments_[index]) {
    comments_[index] = comment;
    comment_pending_ = true;
    changed_ = true;
  }
  const bool definition_changed =
      std::memcmp(edited_.get(), taken_.get(), sizeof(UserFileDefinition)) != 0;
  if (!comment_pending_ && !definition_changed) return true;
  if (definition_changed) changed_ = true;
  lines_[index] = line_of(current_, comment);
  if (comment_pending_) {
    UserFileComment record{};
    editorkit::set_field(record.text, comment);
    if (editorkit::write_at(comments_copy(), comment_offset(current_), &record, sizeof record)) {
      comment_pending_ = false;
    } else {
      set_status(editorkit::text::kFailedToWrite);
    }
  }
  if (definition_changed) {
    if (!editorkit::write_at(definitions_copy(), definition_offset(current_), edited_.get(),
                             sizeof *edited_)) {
      set_status(editorkit::text::kFailedToWrite);
      return false;
    }
    *taken_ = *edited_;
  }
  return true;
}

// Refused while a field is in error, and failed if take_window cannot write. Each work copy is
// then read and written over its real file under its lock, and the comments are tried even when
// the definitions fail. changed_ is cleared only when both succeed.
SaveOutcome FileMasterEditor::save(editorkit::SaveReason) {
  if (input_in_error()) return SaveOutcome::refused;
  if (!take_window()) return SaveOutcome::failed;
  const auto definitions = editorkit::read_whole(definitions_copy());
  const bool definitions_saved =
      definitions && editorkit::replace_locked(folder_.file(names::kUserFiles), *definitions,
                                               filelock::kUserFilesLock);
  const auto comments = editorkit::read_whole(comments_copy());
  const bool comments_saved =
      comments && editorkit::replace_locked(folder_.file(names::kUserFileComments), *comments,
                                            filelock::kUserFileCommentsLock);
  refresh_lines();
  if (!definitions_saved || !comments_saved) return SaveOutcome::failed;
  changed_ = false;
  return SaveOutcome::saved;
}

// k is the 1-based field number (first_row_ + row). Three cases stop with no change: a field that
// already held collected data, a type that would follow a kNone field, and kNone in only_specified
// mode while the next field is typed, which would leave a gap. Otherwise the type goes to field k
// alone, or in all_after mode to every field from k to the last. For example, kNone from field 4
// in all_after mode leaves field_count at 3.
void FileMasterEditor::apply_type(int row) {
  const int k = first_row_ + row;
  auto& fields = edited_->fields;
  const int count = leading_fields(*edited_);
  if (collected_ && k <= count) {
    set_status(text::kCollectedFields);
    return;
  }
  if (type_ != field_type::kNone && k > 1 && fields[k - 2].type == field_type::kNone) {
    set_status(text::kPreviousNone);
    return;
  }
  if (type_ == field_type::kNone && method_ == Method::only_specified && k < kFields &&
      fields[k].type != field_type::kNone) {
    set_status({});
    return;
  }
  const int last = method_ == Method::only_specified ? k : kFields;
  for (int f = k; f <= last; ++f) fields[f - 1].type = static_cast<std::int16_t>(type_);
  edited_->field_count = static_cast<std::int16_t>(leading_fields(*edited_));
}

// apply_window runs first, so the clipboard holds what the window shows, not the last stored
// definition.
void FileMasterEditor::command_copy() {
  if (input_in_error()) return;
  apply_window();
  clipboard_ = std::make_unique<UserFileDefinition>(*edited_);
  clipboard_comment_ = editorkit::field_text(comment_, kCommentChars);
}

// Replaces the definition and its comment after a yes. A pasted name that another definition uses
// sets name_error_, which blocks saving until the name is changed; otherwise the name goes into
// the table.
void FileMasterEditor::command_paste() {
  if (!clipboard_) return;
  if (prompts().show(Box{std::string(identity().caption), text::kPasteQuestion, Icon::question,
                         Buttons::yes_no, false, "Paste"}) != Answer::yes) {
    return;
  }
  *edited_ = *clipboard_;
  comment_ = clipboard_comment_;
  name_text_ = editorkit::text_of(edited_->file_name);
  quantity_text_ = std::to_string(edited_->record_quantity);
  name_error_ = quantity_error_ = false;
  if (name_in_use(name_text_)) {
    name_error_ = true;
    set_status(text::kSameName);
  } else {
    names_[static_cast<std::size_t>(current_ - 1)] = name_text_;
  }
}

// After a yes, resets the definition, its comment, its name and its table entry. The quantity text
// becomes "1" from the fresh definition. Nothing reaches the work copies until take_window.
void FileMasterEditor::command_cut() {
  if (collected_) {
    set_status(text::kCollectedCut);
    return;
  }
  char question[64];
  std::snprintf(question, sizeof question, "Do you want to delete file No. [%d]", current_);
  if (prompts().show(Box{std::string(identity().caption), question, Icon::question, Buttons::yes_no,
                         true, "Cut"}) != Answer::yes) {
    return;
  }
  *edited_ = new_definition();
  comment_.clear();
  name_text_.clear();
  quantity_text_ = std::to_string(edited_->record_quantity);
  name_error_ = quantity_error_ = false;
  names_[static_cast<std::size_t>(current_ - 1)].clear();
}

// Refused while the collecting callback, when one is given, reports collection.
// std::filesystem::remove reports no error for a path that is not there, so all_removed turns
// false only when an existing file could not be removed. collected_ is rechecked either way, and
// the FTP assignments of this definition number are cleared only when every file went.
void FileMasterEditor::command_delete_file() {
  if (surroundings_.collecting && surroundings_.collecting()) {
    set_status(text::kCollecting);
    return;
  }
  const std::string name = editorkit::text_of(edited_->file_name);
  const auto files = data_files(name, folder_.dir());
  if (name.empty() || !any_exists(files)) {
    set_status(text::kNothingToDelete);
    return;
  }
  if (prompts().show(Box{std::string(identity().caption),
                         "Do you want to delete file [" + name + "]?", Icon::question,
                         Buttons::yes_no, true, "DeleteFile"}) != Answer::yes) {
    return;
  }
  bool all_removed = true;
  for (const auto& file : files) {
    std::error_code ec;
    editorkit::fs::remove(file, ec);
    if (ec) all_removed = false;
  }
  refresh_collected();
  if (!all_removed) {
    // What is left still counts as collected data: the definition and its
    // FTP assignments stay as they are.
    set_status(std::string(text::kNotAllDeleted) + " [" + name + "]");
    return;
  }
  if (surroundings_.clear_ftp_assignments)
    surroundings_.clear_ftp_assignments(static_cast<std::int16_t>(current_));
  set_status("Deleted file [" + name + "].");
}

// Out-of-range numbers, the current number and a field in error are ignored. The loader passed to
// change_current reads whatever current_ holds when it runs, and collected_ is refreshed only when
// the change succeeds.
void FileMasterEditor::choose_definition(int number) {
  if (number < 1 || number > kDefinitions || number == current_ || input_in_error()) return;
  if (change_current(current_, number, editorkit::text::kFailedToSaveFile,
                     [this] { return read_definition(current_); })) {
    refresh_collected();
  }
}

// The shown rows' edits are written before the rows shift, and on failure the rows stay put. The
// first row is held to 1..252, so five rows stay filled.
bool FileMasterEditor::move_rows(int first) {
  if (!take_window()) {
    set_status(editorkit::text::kFailedToSaveFile);
    return false;
  }
  first_row_ = std::clamp(first, 1, kLastFirstRow);
  return true;
}

// move_rows is called only when the scroll action actually changes the first row.
void FileMasterEditor::scroll(editorkit::ScrollAction action, int thumb) {
  const int next = editorkit::scrolled(kScroll, first_row_, action, thumb);
  if (next != first_row_) move_rows(next);
}

// Returns false at the last first row so focus can leave the rows; otherwise it moves down one row
// and reports true even if move_rows failed.
bool FileMasterEditor::tab_forward() {
  if (first_row_ >= kLastFirstRow) return false;
  move_rows(first_row_ + 1);
  return true;
}

// Returns false at row 1 so focus can leave the rows; otherwise it moves up one row.
bool FileMasterEditor::tab_backward() {
  if (first_row_ <= 1) return false;
  move_rows(first_row_ - 1);
  return true;
}

}  // namespace filemaster
