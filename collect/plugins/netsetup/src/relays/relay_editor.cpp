/*
 * Opens the relay settings by preparing the real relays and comments files under their locks, then
 * hands editing to a RelayEditor that works only on work copies of both. The editor holds one set
 * of 600 entries in set_ (set 0 in local mode, otherwise the set of the chosen VOLKA number) and
 * shows five of them, starting at first_. Every row edit recomputes the shown rows, and
 * take_window writes changed rows and the set comment into the work copies. Each move to other
 * rows or another set, and each save or leave, calls take_window first. Save then copies both work
 * copies over the real files.
 */
#include "relays/relay_editor.h"

#include <cstring>

#include "filelock/file_lock.h"
#include "relays/relay_file.h"
#include "settingsfiles/file_names.h"

namespace netsetup {
namespace {

using editorkit::Answer;
using editorkit::Box;
using editorkit::Buttons;
using editorkit::Icon;
using editorkit::OpeningFailure;
using editorkit::SaveOutcome;
using editorkit::SaveReason;
using settingsfiles::RelayFileHead;
using settingsfiles::RelaySetComment;
namespace names = settingsfiles::names;

constexpr std::size_t kEntrySize = sizeof(RelayEntry);

// Entries are 1-based within a set, so entry 1 starts at the set's own offset and entry 3 lies two
// entry sizes after it.
std::size_t entry_offset(int set, int entry) {
  return settingsfiles::relay_set_offset(set) + static_cast<std::size_t>(entry - 1) * kEntrySize;
}

// Every opening failure shows the same read-error box; only the code tells the causes apart.
OpeningFailure failed(std::int16_t code) {
  return OpeningFailure{code, editorkit::error_box(kFailedToReadBox)};
}

// The file as an opening reads it, made when missing and completed when
// older (under its write lock); a file of another version is left alone.
platform::Result<std::string> prepared_file(const editorkit::fs::path& path, const char* lock,
                                            const std::string& fresh,
                                            std::optional<std::string> (*complete)(std::string),
                                            bool versioned) {
  // A missing file is created with `fresh`, so a new file goes through the same version and
  // completion steps as an existing one.
  auto file = editorkit::read_or_create_locked(path, lock, fresh);
  if (!file) return platform::make_error("cannot read " + path.string());
  // A file of another version is returned as read, neither completed nor written, so that the
  // caller's version check can reject it.
  if (versioned && !settingsfiles::version_matches({file.bytes.data(), file.bytes.size()}))
    return file.bytes;
  // complete gives nullopt for a file that is already whole; otherwise the completed bytes are
  // written back before they are returned, and a failed write fails the whole preparation.
  if (auto completed = complete(file.bytes)) {
    if (auto done = editorkit::replace_locked(path, *completed, lock); !done) return done.error();
    return std::move(*completed);
  }
  return std::move(file.bytes);
}

}  // namespace

// Built once on the first call and shared by every session.
const editorkit::EditorIdentity& identity() {
  static const editorkit::EditorIdentity id{
      "netsetup", "VOLKA Settings", "netsetup", "netsetupCLASS", 111, 9, true};
  return id;
}

editorkit::Opened open_relays(const editorkit::OpeningRequest& request, int network_type) {
  const auto relays_path = request.folder.file(names::kRelays);
  const auto comments_path = request.folder.file(names::kRelayComments);
  // The relays file is versioned; the comments file has no version and is only padded.
  auto relays = prepared_file(relays_path, filelock::kRelaysLock, new_relay_file(),
                              completed_relay_file, true);
  if (!relays) return failed(editorkit::kSettingsFileFailed);
  // This check runs before the comments file is touched, so a relays file of another version
  // leaves the comments file as it was.
  if (auto other = editorkit::check_version(*relays)) return *other;
  auto comments = prepared_file(comments_path, filelock::kRelayCommentsLock,
                                std::string(settingsfiles::kRelayCommentsSize, '\0'),
                                completed_comments, false);
  if (!comments) return failed(editorkit::kSettingsFileFailed);

  auto editor = std::make_unique<RelayEditor>(request, network_type);
  // No session is returned unless both work copies exist and the comments have been read.
  if (!editor->make_work_copies(*relays, *comments)) return failed(editorkit::kWorkCopyFailed);
  return std::unique_ptr<editorkit::EditorSession>(std::move(editor));
}

RelayEditor::RelayEditor(const editorkit::OpeningRequest& request, int network_type)
    : EditorSession(netsetup::identity(), static_cast<editorkit::Mode>(request.mode),
                    request.prompts),
      folder_(request.folder),
      mode_value_(request.mode),
      local_(request.mode == 1 && network_type != kModemNetwork),
      volka_(request.mode == 1 ? 1 : editorkit::clamp_number(request.number, 1, kVolkaNumbers)),
      result_number_(request.mode == 1 ? 0 : static_cast<std::int16_t>(volka_)) {}

// Modes 1 and 2 have no select command; every other mode has one.
bool RelayEditor::has_select_command() const {
  return mode_value_ != 1 && mode_value_ != 2;
}

platform::Status RelayEditor::make_work_copies(const std::string& relays,
                                               const std::string& comments) {
  // The comments copy is made first; if it fails, the relays copy is not attempted.
  if (auto done = work_copies().make(comments_copy(), comments); !done) return done;
  if (auto done = work_copies().make(relays_copy(), relays); !done) return done;
  comments_.clear();
  for (int set = 0; set < settingsfiles::kRelaySets; ++set) {
    RelaySetComment comment{};
    // Each set's comment record is read from the comment bytes passed in, not from the work copy,
    // at the set index times the record size; index 0 is the local set.
    std::memcpy(&comment, comments.data() + set * sizeof comment, sizeof comment);
    comments_.push_back(editorkit::field_text(editorkit::text_of(comment.text), kSetCommentChars));
  }
  return {};
}

editorkit::fs::path RelayEditor::relays_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kRelays, editorkit::kSettingsCopy));
}

editorkit::fs::path RelayEditor::comments_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kRelayComments, editorkit::kCommentsCopy));
}

void RelayEditor::window_opening() {
  // List line n-1 shows VOLKA number n with comments_[n]; set 0 has no line.
  lines_.clear();
  for (int n = 1; n <= kVolkaNumbers; ++n)
    lines_.push_back(editorkit::list_line(n, comments_[static_cast<std::size_t>(n)]));
  // A failed read only sets the status; move_rows_to then fills an empty set with new entries so
  // that the rows can still be shown.
  if (!read_set(set_index())) set_status(editorkit::text::kFailedToRead);
  set_comment_ = comments_[static_cast<std::size_t>(set_index())];
  move_rows_to(1);
}

// The whole set is read in one call starting at entry 1. set_ is replaced only on success, so a
// failed read keeps the set shown before.
bool RelayEditor::read_set(int set) {
  std::vector<RelayEntry> entries(settingsfiles::kRelayEntries);
  if (!editorkit::read_at(relays_copy(), entry_offset(set, 1), entries.data(),
                          settingsfiles::kRelaySetSize)) {
    return false;
  }
  set_ = std::move(entries);
  return true;
}

bool RelayEditor::move_rows_to(int first) {
  // first_ stays within 1..596 so that all five rows lie inside the 600 entries.
  first_ = std::clamp(first, 1, kLastFirstEntry);
  if (set_.empty()) set_.assign(settingsfiles::kRelayEntries, new_entry(1));
  // The rows as now stored become the snapshot that take_window compares against, so moving alone
  // never counts as a change.
  for (int r = 0; r < kShownRows; ++r) last_taken_[static_cast<std::size_t>(r)] = shown(r);
  compute_rows();
  return true;
}

void RelayEditor::compute_rows() {
  // The M words are numbered over all read entries of the set, so the count starts with the read
  // entries above the first row. Example: with no read entry above, read rows of 2 and 3 words
  // start their notation at running words 0 and 2.
  int running = running_word_before(set_, first_);
  bool notation_failed = false;
  bool any_error = false;
  for (int r = 0; r < kShownRows; ++r) {
    const RelayEntry& entry = set_[static_cast<std::size_t>(first_ + r - 1)];
    ShownRow& row = rows_[static_cast<std::size_t>(r)];
    bool& error = errors_[static_cast<std::size_t>(r)];
    // Errors are worked out afresh on every recompute.
    error = false;
    row.entry = first_ + r;
    row.execute = entry.execute == 1;
    row.node = shown_node(entry);
    row.area = shown_area(entry);
    row.first_word = entry.first_word;
    row.word_count = shown_word_count(entry);
    row.comment = editorkit::field_text(editorkit::text_of(entry.comment), kEntryCommentChars);
    row.range = link_range(row.node, row.area, row.first_word, row.word_count);
    if (!row.range.valid) error = true;
    // Only read entries get a notation and advance the running word; the other rows show eight
    // blanks and stay valid.
    if (row.execute) {
      row.notation = notation(volka_, running, row.word_count);
      if (!row.notation.valid) {
        error = true;
        notation_failed = true;
      }
      running += row.word_count;
    } else {
      row.notation = RangeTexts{kNoNotation, kNoNotation, true};
    }
    any_error = any_error || error;
  }
  // A notation error takes precedence over a range error in the status; with neither, the status
  // is cleared.
  if (notation_failed) {
    set_status(kNotationText);
  } else if (any_error) {
    set_status(kRangeText);
  } else {
    set_status({});
  }
}

// The error flag comes from errors_, which clear_row_error may have reset since the last compute.
ShownRow RelayEditor::row(int r) const {
  ShownRow shown_row = rows_[static_cast<std::size_t>(r)];
  shown_row.error = errors_[static_cast<std::size_t>(r)];
  return shown_row;
}

void RelayEditor::set_row_comment(int r, std::string text) {
  // The comment is fitted to 80 characters. No recompute follows, since comments affect neither
  // the range nor the notation.
  editorkit::set_field(shown(r).comment, editorkit::field_text(text, kEntryCommentChars));
}

// Each setter maps its value into what the file holds and recomputes every row, since one row's
// word count or read flag moves the notation of all rows below it.
void RelayEditor::set_execute(int r, bool execute) {
  shown(r).execute = execute ? 1 : 0;
  compute_rows();
}

void RelayEditor::set_node(int r, int node) {
  // Nodes are kept within 0..254.
  shown(r).node = static_cast<std::int16_t>(std::clamp(node, 0, 254));
  compute_rows();
}

void RelayEditor::set_area(int r, int area) {
  // Any area other than WL is stored as WR.
  shown(r).area = static_cast<std::int16_t>(
      area == settingsfiles::kRelayAreaWL ? area : settingsfiles::kRelayAreaWR);
  compute_rows();
}

void RelayEditor::set_word_count(int r, int count) {
  // A row reads 1 to 16 words.
  shown(r).word_count = static_cast<std::int16_t>(std::clamp(count, 1, 16));
  compute_rows();
}

void RelayEditor::set_first_word(int r, int word) {
  // Clamped to 0..32767 without a recompute.
  shown(r).first_word = static_cast<std::int16_t>(std::clamp(word, 0, 32767));
}

bool RelayEditor::take_window() {
  const int set = set_index();
  // The set comment is fitted to 32 characters before the comparison, so text that differs only
  // past that length counts as unchanged.
  const std::string comment = editorkit::field_text(set_comment_, kSetCommentChars);
  const bool comment_changed = comment != comments_[static_cast<std::size_t>(set)];
  bool rows_changed = false;
  for (int r = 0; r < kShownRows; ++r) {
    // Rows are compared byte for byte with the snapshot from the last move or take.
    if (std::memcmp(&shown(r), &last_taken_[static_cast<std::size_t>(r)], kEntrySize) != 0)
      rows_changed = true;
  }
  // When nothing changed there is no write, and changed_ keeps its value.
  if (!comment_changed && !rows_changed) return true;
  // Set before any write, so a failed write still leaves the session marked as changed.
  changed_ = true;
  if (comment_changed) {
    RelaySetComment record{};
    editorkit::set_field(record.text, comment);
    if (!editorkit::write_at(comments_copy(), static_cast<std::size_t>(set) * sizeof record,
                             &record, sizeof record)) {
      set_status(editorkit::text::kFailedToWrite);
      return false;
    }
    comments_[static_cast<std::size_t>(set)] = comment;
    // Set 0, the local set, has no list line to update.
    if (set >= 1) lines_[static_cast<std::size_t>(set - 1)] = editorkit::list_line(set, comment);
  }
  // All five shown entries go out in one contiguous write at first_'s offset, even when only the
  // comment changed.
  if (!editorkit::write_at(relays_copy(), entry_offset(set, first_), &shown(0),
                           kShownRows * kEntrySize)) {
    set_status(editorkit::text::kFailedToWrite);
    return false;
  }
  // The snapshot moves on only after both writes succeed, so the next take retries a failed one.
  for (int r = 0; r < kShownRows; ++r) last_taken_[static_cast<std::size_t>(r)] = shown(r);
  return true;
}

bool RelayEditor::set_is_valid() {
  // Checks all 600 entries of set_, not just the shown rows.
  const int result = check_set(set_, volka_);
  if (result == kSetValid) return true;
  set_status(check_text(result));
  return false;
}

bool RelayEditor::prepare_leaving(editorkit::LeaveCommand) {
  // The take result is ignored here; leaving depends only on the set check or the user's answer.
  take_window();
  if (set_is_valid()) return true;
  return prompts().show(Box{std::string(identity().caption), kQuitAnyway, Icon::warning,
                            Buttons::yes_no, true, "QuitAnyway"}) == Answer::yes;
}

bool RelayEditor::prepare_export() {
  // Export always goes on; a failed take and an invalid set only leave a status text, and the
  // check's text replaces the save failure when both happen.
  if (!take_window()) set_status(editorkit::text::kFailedToSaveFile);
  set_is_valid();
  return true;
}

SaveOutcome RelayEditor::save(SaveReason reason) {
  if (!take_window()) return SaveOutcome::failed;
  // Only a save that the user commanded asks before saving an invalid set; other reasons save it
  // as it is.
  if (reason == SaveReason::command && !set_is_valid()) {
    if (prompts().show(Box{std::string(identity().caption), kSaveAnyway, Icon::warning,
                           Buttons::yes_no, true, "SaveAnyway"}) != Answer::yes) {
      return SaveOutcome::refused;
    }
  }
  // Both files are tried, whatever became of the first.
  bool saved = true;
  const auto relays = editorkit::read_whole(relays_copy());
  saved = relays &&
          editorkit::replace_locked(folder_.file(names::kRelays), *relays, filelock::kRelaysLock);
  const auto comments = editorkit::read_whole(comments_copy());
  // Keeping `&& saved` last stops short-circuit evaluation from skipping the comments replace.
  saved = comments &&
          editorkit::replace_locked(folder_.file(names::kRelayComments), *comments,
                                    filelock::kRelayCommentsLock) &&
          saved;
  if (!saved) return SaveOutcome::failed;
  // changed_ is cleared only when both files were replaced.
  changed_ = false;
  return SaveOutcome::saved;
}

void RelayEditor::choose_volka_number(int number) {
  // Ignored in local mode, for the current number, and for numbers outside 1..64.
  if (local_ || number == volka_ || number < 1 || number > kVolkaNumbers) return;
  if (!take_window()) {
    set_status(editorkit::text::kFailedToSaveFile);
    return;
  }
  // An invalid current set blocks the switch and leaves its check text in the status.
  if (!set_is_valid()) return;
  const int old = volka_;
  volka_ = number;
  // volka_ must change before read_set, since set_index derives from it. A failed read restores
  // the old number and keeps the old set.
  if (!read_set(set_index())) {
    volka_ = old;
    set_status(editorkit::text::kFailedToRead);
    return;
  }
  set_comment_ = comments_[static_cast<std::size_t>(set_index())];
  move_rows_to(1);
  // The result changes only when the switch completes.
  result_number_ = static_cast<std::int16_t>(number);
}

void RelayEditor::scroll(editorkit::ScrollAction action, int thumb) {
  // kScroll bounds the new first entry by 1 and 596.
  const int next = editorkit::scrolled(kScroll, first_, action, thumb);
  if (next == first_) return;
  // A failed take keeps the rows where they are.
  if (!take_window()) return;
  move_rows_to(next);
}

bool RelayEditor::tab_forward() {
  // On a failed take the rows stay where they are, but true is returned, so the focus does not go
  // on.
  if (!take_window()) {
    set_status(editorkit::text::kFailedToSaveFile);
    return true;
  }
  // At first entry 596 the last row already shows entry 600.
  if (first_ >= kLastFirstEntry) return false;
  move_rows_to(first_ + 1);
  return true;
}

bool RelayEditor::tab_backward() {
  if (!take_window()) {
    set_status(editorkit::text::kFailedToSaveFile);
    return true;
  }
  // At entry 1 there is nothing above, so the focus may go back.
  if (first_ <= 1) return false;
  move_rows_to(first_ - 1);
  return true;
}

}  // namespace netsetup
