// The modem manager's windows as a test plays them: each modal dialog runs
// a script the test gives (or ends at once), and what the form asked of
// its frame is recorded.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "form/manager_form.h"
#include "manual_timers.h"

namespace modemmanager_test {

class ScriptedHost final : public modemmanager::FormHost {
 public:
  explicit ScriptedHost(modem_test::ManualTimers& timers) : timers_(timers) {}

  // Runs while dialog 138 is open; a dialog the script leaves open is closed.
  std::function<void(modem::DestinationEntryDialog&)> on_entry;
  // Runs while dialog 145 is open; without one the dialog's poll timer
  // ticks until the line is hung up.
  std::function<void(modemmanager::HangUpDialog&)> on_hang_up;

  int entry_dialogs = 0;
  int confirmations = 0;
  int hang_up_dialogs = 0;
  int minimised = 0;
  int restored = 0;
  int port_list_focused = 0;
  std::vector<std::string> titles;
  std::vector<std::pair<std::filesystem::path, int>> helps;

  void run_entry_dialog(modem::DestinationEntryDialog& dialog) override;
  void run_confirm_dialog(modem::ConnectConfirmDialog& dialog) override;
  void run_hang_up_dialog(modemmanager::HangUpDialog& dialog) override;
  void set_title(const std::string& title) override { titles.push_back(title); }
  void minimise() override { ++minimised; }
  void restore() override { ++restored; }
  void refresh() override {}
  void focus_port_list() override { ++port_list_focused; }
  void open_help(const std::filesystem::path& file, int context) override {
    helps.emplace_back(file, context);
  }

 private:
  modem_test::ManualTimers& timers_;
};

// An entry script: types the texts and presses `button`.
std::function<void(modem::DestinationEntryDialog&)> fill_and_press(std::string title,
                                                                   std::string number, int button,
                                                                   int baud = -1);

}  // namespace modemmanager_test
