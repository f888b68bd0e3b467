// The send pass: takes the send-mail files of the queue folder (or, as the
// retry pass, of Retry/) and sends each as one mail over one SMTP
// connection, after a dial-up and a POP3 login when the settings ask for
// them. A sent file is deleted and its transcript becomes its record; a
// failed one moves to Retry/ or is deleted, by RETRYFLAG.
//
// Each mail's fate is its own. Only a refusal for good (a 5xx reply) or a
// file that cannot be taken fails a mail. A failure of the connection
// (dial-up, POP3 login, connecting, a connection lost or silent in the
// dialogue) and a server that asks to try later (4xx) fail no mail: the
// files wait, the failure is logged once until a pass gets through, and
// the server is tried again at most once a minute. A failed mail that
// waits for another try goes again at most once a minute too, and a
// failure the same as its last is not logged again. Every attempt at a
// file gives the mail the same Message-ID.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/mail_context.h"
#include "mailfiles/send_mail_file.h"
#include "send/retry_pace.h"

namespace mailsender {

inline constexpr int kQueueFolder = 0;
inline constexpr int kRetryFolderChoice = 1;

class SendPass {
 public:
  explicit SendPass(MailContext& context) : context_(context) {}

  // True when a failure was logged in this pass (the failure flag).
  bool SendQueuedMail(int folder_choice);

 private:
  bool queue_folder_usable(const std::filesystem::path& folder);
  bool connect(CMailSocket& socket);
  void connection_failed(const std::string& text);
  void sent(const std::filesystem::path& file, const mailfiles::SendMail& mail);
  // The mail of `file` failed, said as `text`: deleted, or kept for another
  // try (in Retry/) at the pace of its failures.
  void failed(const std::filesystem::path& file, const mailfiles::SendMail* mail, int folder_choice,
              const std::string& text);
  // The files of `listed` whose turn it is: a failed mail waits out its pace.
  std::vector<std::filesystem::path> due(std::vector<std::filesystem::path> listed) const;
  MailJob job_of(mailfiles::SendMail& mail) const;
  ComposeOptions compose_options(bool pack, const std::filesystem::path& file, const std::string& digest) const;

  MailContext& context_;
  bool failure_ = false;
  // A lasting failure of the connection: however it fails, it is one
  // failure until a pass gets through.
  RetryPace connection_;
  // The failed mails kept for another try, by their files.
  std::map<std::filesystem::path, RetryPace> failed_mails_;
  bool dial_failure_logged_ = false;
  bool clear_password_logged_ = false;
  std::string refused_folder_;  // the refusal logged last
};

}  // namespace mailsender
