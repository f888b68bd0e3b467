// The windowing side of the library. The dialogs are models without
// widgets (dialogs/); a SettingsUi shows them modally and answers for the
// caller's windows. Programs with a Qt application get Qt dialogs; without
// one no dialog can be made. Tests put their own in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "plccmd/progress_ui.h"

namespace commsetup {

using plccmd::WindowId;

class ParamDialog;
class TransferDialog;
class RunelStationDialog;
class SubDialog;
struct WindowPlace;

class SettingsUi {
 public:
  virtual ~SettingsUi() = default;
  // False when no dialog can be made (no display).
  virtual bool can_show_dialogs() = 0;
  // Run a dialog modally until its model has an end code (closing the
  // window is Cancel). A parameter dialog, opened by the caller, goes over
  // `parent` (0: none) at the place the model names; its place when it
  // closed is returned. The transfer dialog goes over the dialog that
  // opens it.
  virtual std::optional<WindowPlace> run_param_dialog(ParamDialog& dialog, WindowId parent) = 0;
  virtual int run_transfer_dialog(TransferDialog& dialog) = 0;
  virtual int run_runel_dialog(RunelStationDialog& dialog, WindowId parent) = 0;
  // A warning box with an OK button over the window in front.
  virtual void warn(const std::string& caption, const std::string& text) = 0;
  // A box of the library's own (OK button, no icon).
  virtual void notify(const std::string& caption, const std::string& text) = 0;
  virtual void open_help_file(const std::filesystem::path& file, int context) = 0;
  virtual void set_wait_cursor(bool on) = 0;
  // A dialog opened from a parameter dialog, modal over the window in
  // front until its model has an end code (closing it is Cancel); the end
  // code. Without windows it is cancelled.
  virtual int run_sub_dialog(SubDialog& dialog);
  // A Yes/No warning box over the window in front; true for Yes. Without
  // windows the answer is No.
  virtual bool ask_yes_no(const std::string& caption, const std::string& text);
};

// The interface in use: the one put in place, else Qt dialogs when the
// program runs a QApplication, else the one that makes no dialog (its
// boxes go to plcresources' message box).
SettingsUi& settings_ui();
// Puts `ui` in place (not owned; nullptr goes back to the default).
void set_settings_ui(SettingsUi* ui);

// The default's parts, for a SettingsUi that keeps some of them.
void open_help_with_desktop_viewer(const std::filesystem::path& file);

}  // namespace commsetup
