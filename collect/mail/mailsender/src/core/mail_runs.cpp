/*
 * Carries out one run of the mail manager's schedule: a send pass of the queue folder, the receive
 * run, or the clean-up of old records. The receive run opens one line, dials up when connect is 1,
 * and logs in to POP3. It hands the open connection to the receive pass and quits, then sends the
 * queue folder and, when retry is set, the retry folder over the same line before hanging up.
 * Failures are gathered into one flag rather than stopping the run, so the send passes still go
 * after a failed login.
 */
#include "core/mail_runs.h"

#include "logs/records.h"
#include "socket/curl_pop3.h"

namespace mailsender {

bool MailRuns::ReceiveMail() {
  const mailfiles::MailSettings& s = context_.settings;
  bool failure = false;
  CMailSocket line(context_.texts, socket_settings(context_), context_.dial_up);
  // The context is marked as holding the line until the reset after HangUp; no path in this method
  // returns before that reset.
  context_.dial_up_held = true;
  if (s.connect == 1) (void)line.DialUp(s.dialup);  // a failed dial shows as a failed connect
  line.POP3_Access(kPop3Connect, s.pop3, s.pop_port);
  line.POP3_Access(kPop3User, s.account);
  // Only the PASS result decides the login; the connect and user results are not checked here.
  if (line.POP3_Access(kPop3Pass, s.password) != kSocketOk) {
    // Only the first failure in a series is logged: login_failure_logged_ outlasts the run and is
    // cleared by the next successful login.
    if (!login_failure_logged_) context_.log.WriteErrorLog(line.error_text());
    login_failure_logged_ = true;
    failure = true;
  } else {
    login_failure_logged_ = false;
    // The clear-password warning is logged once per MailRuns object, as clear_password_logged_ is
    // set here and never reset.
    if (line.pop3_login_in_clear() && !clear_password_logged_) {
      context_.log.WriteErrorLog("WARNING [POP3]\r\n\tthe password of " + s.account + " went to " + s.pop3 +
                                 " without TLS\r\n");
      clear_password_logged_ = true;
    }
    CurlPop3Session session(*line.pop3_connection(), context_.texts);
    // A nonzero result counts as failure, and its error text goes to the log; QUIT still follows
    // below.
    if (receive_.CreateReceiveMail(session) != 0) {
      context_.log.WriteErrorLog(receive_.error_text());
      failure = true;
    }
    // QUIT whenever the connection stands: the deletions of the mails
    // taken take effect, and the ledger keeps the rest from a second turn.
    line.POP3_Access(kPop3Quit);
  }
  // The send pass is called before the ||, so short-circuiting never skips it; an earlier failure
  // is kept either way.
  failure = send_.SendQueuedMail(kQueueFolder) || failure;
  if (s.retry) failure = send_.SendQueuedMail(kRetryFolderChoice) || failure;
  line.HangUp();
  context_.dial_up_held = false;
  return failure;
}

// With new_message off, a receive run does only the retry pass (when retry is set) and, when
// connect is 1, a queue send pass. A clean_up run returns false and skips the final step. After
// queue and receive runs, a record_save of 0 clears every record each time.
bool MailRuns::run(RunKind kind) {
  const mailfiles::MailSettings& s = context_.settings;
  bool failure = false;
  switch (kind) {
    case RunKind::queue:
      failure = send_.SendQueuedMail(kQueueFolder);
      break;
    case RunKind::receive:
      if (s.new_message) {
        failure = ReceiveMail();
      } else {
        if (s.retry) failure = send_.SendQueuedMail(kRetryFolderChoice);
        if (s.connect == 1) failure = send_.SendQueuedMail(kQueueFolder) || failure;
      }
      break;
    case RunKind::clean_up:
      CleanUpRecords(context_.folders, s.record_save, context_.clock.now());
      return false;
  }
  if (s.record_save == 0) CleanUpRecords(context_.folders, s.record_save, context_.clock.now());
  return failure;
}

}  // namespace mailsender
