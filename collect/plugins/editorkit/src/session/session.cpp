/*
 * Implements the editor commands shared by all editors on top of the session's own save,
 * take_window and read hooks. Leaving goes through leave_asking or command_save_and_exit, which
 * take the window's fields, save or ask as needed, and finish by removing the work copies,
 * recording the result and marking the session left. Status texts report saves and reads, and
 * boxes go through the Prompts given at construction.
 */
#include "editorkit/session.h"

#include "commonlib/ui_helpers.h"
#include "csvexport/csv_file_out.h"

namespace editorkit {

EditorSession::EditorSession(const EditorIdentity& identity, Mode mode, Prompts& prompts)
    : identity_(identity), mode_(mode), prompts_(prompts) {}

EditorSession::~EditorSession() = default;

bool EditorSession::prepare_leaving(LeaveCommand) {
  // A failed write leaves its mark on the status line; the question still
  // comes, since the change is still unsaved.
  take_window();
  return true;
}

bool EditorSession::prepare_export() {
  return take_window();
}

SaveOutcome EditorSession::save_and_report(SaveReason reason) {
  const SaveOutcome outcome = save(reason);
  if (outcome == SaveOutcome::saved) set_status(text::kSaved);
  if (outcome == SaveOutcome::failed) set_status(text::kFailedToSaveFile);
  return outcome;
}

bool EditorSession::change_current(int& current, int number, const char* take_failure,
                                   const std::function<bool()>& read) {
  if (!take_window()) {
    set_status(take_failure);
    return false;
  }
  // The new number is set before read so that read loads it; on failure the old number is put
  // back, so the session stays on the entry it shows.
  const int old = current;
  current = number;
  if (read()) return true;
  current = old;
  set_status(text::kFailedToRead);
  return false;
}

void EditorSession::command_save() {
  save_and_report(SaveReason::command);
}

Leaving EditorSession::finish(std::int16_t result) {
  // The work copies are removed on every way out, since each one passes through finish.
  work_copies_.remove();
  result_ = result;
  left_ = true;
  return Leaving::leave;
}

Leaving EditorSession::save_on_the_way_out() {
  switch (save_and_report(SaveReason::leaving)) {
    case SaveOutcome::saved:
      return Leaving::leave;
    // A refusal stays without the forced-quit question; only a failed save asks whether to leave
    // unsaved, with Yes as the default.
    case SaveOutcome::refused:
      return Leaving::stay;
    case SaveOutcome::failed:
      break;
  }
  const Answer forced = prompts_.show(Box{std::string(identity_.caption), text::kForcedQuit,
                                          Icon::warning, Buttons::yes_no, false, "ForcedQuit"});
  if (forced == Answer::yes) return Leaving::leave;
  set_status(text::kFailedToSave);
  return Leaving::stay;
}

Leaving EditorSession::leave_asking(LeaveCommand command) {
  // A second Exit after leaving, such as one from the close event, does nothing more.
  if (left_) return Leaving::leave;
  if (!prepare_leaving(command)) return Leaving::stay;
  if (changed()) {
    const Answer answer =
        prompts_.show(Box{std::string(identity_.caption), std::string(identity_.changed_question),
                          Icon::question, Buttons::yes_no_cancel, false, "SaveChanges"});
    if (answer == Answer::cancel) return Leaving::stay;
    // No leaves without saving; Yes saves and stays only when that save keeps the editor open. For
    // example, Select answered with No ends with selected_number().
    if (answer == Answer::yes && save_on_the_way_out() == Leaving::stay) return Leaving::stay;
  }
  return finish(command == LeaveCommand::select ? selected_number() : kLeftWithoutChoosing);
}

Leaving EditorSession::command_exit() {
  return leave_asking(LeaveCommand::exit);
}

Leaving EditorSession::command_select() {
  if (!has_select_command()) return Leaving::stay;
  return leave_asking(LeaveCommand::select);
}

Leaving EditorSession::command_save_and_exit() {
  if (left_) return Leaving::leave;
  if (!prepare_leaving(LeaveCommand::save_and_exit)) return Leaving::stay;
  // Save and Exit saves whether or not anything changed.
  if (save_on_the_way_out() == Leaving::stay) return Leaving::stay;
  return finish(result_after_save_and_exit());
}

void EditorSession::command_export(std::uint32_t owner_window) {
  if (!prepare_export()) return;
  // Any result other than kCsvFileOutFailed ends here, without a box.
  if (CSV_FileOut(owner_window, identity_.csv_kind, 0, nullptr, nullptr) != kCsvFileOutFailed) return;
  // The export tells why; a failure it has shown itself has no reason left.
  const std::string reason = csvexport::csv_file_out_reason(&CSV_FileOutError);
  if (reason.empty()) return;
  prompts_.show(Box{std::string(identity_.caption), std::string(text::kFailedToExport) + "\n" + reason, Icon::error,
                    Buttons::ok, false, "ExportFailed"});
}

void EditorSession::command_help() const {
  commonlib_K_HelpDisp(identity_.help_context);
}

void EditorSession::command_version() {
  prompts_.show(Box{text::kVersionDialogCaption,
                    std::string(identity_.library) + "\n" + text::kVersionInformation,
                    Icon::information, Buttons::ok, false, "W_VERSION"});
}

}  // namespace editorkit
