/*
 * Chooses the UI the library talks through: an installed one; else the Qt one, when built with it
 * and available; else a fallback that shows no dialogs and sends texts to the program's message
 * box.
 */
#include "frame/settings_ui.h"

#include <mutex>

#include "dialogs/sub_dialog.h"

#include "platform/desktop_viewer.h"
#include "runner/network_type_box.h"
#include "plcresources/message_box.h"

#if COMMSETUP_WITH_QT
#include "qt/qt_settings_ui.h"
#endif

namespace commsetup {
namespace {

// Without a display there is no dialog; what the library must say goes to
// the program's message box (standard error unless the program has one).
class NoWindowsUi final : public SettingsUi {
 public:
  bool can_show_dialogs() override { return false; }
  std::optional<WindowPlace> run_param_dialog(ParamDialog&, WindowId) override { return std::nullopt; }
  int run_transfer_dialog(TransferDialog&) override { return 0; }
  int run_runel_dialog(RunelStationDialog&, WindowId) override { return 0; }
  void warn(const std::string& caption, const std::string& text) override { notify(caption, text); }
  void notify(const std::string& caption, const std::string& text) override {
    // An empty caption shows the text alone; otherwise "caption: text".
    plcresources::message_box().show_ok(caption.empty() ? text : caption + ": " + text);
  }
  void open_help_file(const std::filesystem::path& file, int) override {
    open_help_with_desktop_viewer(file);
  }
  void set_wait_cursor(bool) override {}
};

std::mutex g_mutex;
SettingsUi* g_installed = nullptr;

}  // namespace

void open_help_with_desktop_viewer(const std::filesystem::path& file) {
  platform::open_with_desktop_viewer(file);
}

// The default presses Cancel and returns the dialog's end code, falling back to kIdCancel, so
// without an overriding UI no sub dialog ends with OK.
int SettingsUi::run_sub_dialog(SubDialog& dialog) {
  dialog.press_cancel();
  return dialog.end_code().value_or(kIdCancel);
}

// Defaults to no, so questions such as the delete confirmation are declined.
bool SettingsUi::ask_yes_no(const std::string&, const std::string&) { return false; }

SettingsUi& settings_ui() {
  std::lock_guard lock(g_mutex);
  // An installed UI always wins; installing nullptr hands the choice back to the Qt UI or the
  // fallback.
  if (g_installed != nullptr) return *g_installed;
#if COMMSETUP_WITH_QT
  if (SettingsUi* qt = qt_settings_ui()) return *qt;
#endif
  static NoWindowsUi none;
  return none;
}

void set_settings_ui(SettingsUi* ui) {
  std::lock_guard lock(g_mutex);
  g_installed = ui;
}

}  // namespace commsetup
