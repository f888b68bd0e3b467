/*
 * Runs a hang-up as timer steps. open asks to take the modem from the other tasks; when that is
 * not granted at once it shows a waiting message and arms a 300 s force timer. The one-second poll
 * re-checks until the dialog is ready, then hang_up closes the line and clears the requests. Each
 * change is reported through changed().
 */
#include "line/hang_up_dialog.h"

#include "plclink/modem.h"
#include "texts/manager_texts.h"

namespace modemmanager {

HangUpDialog::HangUpDialog(const plclink::OpenRecord& record, std::string hang_up_command,
                           modem::Timers& timers, modem::Prompts& prompts)
    : record_(record), command_(std::move(hang_up_command)), timers_(timers), prompts_(prompts) {}

// Only open starts the timers, so they are stopped only after open ran.
HangUpDialog::~HangUpDialog() {
  if (!opened_) return;
  timers_.stop(*this, kHangUpPollTimer);
  timers_.stop(*this, kHangUpForceTimer);
}

void HangUpDialog::open() {
  opened_ = true;
  timers_.start(*this, kHangUpPollTimer, kHangUpPollMs);
  force_shown_ = false;
  if (QorModemSetTaskModemOff(&record_) != 0) {
    ready_ = true;
    message_ = text(kStrHangingUp);
  } else {
    ready_ = false;
    message_ = text(kStrWaitingForOthers);
    timers_.start(*this, kHangUpForceTimer, kForceAfterMs);
  }
}

void HangUpDialog::on_timer(int id) {
  if (end_) return;
  if (id == kHangUpForceTimer) {
    timers_.stop(*this, kHangUpForceTimer);
    force_shown_ = true;
    changed();
    return;
  }
  if (id != kHangUpPollTimer) return;
  timers_.stop(*this, kHangUpPollTimer);
  if (!ready_) ready_ = QorModemTaskModemFlagChk(&record_) != 0;
  if (!ready_) {
    timers_.start(*this, kHangUpPollTimer, kHangUpPollMs);
    return;
  }
  hang_up();
}

// end_ is set after the flag is cleared; from then on on_timer and press_force ignore everything.
void HangUpDialog::hang_up() {
  timers_.stop(*this, kHangUpForceTimer);
  force_shown_ = false;
  message_ = text(kStrHangingUp);
  changed();
  const int result = QorTelClose(&record_, command_.c_str());
  QorModemTaskModemFlagClr(&record_);
  end_ = result;
  changed();
}

// Works only after the force timer fired and before the end. Forcing marks the dialog ready, so
// the next poll hangs up.
void HangUpDialog::press_force() {
  if (!force_shown_ || end_) return;
  const modem::Answer answer =
      prompts_.ask(modem::Prompt{text(kStrForceQuestion), text(kStrProgramTitle), modem::Icon::stop,
                                 modem::Buttons::yes_no, modem::Answer::no});
  if (answer != modem::Answer::yes) return;
  force_shown_ = false;
  ready_ = true;
  QorModemTaskModemFlagForce(&record_);
  changed();
}

}  // namespace modemmanager
