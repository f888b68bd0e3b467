// One opening of a plug-in editor, as its window sees it: the commands the
// four editors share (Save, Save and Exit, Export, Select, Exit, Help,
// Version) with their questions and leaving rules, the status line and the
// result of the registration entry. Each editor adds its data, its checks
// and its own commands in a subclass; nothing here knows a widget.
//
// Before every command the window hands its fields to the model; the
// model's take_window() writes what changed into the work copies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editorkit/identity.h"
#include "editorkit/prompts.h"
#include "editorkit/work_files.h"

namespace editorkit {

enum class Leaving { stay, leave };
enum class SaveOutcome {
  saved,
  failed,   // the settings files could not be written: the user may force the quit
  refused,  // the data may not be saved now; the editor has said why
};
// A save by the Save command asks the editor's own questions; one on the
// way out (Yes to the leaving question, Save and Exit) may not.
enum class SaveReason { command, leaving };
enum class LeaveCommand { exit, select, save_and_exit };

class EditorSession {
 public:
  EditorSession(const EditorIdentity& identity, Mode mode, Prompts& prompts);
  virtual ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  const EditorIdentity& identity() const { return identity_; }
  Mode mode() const { return mode_; }
  // The menu of the mode: with "Select current No. and finish(&L)".
  virtual bool has_select_command() const { return mode_ == Mode::picker; }

  // What happens when the window opens, before it is shown.
  virtual void window_opening() {}

  const std::string& status() const { return status_; }
  void set_status(std::string text) { status_ = std::move(text); }

  // --- the shared commands ---
  void command_save();
  Leaving command_exit();  // also closing the window and the end of the logon
  Leaving command_select();
  Leaving command_save_and_exit();
  void command_export(std::uint32_t owner_window);
  void command_help() const;
  void command_version();

  bool left() const { return left_; }
  // What the registration entry returns once the window is left.
  std::int16_t result() const { return result_; }
  // The number the picker returns (the current one, unless the editor says
  // otherwise).
  virtual std::int16_t selected_number() const = 0;

  // --- what each editor does ---
  // Writes the fields the window handed over into the work copies; false
  // (with the status saying why) when a write failed.
  virtual bool take_window() = 0;
  // Saves the work copies over the settings files (after taking the window).
  virtual SaveOutcome save(SaveReason reason) = 0;
  virtual bool changed() const = 0;

 protected:
  Prompts& prompts() { return prompts_; }
  WorkCopies& work_copies() { return work_copies_; }
  // Runs before leaving and before Save and Exit: takes the window by
  // default; an editor checks or compiles here. False keeps the window open.
  virtual bool prepare_leaving(LeaveCommand command);
  // Runs before the export: takes the window by default.
  virtual bool prepare_export();
  // Makes `number` current in place of `current`: the window is taken
  // first (a failure shows `take_failure` and nothing changes, so that no
  // typed change is lost), then `read` reads the new one; when it cannot,
  // the old one stays current. True when the number changed.
  bool change_current(int& current, int number, const char* take_failure,
                      const std::function<bool()>& read);
  // The result after Save and Exit.
  virtual std::int16_t result_after_save_and_exit() const { return kLeftWithoutChoosing; }

 private:
  Leaving leave_asking(LeaveCommand command);
  Leaving save_on_the_way_out();
  SaveOutcome save_and_report(SaveReason reason);
  Leaving finish(std::int16_t result);

  const EditorIdentity& identity_;
  Mode mode_;
  Prompts& prompts_;
  WorkCopies work_copies_;
  std::string status_;
  bool left_ = false;
  std::int16_t result_ = kLeftWithoutChoosing;
};

}  // namespace editorkit
