/*
 * Plays the form's modal dialogs for tests. Each run_ method counts its dialog, then either hands
 * it to the test's script or drives it itself. The confirm dialog is opened and its confirm timer
 * fired once. A hang-up dialog without a script has its poll timer ticked until it has an end code
 * or tick returns false. fill_and_press builds an entry script that types, leaves both fields,
 * optionally picks a baud and presses a button.
 */
#include "scripted_host.h"

namespace modemmanager_test {

void ScriptedHost::run_entry_dialog(modem::DestinationEntryDialog& dialog) {
  ++entry_dialogs;
  if (on_entry) on_entry(dialog);
  if (!dialog.end_code()) dialog.close_box();
}

void ScriptedHost::run_confirm_dialog(modem::ConnectConfirmDialog& dialog) {
  ++confirmations;
  dialog.open();
  timers_.tick(dialog, modem::kConfirmTimer);
}

void ScriptedHost::run_hang_up_dialog(modemmanager::HangUpDialog& dialog) {
  ++hang_up_dialogs;
  dialog.open();
  if (on_hang_up) {
    on_hang_up(dialog);
    return;
  }
  while (!dialog.end_code() && timers_.tick(dialog, modemmanager::kHangUpPollTimer)) {
  }
}

std::function<void(modem::DestinationEntryDialog&)> fill_and_press(std::string title,
                                                                   std::string number, int button,
                                                                   int baud) {
  return [=](modem::DestinationEntryDialog& d) {
    d.type_title(title);
    d.type_number(number);
    d.leave_title();
    d.leave_number();
    if (baud >= 0) d.choose_baud(baud);
    d.press(button);
  };
}

}  // namespace modemmanager_test
