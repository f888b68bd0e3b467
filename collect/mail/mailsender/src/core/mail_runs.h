// What each timed run of the mail manager does, in the thread that runs
// it.
#pragma once

#include "core/mail_context.h"
#include "core/scheduler.h"
#include "receive/receive_pass.h"
#include "send/send_pass.h"

namespace mailsender {

class MailRuns {
 public:
  explicit MailRuns(MailContext& context) : context_(context), send_(context), receive_(context) {}

  // Runs `kind`; true when it failed somewhere.
  bool run(RunKind kind);

  // The receive run: one POP3 conversation that takes the command mails,
  // then a send pass and, with RETRYFLAG, a retry pass, all on one
  // dial-up connection. True when it failed somewhere.
  bool ReceiveMail();

  SendPass& send_pass() { return send_; }
  ReceivePass& receive_pass() { return receive_; }
  MailContext& context() { return context_; }

 private:
  MailContext& context_;
  SendPass send_;
  ReceivePass receive_;
  // A lasting failure to reach the POP3 server is logged once until a
  // conversation gets through.
  bool login_failure_logged_ = false;
  bool clear_password_logged_ = false;
};

}  // namespace mailsender
