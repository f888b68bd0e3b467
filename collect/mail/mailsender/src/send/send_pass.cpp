#include "send/send_pass.h"

#include <new>
#include <set>
#include <system_error>

#include "mailfiles/logged_attachments.h"
#include "platform/folders.h"
#include "send/queue_files.h"

namespace mailsender {
namespace {

namespace fs = std::filesystem;

constexpr auto kConnectionRetryAfter = std::chrono::minutes(1);

std::string file_error(const fs::path& file, std::string_view reason) {
  return "FILE-ERROR [" + file.filename().string() + "]\r\n\t" + std::string(reason) + "\r\n";
}

}  // namespace

bool SendPass::queue_folder_usable(const fs::path& folder) {
  // Anyone who can write the queue could make the mail manager send for
  // them: a folder others may write, or another user owns, is refused.
  const auto checked = platform::check_config_dir(folder);
  if (checked) {
    refused_folder_.clear();
    return true;
  }
  const std::string text = "QUEUE-ERROR [" + folder.string() + "]\r\n\t" + checked.error().message + "\r\n";
  if (text != refused_folder_) {
    context_.log.WriteErrorLog(text);
    refused_folder_ = text;
    failure_ = true;
  }
  return false;
}

void SendPass::connection_failed(const std::string& text) {
  connection_failed_at_ = context_.clock.now();
  if (connection_failure_logged_) return;
  context_.log.WriteErrorLog(text);
  connection_failure_logged_ = true;
  failure_ = true;
}

bool SendPass::connect(CMailSocket& socket) {
  const mailfiles::MailSettings& s = context_.settings;
  if (s.smtp_security) {
    // POP before SMTP: the server lets this computer send once it has
    // logged in to the POP3 server.
    socket.POP3_Access(kPop3Connect, s.pop3, s.pop_port);
    socket.POP3_Access(kPop3User, s.account);
    if (socket.POP3_Access(kPop3Pass, s.password) != kSocketOk) {
      connection_failed(socket.error_text());
      return false;
    }
    if (socket.pop3_login_in_clear() && !clear_password_logged_) {
      context_.log.WriteErrorLog("WARNING [POP3]\r\n\tthe password of " + s.account + " went to " + s.pop3 +
                                 " without TLS\r\n");
      clear_password_logged_ = true;
    }
    socket.POP3_Access(kPop3Quit);
  }
  if (socket.SMTP_Access(kSmtpConnect, s.smtp, s.smtp_port) != kSocketOk) {
    connection_failed(socket.error_text());
    return false;
  }
  connection_failed_at_.reset();
  connection_failure_logged_ = false;
  return true;
}

MailJob SendPass::job_of(const mailfiles::SendMail& mail) const {
  const mailfiles::MailSettings& s = context_.settings;
  MailJob job;
  job.smtp_host = s.smtp;
  job.sender_name = s.my_name;
  job.sender_address = s.my_mail;
  job.to = mail.to;
  job.cc = mail.cc;
  job.bcc = mail.bcc;
  job.subject = mail.subject;
  job.attachments = mail.attachments;
  job.compress = mail.pack;
  job.body = mail.body;
  return job;
}

ComposeOptions SendPass::compose_options(bool pack) const {
  const TimePoint now = context_.clock.now();
  ComposeOptions options;
  options.x_mailer = context_.texts.text(kTextTip);
  options.date = MailDate(context_.clock.local(now), context_.clock.utc_offset_minutes(now));
  options.host = context_.socket.helo_name;
  options.pack = pack;
  options.temp_root = context_.temp_root;
  const MailTexts& texts = context_.texts;
  options.notice = [&texts](std::string_view path) { return texts.format(kTextAttachmentNotice, path); };
  return options;
}

void SendPass::sent(const fs::path& file, const mailfiles::SendMail& mail) {
  const mailfiles::MailSettings& s = context_.settings;
  std::error_code ec;
  if (s.record_save == 0) mailfiles::DeleteLoggedAttachments(mail, context_.folders.GetLogFolder());
  fs::remove(file, ec);
  const fs::path records = context_.folders.GetSendLogFolder();
  const fs::path transcript = records / kTranscriptName;
  if (s.record_save != 0) {
    // A record of that name stays; the transcript then stays as it is.
    MoveWithoutReplacing(transcript, records / file.filename());
  } else {
    fs::remove(transcript, ec);
  }
}

void SendPass::failed(const fs::path& file, const mailfiles::SendMail* mail, int folder_choice) {
  failure_ = true;
  std::error_code ec;
  if (!context_.settings.retry) {
    if (mail != nullptr) mailfiles::DeleteLoggedAttachments(*mail, context_.folders.GetLogFolder());
    fs::remove(file, ec);
    return;
  }
  if (folder_choice == kRetryFolderChoice) return;  // it waits there already
  const fs::path retry = context_.folders.GetRetryFolder();
  if (fs::equivalent(retry, file.parent_path(), ec)) return;  // no Retry/: it waits in the queue
  (void)MoveToFreeName(file, retry);
}

bool SendPass::SendQueuedMail(int folder_choice) {
  failure_ = false;
  const mailfiles::MailSettings& s = context_.settings;
  const fs::path folder =
      folder_choice == kQueueFolder ? context_.folders.GetSendFolder() : context_.folders.GetRetryFolder();
  if (folder_choice == kQueueFolder) {
    if (!queue_folder_usable(folder)) return failure_;
    RemoveDeadWritersFiles(folder);
  }
  std::vector<fs::path> files = QueuedFiles(folder);
  if (files.empty()) return failure_;
  if (connection_failed_at_ && context_.clock.now() - *connection_failed_at_ < kConnectionRetryAfter) {
    return failure_;
  }

  CMailSocket socket(context_.texts, context_.socket, context_.dial_up);
  if (s.connect == 1 && !context_.dial_up_held) {
    if (socket.DialUp(s.dialup) != kSocketOk) {
      // The connection may work all the same; only its failure stops the pass.
      if (!dial_failure_logged_) context_.log.WriteErrorLog(socket.error_text());
      dial_failure_logged_ = true;
    } else {
      dial_failure_logged_ = false;
    }
  }

  bool connected = false;
  bool stop = false;
  std::set<fs::path> taken;
  while (!files.empty() && !stop) {
    for (const fs::path& file : files) {
      taken.insert(file);
      std::optional<mailfiles::SendMail> mail;
      try {
        auto read = ReadSendMailFile(file);
        if (!read) {
          context_.log.WriteErrorLog(file_error(file, read.error().message));
          failed(file, nullptr, folder_choice);
          continue;
        }
        mail = std::move(*read);
      } catch (const std::bad_alloc&) {
        context_.log.WriteErrorLog("MEMORY-ERROR [Not Enough Memory]\r\n");
        failed(file, nullptr, folder_choice);
        continue;
      }
      const MailJob job = job_of(*mail);
      if (auto problem = MailProblem(job)) {
        context_.log.WriteErrorLog(file_error(file, *problem));
        failed(file, &*mail, folder_choice);
        continue;
      }
      if (!connected && !(connected = connect(socket))) {
        stop = true;
        break;
      }
      const bool pack = context_.started_by_main ? mail->pack != 0 : s.compress == 1;
      auto composed = ComposeMail(job, compose_options(pack));
      if (!composed) {
        context_.log.WriteErrorLog(context_.texts.format(kTextPartFailed, "CreateSendMessage()", "SMTP") +
                                   "\r\n\t" + composed.error().message + "\r\n");
        failed(file, &*mail, folder_choice);
        continue;
      }
      const int result =
          socket.SMTP_Send(job, *composed, context_.folders.GetSendLogFolder() / kTranscriptName);
      if (result != kSocketOk && !socket.dialogue_started()) {
        // The connection broke before this mail began: it waits.
        connection_failed(socket.error_text());
        stop = true;
        break;
      }
      if (result == kSocketOk) {
        if (!socket.error_text().empty()) context_.log.WriteErrorLog(socket.error_text());
        sent(file, *mail);
      } else {
        context_.log.WriteErrorLog(socket.error_text());
        failed(file, &*mail, folder_choice);
      }
    }
    if (stop || failure_ || s.connect != 1) break;
    // Over a dial-up connection, mails queued meanwhile go out on it too.
    files.clear();
    for (const fs::path& file : QueuedFiles(folder)) {
      if (!taken.count(file)) files.push_back(file);
    }
  }
  if (connected) socket.SMTP_Access(kSmtpQuit);
  socket.HangUp();
  return failure_;
}

}  // namespace mailsender
