// The exported functions: check the arguments, call one function, return
// its code. No exception leaves the library.
#include "maillink/maillink.h"
#include "queue/mail_queue.h"
#include "start/mail_manager_start.h"

namespace {

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

MAILLINK_API int CreateSendMailFile(const char* to, const char* subject, const char* body,
                                    const char* cc, const char* bcc, const char* attachments,
                                    std::uint8_t pack) {
  if (to == nullptr || subject == nullptr || body == nullptr) return kMailMissingArgument;
  try {
    const mailfiles::SendMail mail{to,           subject,      body,
                                   or_empty(cc), or_empty(bcc), or_empty(attachments), pack};
    // The mail manager would refuse the mail and drop it: the caller
    // learns it now instead.
    for (const std::string* head : {&mail.to, &mail.cc, &mail.bcc, &mail.subject}) {
      if (mailfiles::HeadTextProblem(*head)) return kMailBadHeadText;
    }
    if (mailfiles::SendMailFileSize(mail) > mailfiles::kSendMailFileMax) return kMailTooLarge;
    return maillink::queue_mail(mail, maillink::time_stamp_now());
  } catch (...) {
    return kMailWriteFailed;
  }
}

MAILLINK_API int QorMailSend(std::uint32_t /*ignored*/, const char* to, const char* subject,
                             const char* body) {
  try {
    maillink::start_mail_manager();
  } catch (...) {
    // The mail is queued all the same.
  }
  return CreateSendMailFile(to, subject, body, nullptr, nullptr, nullptr, 0);
}

MAILLINK_API int QorMailSend_EX(std::uint32_t /*ignored*/, const char* to, const char* cc,
                                const char* bcc, const char* subject, const char* body,
                                const char* attachments) {
  try {
    maillink::start_mail_manager();
  } catch (...) {
    // The mail is queued all the same.
  }
  return CreateSendMailFile(to, subject, body, cc, bcc, attachments, 0);
}
