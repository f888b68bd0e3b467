// What each timed run of the mail manager does, in the thread that runs
// it.
#pragma once

#include <functional>

#include "core/mail_context.h"
#include "core/scheduler.h"
#include "send/send_pass.h"

namespace mailsender {

class MailRuns {
 public:
  explicit MailRuns(MailContext& context) : context_(context), send_(context) {}

  // The receive pass of a timer-1 run when NEWMESSAGE is 1; it returns its
  // failure flag. By default it holds the dial-up connection for a send
  // pass and, with RETRYFLAG, a retry pass.
  void set_receive_pass(std::function<bool(MailRuns&)> receive) { receive_ = std::move(receive); }

  // Runs `kind`; true when it failed somewhere.
  bool run(RunKind kind);

  SendPass& send_pass() { return send_; }
  MailContext& context() { return context_; }
  // A send pass and a retry pass on one dial-up connection.
  bool send_and_retry_holding_dial_up();

 private:
  MailContext& context_;
  SendPass send_;
  std::function<bool(MailRuns&)> receive_;
};

}  // namespace mailsender
