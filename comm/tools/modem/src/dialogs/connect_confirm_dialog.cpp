/*
 * Holds the connected-destination dialog's state. The dialog ends only once, by OK, the close box
 * or the 5 s timer. Ending stops the timer first and then calls the end handler.
 */
#include "dialogs/connect_confirm_dialog.h"

namespace modem {

ConnectConfirmDialog::ConnectConfirmDialog(std::string title, std::string number, Timers& timers)
    : title_(std::move(title)), number_(std::move(number)), timers_(timers) {}

ConnectConfirmDialog::~ConnectConfirmDialog() {
  // A dialog destroyed before it ends stops the timer it started.
  if (running_) timers_.stop(*this, kConfirmTimer);
}

void ConnectConfirmDialog::open() {
  timers_.start(*this, kConfirmTimer, kConfirmTimeoutMs);
  running_ = true;
}

void ConnectConfirmDialog::on_timer(int id) {
  if (id == kConfirmTimer) finish();
}

void ConnectConfirmDialog::finish() {
  if (running_) timers_.stop(*this, kConfirmTimer);
  running_ = false;
  // A later finish, such as OK after the timeout, only stops the timer; the first end code and
  // handler call stand.
  if (end_) return;
  end_ = 0;
  if (on_end_) on_end_();
}

}  // namespace modem
