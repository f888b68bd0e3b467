// Starting and closing the mail manager mailsender, which sends the queued
// mails and fetches the command mails while the program operates. A close
// waits for the old manager's end over the passes of the main loop, never
// on it: the command that asked for it is answered at once.
#pragma once

#include <cstdint>

namespace tavro {

class CTavroApp;

class MailManagerControl {
 public:
  explicit MailManagerControl(CTavroApp& app) : app_(app) {}

  // Asks a running mail manager to close. With `start_after` a new one is
  // started once the old one has ended (its single-instance mutex can be
  // made anew), or once the end wait has passed (the time-out is logged);
  // a new one started before would find the old one's mutex and end at
  // once. Without, a start still waiting is called off.
  void Close(bool start_after);
  // One look per pass while a close is under way.
  void Step();
  bool closing() const { return closing_; }

 private:
  void Ended();

  CTavroApp& app_;
  bool closing_ = false;
  bool start_after_ = false;
  std::uint32_t since_ = 0;
};

// Starts the mail manager for this program; a failure is shown and logged,
// and operation goes on without it.
bool StartMailManager(CTavroApp& app);

}  // namespace tavro
