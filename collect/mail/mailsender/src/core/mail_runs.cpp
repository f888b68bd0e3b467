#include "core/mail_runs.h"

#include "logs/records.h"

namespace mailsender {

bool MailRuns::send_and_retry_holding_dial_up() {
  const mailfiles::MailSettings& s = context_.settings;
  CMailSocket line(context_.texts, context_.socket, context_.dial_up);
  context_.dial_up_held = true;
  if (s.connect == 1) (void)line.DialUp(s.dialup);  // a failed dial shows as a failed connect
  bool failure = send_.SendQueuedMail(kQueueFolder);
  if (s.retry) failure = send_.SendQueuedMail(kRetryFolderChoice) || failure;
  line.HangUp();
  context_.dial_up_held = false;
  return failure;
}

bool MailRuns::run(RunKind kind) {
  const mailfiles::MailSettings& s = context_.settings;
  bool failure = false;
  switch (kind) {
    case RunKind::queue:
      failure = send_.SendQueuedMail(kQueueFolder);
      break;
    case RunKind::receive:
      if (s.new_message) {
        failure = receive_ ? receive_(*this) : send_and_retry_holding_dial_up();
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
