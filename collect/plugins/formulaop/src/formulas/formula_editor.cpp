/*
 * Opens the formulas file and the comments file under their locks, creating either from zeroed
 * default bytes when it is missing, then copies both into work copies and builds a FormulaEditor
 * over them. Every edit goes to the work copies. read_current loads the current formula's texts,
 * take_window writes changed texts back at that formula's offset, and compile_all recompiles the
 * whole formulas copy and refreshes the per-formula error codes and both error counts. Every
 * opening compiles, and running, leaving and saving compile after taking the window's fields. The
 * opening, and a save with no erroneous expression, then copy both work copies over the real files
 * under their locks.
 */
#include "formulas/formula_editor.h"

#include <cstring>

#include "filelock/file_lock.h"
#include "formulas/error_texts.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "settingsfiles/file_names.h"

namespace formulaop {
namespace {

using editorkit::OpeningFailure;
using editorkit::SaveOutcome;
using settingsfiles::FormulaComment;
using settingsfiles::FormulaFile;
using settingsfiles::FormulaRecord;
namespace names = settingsfiles::names;

// Codes of a failed copy to a work copy.
constexpr std::int16_t kBadSource = -4;
// A failure of make_work_copies, for either copy, ends the opening with this code.
constexpr std::int16_t kBadTarget = -5;

// The records and the compiled block run to the end of the structure, so compile_all needs a work
// copy at least this long and rewrites everything from the records offset up to here.
constexpr std::size_t kRecordsEnd = sizeof(FormulaFile);

// Formulas count from 1: formula 1 sits at kFormulaRecordsOffset, and formula 3 sits two records
// further on.
std::size_t record_offset(int n) {
  return settingsfiles::kFormulaRecordsOffset +
         static_cast<std::size_t>(n - 1) * sizeof(FormulaRecord);
}

// The comments file has no header, so comment 1 starts at byte 0 and comment n starts after n-1
// comments.
std::size_t comment_offset(int n) {
  return static_cast<std::size_t>(n - 1) * sizeof(FormulaComment);
}

// These are the bytes of a formulas file created at its first opening: every byte is zero except
// the current header, and the string is exactly sizeof(FormulaFile) long, the size open_formulas
// requires.
std::string new_formula_file() {
  auto file = std::make_unique<FormulaFile>();
  std::memset(file.get(), 0, sizeof *file);
  file->header = settingsfiles::current_header();
  return std::string(reinterpret_cast<const char*>(file.get()), sizeof *file);
}

// Every opening failure shows the same "Failed to create file." box, and only the returned code
// tells the cases apart.
OpeningFailure failed(std::int16_t code) {
  return OpeningFailure{code, editorkit::error_box(kFailedToCreate)};
}

// A file that could not be created gives the shared settings-file code, and any other failure
// gives -4.
std::int16_t failure_code(const editorkit::SettingsFile& file) {
  return file.failure == editorkit::SettingsFile::Failure::not_created
             ? editorkit::kSettingsFileFailed
             : kBadSource;
}

// Record fields hold kTextChars characters plus one; field_text at that same width gives the form
// in which take_window compares the window's texts.
std::string text_field(const char (&field)[kTextChars + 1]) {
  return editorkit::field_text(editorkit::text_of(field), kTextChars);
}

}  // namespace

// It is built once and shared by the session constructor and the plugin entry.
const editorkit::EditorIdentity& identity() {
  static const editorkit::EditorIdentity id{
      "formulaop", "Operation Formula", "W_TENZAN", "W_TENZANCLASS", 103, 2, false};
  return id;
}

// This is the folder of the loaded module that holds this very function, joined with the
// error-text file name.
std::filesystem::path shipped_error_texts() {
  return platform::module_path(reinterpret_cast<const void*>(&shipped_error_texts)).parent_path() /
         kErrorTextsFile;
}

// The checks run in a fixed order and stop at the first failure: formulas file, its version, its
// size, then the comments file, which is never opened when the formulas file fails.
editorkit::Opened open_formulas(const editorkit::OpeningRequest& request,
                                const formula::DeviceNames& names) {
  const auto formulas_path = request.folder.file(names::kFormulas);
  const auto comments_path = request.folder.file(names::kFormulaComments);
  const auto formulas =
      editorkit::read_or_create_locked(formulas_path, filelock::kFormulasLock, new_formula_file());
  if (!formulas) return failed(failure_code(formulas));
  if (auto other = editorkit::check_version(formulas.bytes)) return *other;
  // make_work_copies reads every record straight from these bytes, so the whole structure must be
  // present.
  if (formulas.bytes.size() < sizeof(FormulaFile)) return failed(editorkit::kWorkCopyFailed);
  const auto comments =
      editorkit::read_or_create_locked(comments_path, filelock::kFormulaCommentsLock,
                                       std::string(settingsfiles::kFormulaCommentsSize, '\0'));
  if (!comments) return failed(failure_code(comments));

  auto editor = std::make_unique<FormulaEditor>(request, names);
  // The editor is handed out only once both work copies exist.
  if (!editor->make_work_copies(formulas.bytes, comments.bytes)) return failed(kBadTarget);
  return std::unique_ptr<editorkit::EditorSession>(std::move(editor));
}

// A requested number outside 1..kFormulas is clamped, and both error-code vectors start as
// kFormulas zeros.
FormulaEditor::FormulaEditor(const editorkit::OpeningRequest& request,
                             const formula::DeviceNames& names)
    : EditorSession(formulaop::identity(), static_cast<editorkit::Mode>(request.mode),
                    request.prompts),
      folder_(request.folder),
      names_(names),
      current_(editorkit::clamp_number(request.number, 1, kFormulas)),
      read_errors_(kFormulas),
      write_errors_(kFormulas) {}

editorkit::fs::path FormulaEditor::formulas_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kFormulas, editorkit::kSettingsCopy));
}

editorkit::fs::path FormulaEditor::comments_copy() const {
  return folder_.file(editorkit::work_copy_name(names::kFormulaComments, editorkit::kCommentsCopy));
}

// The comments copy is made first and the first failure is returned as it is. The error codes then
// come from the opened file's bytes, not from the copy. Each formula adds 0 to 2 to erroneous_ and
// 0 or 1 to failing_formulas_, so read_error 5 with write_error 0 adds one to each.
platform::Status FormulaEditor::make_work_copies(const std::string& formulas,
                                                 const std::string& comments) {
  if (auto done = work_copies().make(comments_copy(), comments); !done) return done;
  if (auto done = work_copies().make(formulas_copy(), formulas); !done) return done;
  for (int n = 1; n <= kFormulas; ++n) {
    FormulaRecord record{};
    std::memcpy(&record, formulas.data() + record_offset(n), sizeof record);
    read_errors_[static_cast<std::size_t>(n - 1)] = record.read_error;
    write_errors_[static_cast<std::size_t>(n - 1)] = record.write_error;
    const bool failing = record.read_error != 0 || record.write_error != 0;
    erroneous_ += (record.read_error != 0) + (record.write_error != 0);
    failing_formulas_ += failing ? 1 : 0;
  }
  return {};
}

// The list is rebuilt from the comments copy, and an unreadable or short copy leaves that line's
// comment empty instead of failing.
void FormulaEditor::window_opening() {
  lines_.clear();
  auto comments = editorkit::read_whole(comments_copy());
  for (int n = 1; n <= kFormulas; ++n) {
    FormulaComment comment{};
    if (comments && comments->size() >= comment_offset(n) + sizeof comment) {
      std::memcpy(&comment, comments->data() + comment_offset(n), sizeof comment);
    }
    lines_.push_back(editorkit::list_line(n, text_field(comment.text)));
  }
  if (!comments) set_status(kFailedToCreate);
  // Every opening compiles and saves, so that the settings follow the
  // device information of the installation as it is now.
  if (compile_all()) {
    const auto formulas = editorkit::read_whole(formulas_copy());
    const bool saved = formulas &&
                       editorkit::replace_locked(folder_.file(names::kFormulas), *formulas,
                                                 filelock::kFormulasLock) &&
                       comments &&
                       editorkit::replace_locked(folder_.file(names::kFormulaComments), *comments,
                                                 filelock::kFormulaCommentsLock);
    // A successful save empties the status line, replacing the compile's message.
    set_status(saved ? std::string() : std::string(editorkit::text::kFailedToSaveFile));
  }
  // The current formula is read after the compile, so its error codes are the fresh ones.
  if (!read_current()) set_status(editorkit::text::kFailedToRead);
}

// Both reads must succeed before anything changes, so a failed read leaves the fields as they
// were. Each field and its taken copy get the same value, so take_window sees no change until the
// window hands over a different text.
bool FormulaEditor::read_current() {
  FormulaRecord record{};
  FormulaComment comment{};
  if (!editorkit::read_at(formulas_copy(), record_offset(current_), &record, sizeof record) ||
      !editorkit::read_at(comments_copy(), comment_offset(current_), &comment, sizeof comment)) {
    return false;
  }
  read_ = taken_read_ = text_field(record.read);
  write_ = taken_write_ = text_field(record.write);
  comment_ = taken_comment_ = text_field(comment.text);
  read_errors_[static_cast<std::size_t>(current_ - 1)] = record.read_error;
  write_errors_[static_cast<std::size_t>(current_ - 1)] = record.write_error;
  return true;
}

// Only texts that differ from what was last read or written get written, so taking an unchanged
// window writes nothing and leaves changed_ alone. A failed write sets the status and returns
// false with the taken copies unchanged, so the next call tries again; the comment is then not
// attempted.
bool FormulaEditor::take_window() {
  const std::string read = editorkit::field_text(read_, kTextChars);
  const std::string write = editorkit::field_text(write_, kTextChars);
  const std::string comment = editorkit::field_text(comment_, kTextChars);
  if (read != taken_read_ || write != taken_write_) {
    FormulaRecord record{};
    editorkit::set_field(record.read, read);
    editorkit::set_field(record.write, write);
    record.read_error = read_errors_[static_cast<std::size_t>(current_ - 1)];
    record.write_error = write_errors_[static_cast<std::size_t>(current_ - 1)];
    if (!editorkit::write_at(formulas_copy(), record_offset(current_), &record, sizeof record)) {
      set_status(editorkit::text::kFailedToWrite);
      return false;
    }
    taken_read_ = read;
    taken_write_ = write;
    changed_ = true;
  }
  if (comment != taken_comment_) {
    FormulaComment record{};
    editorkit::set_field(record.text, comment);
    if (!editorkit::write_at(comments_copy(), comment_offset(current_), &record, sizeof record)) {
      set_status(editorkit::text::kFailedToWrite);
      return false;
    }
    // The list line follows the new comment at once, so show_model can put it into the combo box.
    lines_[static_cast<std::size_t>(current_ - 1)] = editorkit::list_line(current_, comment);
    taken_comment_ = comment;
    changed_ = true;
  }
  return true;
}

// This returns false only when the work copy cannot be read whole or the result cannot be written
// back; a compile that finds erroneous expressions still returns true and says so in the status.
bool FormulaEditor::compile_all() {
  set_status(kCompiling);
  auto bytes = editorkit::read_whole(formulas_copy());
  if (!bytes || bytes->size() < kRecordsEnd) {
    set_status(editorkit::text::kFailedToRead);
    return false;
  }
  auto file = std::make_unique<FormulaFile>();
  std::memcpy(file.get(), bytes->data(), sizeof *file);
  const formula::CompileSummary summary = formula::compile_all(*file, names_);
  // The records (their error codes) and the compiled block; the texts are
  // written back as they were.
  const char* from =
      reinterpret_cast<const char*>(file.get()) + settingsfiles::kFormulaRecordsOffset;
  if (!editorkit::write_at(formulas_copy(), settingsfiles::kFormulaRecordsOffset, from,
                           kRecordsEnd - settingsfiles::kFormulaRecordsOffset)) {
    set_status(editorkit::text::kFailedToWrite);
    return false;
  }
  // The counts and codes are taken over only after the write succeeds, so a failed write leaves
  // the previous ones in place.
  erroneous_ = summary.erroneous_expressions;
  failing_formulas_ = summary.formulas_with_errors;
  for (int n = 0; n < kFormulas; ++n) {
    read_errors_[static_cast<std::size_t>(n)] = file->records[n].read_error;
    write_errors_[static_cast<std::size_t>(n)] = file->records[n].write_error;
  }
  set_status(erroneous_ != 0 ? kCompiledWithErrors : kCompiledWell);
  return true;
}

// A failed take stops here, so nothing is compiled over edits that were not written.
void FormulaEditor::command_run() {
  if (!take_window()) return;
  compile_all();
}

// Leaving is never held up here: a failed take or compile only leaves its message in the status.
bool FormulaEditor::prepare_leaving(editorkit::LeaveCommand) {
  if (take_window()) compile_all();
  return true;
}

// The window is taken and everything compiled first, and an erroneous expression refuses the save
// with the real files untouched. Then the formulas file is replaced before the comments file is
// read, and changed_ is cleared only when both replacements succeed.
SaveOutcome FormulaEditor::save(editorkit::SaveReason) {
  if (!take_window() || !compile_all()) return SaveOutcome::failed;
  if (erroneous_ != 0) {
    set_status(editorkit::text::kInputError);
    return SaveOutcome::refused;
  }
  const auto formulas = editorkit::read_whole(formulas_copy());
  if (!formulas || !editorkit::replace_locked(folder_.file(names::kFormulas), *formulas,
                                              filelock::kFormulasLock)) {
    return SaveOutcome::failed;
  }
  const auto comments = editorkit::read_whole(comments_copy());
  if (!comments || !editorkit::replace_locked(folder_.file(names::kFormulaComments), *comments,
                                              filelock::kFormulaCommentsLock)) {
    return SaveOutcome::failed;
  }
  changed_ = false;
  return SaveOutcome::saved;
}

// This takes the window first but judges by the counts of the last compile; false keeps the list
// closed.
bool FormulaEditor::command_error_list() {
  if (!take_window()) return false;
  if (erroneous_ == 0) {
    set_status(kNoCompileErrors);
    return false;
  }
  return true;
}

// With more erroneous expressions than the list has rows, the positions run over the formulas with
// errors up to ten before the last. For example, 25 expressions in 15 formulas gives last = max(1,
// 15 - 10) = 5, with a page of 10; with 20 or fewer expressions the range is 1 to 1.
editorkit::ScrollRange FormulaEditor::error_list_range() const {
  const int last = erroneous_ > kErrorListRows ? std::max(1, failing_formulas_ - 10) : 1;
  return {1, last, 10};
}

// The work folder's file wins over the one beside the library even when it is empty; the result is
// nullopt only when neither read yields content.
std::optional<std::string> FormulaEditor::error_texts() const {
  for (const auto& path : {folder_.file(kErrorTextsFile), shipped_error_texts()}) {
    auto bytes = platform::atomic_file::read(path);
    if (bytes && bytes->has_value()) return std::move(**bytes);
  }
  return std::nullopt;
}

// `position` counts formulas with errors from 1, and whole formulas before it are skipped. Each
// later formula gives a read row, then a write row, for each nonzero code, with its number only on
// the first row, and rows stop at kErrorListRows. Example: with errors in formulas 2 to 30 (even
// numbers only), both expressions wrong up to 20, position 5 starts at formula 10 and gives 12
// rows up to 20 plus 5 rows for 22 to 30.
std::vector<ErrorRow> FormulaEditor::error_rows(int position) const {
  // The texts file is read once per call and shared by every row.
  const auto texts = error_texts();
  const auto file = texts ? std::optional<std::string_view>(*texts) : std::nullopt;
  std::vector<ErrorRow> rows;
  int failing_seen = 0;
  for (int n = 1; n <= kFormulas && static_cast<int>(rows.size()) < kErrorListRows; ++n) {
    const int read_error = read_errors_[static_cast<std::size_t>(n - 1)];
    const int write_error = write_errors_[static_cast<std::size_t>(n - 1)];
    if (read_error == 0 && write_error == 0) continue;
    if (++failing_seen < position) continue;
    bool first = true;
    for (const auto& [is_read, code] :
         {std::pair{true, read_error}, std::pair{false, write_error}}) {
      if (code == 0 || static_cast<int>(rows.size()) >= kErrorListRows) continue;
      rows.push_back(ErrorRow{first ? n : 0, is_read, error_text(file, code)});
      first = false;
    }
  }
  return rows;
}

// Out-of-range numbers are clamped, and the current number is a no-op; change_current receives the
// write-failure text and read_current as the loader of the new formula.
void FormulaEditor::choose_formula(int number) {
  number = std::clamp(number, 1, kFormulas);
  if (number == current_) return;
  change_current(current_, number, editorkit::text::kFailedToWrite,
                 [this] { return read_current(); });
}

// scrolled turns the action and thumb into a number within kScroll, and choose_formula still
// clamps that number.
void FormulaEditor::scroll(editorkit::ScrollAction action, int thumb) {
  choose_formula(editorkit::scrolled(kScroll, current_, action, thumb));
}

}  // namespace formulaop
