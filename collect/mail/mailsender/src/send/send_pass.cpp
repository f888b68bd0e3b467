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
  if (context_.interruption.requested()) return;  // closing: a cut-off is no failure
  if (!connection_.failed(context_.clock.now(), std::string())) return;
  context_.log.WriteErrorLog(text);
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
  // No setting asks for TLS, so the mail goes all the same; but each time
  // it is said, since what it carries can be read on the way.
  if (socket.smtp_in_clear()) {
    context_.log.WriteErrorLog("WARNING [SMTP]\r\n\tmails go to " + s.smtp +
                               " without TLS: the server offers no STARTTLS\r\n");
  }
  return true;
}

MailJob SendPass::job_of(mailfiles::SendMail& mail) const {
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
  job.body = std::move(mail.body);  // held once: the mail's other fields stay for its files
  return job;
}

ComposeOptions SendPass::compose_options(bool pack, const fs::path& file, const std::string& digest) const {
  const TimePoint now = context_.clock.now();
  ComposeOptions options;
  options.x_mailer = context_.texts.text(kTextTip);
  options.date = MailDate(context_.clock.local(now), context_.clock.utc_offset_minutes(now));
  options.host = context_.socket.helo_name;
  options.message_id = QueuedMessageId(file.stem().string(), digest, options.host);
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
  failed_mails_.erase(file);
  const fs::path records = context_.folders.GetSendLogFolder();
  const fs::path transcript = records / kTranscriptName;
  if (s.record_save != 0) {
    // A record of that name stays; the transcript then stays as it is.
    MoveWithoutReplacing(transcript, records / file.filename());
  } else {
    fs::remove(transcript, ec);
  }
}

void SendPass::failed(const fs::path& file, const mailfiles::SendMail* mail, int folder_choice,
                      const std::string& text) {
  std::error_code ec;
  if (!context_.settings.retry) {
    context_.log.WriteErrorLog(text);
    failure_ = true;
    if (mail != nullptr) mailfiles::DeleteLoggedAttachments(*mail, context_.folders.GetLogFolder());
    fs::remove(file, ec);
    failed_mails_.erase(file);
    return;
  }
  fs::path waiting = file;
  if (folder_choice != kRetryFolderChoice) {
    const fs::path retry = context_.folders.GetRetryFolder();
    // Without Retry/ it waits in the queue, at the same pace.
    if (!fs::equivalent(retry, file.parent_path(), ec)) {
      if (auto moved = MoveToFreeName(file, retry)) {
        waiting = *moved;
        failed_mails_.erase(waiting);  // a mail of that name that was there before is gone
      }
    }
  }
  // A mail refused for good is likely refused again: it goes again no
  // sooner than the pace allows, and the same refusal is said once.
  if (failed_mails_[waiting].failed(context_.clock.now(), text)) {
    context_.log.WriteErrorLog(text);
    failure_ = true;
  }
}

std::vector<fs::path> SendPass::due(std::vector<fs::path> listed) const {
  const TimePoint now = context_.clock.now();
  std::erase_if(listed, [&](const fs::path& file) {
    const auto pace = failed_mails_.find(file);
    return pace != failed_mails_.end() && pace->second.waiting(now);
  });
  return listed;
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
  // The paces of mails that are gone (sent, or deleted by the user) go too.
  std::erase_if(failed_mails_, [](const auto& entry) {
    std::error_code ec;
    return !fs::exists(entry.first, ec);
  });
  std::vector<fs::path> files = due(QueuedFiles(folder));
  if (files.empty() || connection_.waiting(context_.clock.now())) return failure_;

  CMailSocket socket(context_.texts, socket_settings(context_), context_.dial_up);
  if (s.connect == 1 && !context_.dial_up_held) {
    if (socket.DialUp(s.dialup) != kSocketOk) {
      // The connection may work all the same; only its failure stops the pass.
      if (!dial_failure_logged_) context_.log.WriteErrorLog(socket.error_text());
      dial_failure_logged_ = true;
    } else {
      dial_failure_logged_ = false;
    }
  }

  bool stop = false;
  bool connected = false;
  std::set<fs::path> taken;
  while (!files.empty() && !stop) {
    for (const fs::path& file : files) {
      // A close request: the mails not begun wait for the next start.
      if (context_.interruption.requested()) {
        stop = true;
        break;
      }
      taken.insert(file);
      std::optional<QueuedMail> queued;
      try {
        auto read = ReadSendMailFile(file);
        if (!read) {
          failed(file, nullptr, folder_choice, file_error(file, read.error().message));
          continue;
        }
        queued = std::move(*read);
      } catch (const std::bad_alloc&) {
        failed(file, nullptr, folder_choice, "MEMORY-ERROR [Not Enough Memory]\r\n");
        continue;
      }
      mailfiles::SendMail& mail = queued->mail;
      const MailJob job = job_of(mail);
      if (auto problem = MailProblem(job)) {
        failed(file, &mail, folder_choice, file_error(file, *problem));
        continue;
      }
      if (!socket.smtp_open()) {
        if (!connect(socket)) {
          stop = true;
          break;
        }
        connected = true;
      }
      const bool pack = context_.started_by_main ? mail.pack != 0 : s.compress == 1;
      auto composed = ComposeMail(job, compose_options(pack, file, queued->digest));
      if (!composed) {
        failed(file, &mail, folder_choice,
               context_.texts.format(kTextPartFailed, "CreateSendMessage()", "SMTP") + "\r\n\t" +
                   composed.error().message + "\r\n");
        continue;
      }
      socket.SMTP_Send(job, *composed, context_.folders.GetSendLogFolder() / kTranscriptName);
      switch (socket.send_outcome()) {
        case SendOutcome::sent:
          if (!socket.error_text().empty()) context_.log.WriteErrorLog(socket.error_text());
          sent(file, mail);
          break;
        case SendOutcome::refused:
        case SendOutcome::file_failed:
          failed(file, &mail, folder_choice, socket.error_text());
          break;
        case SendOutcome::deferred:
          // The server asked to try later, or the connection broke or fell
          // silent: whether the server kept the mail is not known, and the
          // mails after it would fare no better. They all wait.
          connection_failed(socket.error_text() + "\t" + file.filename().string() +
                            " and the mails after it wait\r\n");
          stop = true;
          break;
        case SendOutcome::interrupted:
          context_.log.WriteErrorLog("CLOSED [" + file.filename().string() +
                                     "]\r\n\tthe mail manager closed during the mail's dialogue; the mail "
                                     "waits, and goes again at the next start\r\n");
          stop = true;
          break;
      }
      if (stop) break;
    }
    if (stop || failure_ || s.connect != 1) break;
    // Over a dial-up connection, mails queued meanwhile go out on it too.
    files.clear();
    for (const fs::path& file : due(QueuedFiles(folder))) {
      if (!taken.count(file)) files.push_back(file);
    }
  }
  // A pass that got through (connected, and no mail had to wait) clears a
  // lasting failure: the next one is said again.
  if (connected && !stop) connection_.clear();
  if (socket.smtp_open()) socket.SMTP_Access(kSmtpQuit);
  socket.HangUp();
  return failure_;
}

}  // namespace mailsender
