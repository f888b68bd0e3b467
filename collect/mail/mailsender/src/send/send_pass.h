// The send pass: takes the send-mail files of the queue folder (or, as the
// retry pass, of Retry/) and sends each as one mail over one SMTP
// connection, after a dial-up and a POP3 login when the settings ask for
// them. A sent file is deleted and its transcript becomes its record; a
// failed one moves to Retry/ or is deleted, by RETRYFLAG.
//
// Each mail's fate is its own. A failure before the dialogue (dial-up,
// POP3 login, connecting) fails no mail: the files wait, the failure is
// logged once until a pass gets through, and the server is tried again at
// most once a minute.
#pragma once

#include <optional>
#include <string>

#include "core/mail_context.h"
#include "mailfiles/send_mail_file.h"

namespace mailsender {

inline constexpr int kQueueFolder = 0;
inline constexpr int kRetryFolderChoice = 1;

class SendPass {
 public:
  explicit SendPass(MailContext& context) : context_(context) {}

  // True when a failure was logged in this pass (the failure flag).
  bool SendQueuedMail(int folder_choice);

 private:
  struct Connection;
  bool queue_folder_usable(const std::filesystem::path& folder);
  bool connect(CMailSocket& socket);
  void connection_failed(const std::string& text);
  void sent(const std::filesystem::path& file, const mailfiles::SendMail& mail);
  void failed(const std::filesystem::path& file, const mailfiles::SendMail* mail, int folder_choice);
  MailJob job_of(const mailfiles::SendMail& mail) const;
  ComposeOptions compose_options(bool pack) const;

  MailContext& context_;
  bool failure_ = false;
  // A lasting failure of the connection: when it began, and whether it was
  // logged.
  std::optional<TimePoint> connection_failed_at_;
  bool connection_failure_logged_ = false;
  bool dial_failure_logged_ = false;
  bool clear_password_logged_ = false;
  std::string refused_folder_;  // the refusal logged last
};

}  // namespace mailsender
