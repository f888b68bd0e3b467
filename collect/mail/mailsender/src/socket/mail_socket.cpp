#include "socket/mail_socket.h"

#include <curl/curl.h>

#include <cstring>

namespace mailsender {
namespace {

// The reply that ended a step with a refusal, if it was one: the server's
// latest reply (after a mail's data, its answer to the end of the data).
bool refused(const CurlSession& session, std::string_view protocol) {
  if (!session.reply_after_last_command()) return false;
  const std::string& reply = session.final_reply();
  if (protocol == "POP3") return reply.starts_with("-ERR");
  return !reply.empty() && (reply[0] == '4' || reply[0] == '5');
}

// Drops a session whose connection may be in any state, without waiting
// for the answer to a goodbye.
void drop(std::unique_ptr<CurlSession>& session) {
  if (!session) return;
  session->abandon();
  session.reset();
}

// Which part of the SMTP dialogue the last command belongs to.
struct SmtpStep {
  const char* tag;
  const char* name;
};

SmtpStep smtp_step_of(const CurlSession& session) {
  if (session.upload_started()) return {"SMTP_Send():MESSAGE", "MESSAGE"};
  const std::string last = session.commands().empty() ? std::string() : session.commands().back();
  if (last.starts_with("RCPT")) return {"SMTP_Send():1.RCPT TO", "RCPT TO"};
  if (last.starts_with("DATA")) return {"SMTP_Send():DATA", "DATA"};
  return {"SMTP_Send():MAIL_FROM", "MAIL FROM"};
}

struct Upload {
  MessageStream* stream;
  CurlSession* session;
  std::string error;
};

std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  upload->session->note_upload_started();
  auto got = upload->stream->read(std::span<char>(buffer, size * count));
  if (!got) {
    // Nothing goes out cut short: the server never sees the end of the data.
    upload->error = got.error().message;
    return CURL_READFUNC_ABORT;
  }
  if (*got == 0) upload->session->note_upload_finished();
  return *got;
}

}  // namespace

bool is_loopback(std::string_view address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

CMailSocket::CMailSocket(const MailTexts& texts, SocketSettings settings, platform::DialUp& dial_up)
    : texts_(texts), settings_(std::move(settings)), dial_up_(dial_up) {}

CMailSocket::~CMailSocket() {
  // A pass ends with QUIT; a connection still standing here is in doubt.
  drop(smtp_);
  HangUp();
}

void CMailSocket::set_message(int id, std::string_view first, std::string_view second) {
  error_ = texts_.format(id, first, second) + "\r\n";
}

void CMailSocket::append_message(int id, std::string_view first, std::string_view second) {
  error_ += texts_.format(id, first, second) + "\r\n";
}

void CMailSocket::append_reason(std::string_view reason) {
  if (!reason.empty()) error_ += "\t" + std::string(reason) + "\r\n";
}

int CMailSocket::DialUp(std::string_view entry) {
  auto dialled = dial_up_.dial(entry);
  if (!dialled) {
    error_ = "DIALUP-ERROR [" + std::string(entry) + "]\r\n";
    append_reason(dialled.error().message);
    return kSocketFailed;
  }
  dialled_ = true;
  return kSocketOk;
}

int CMailSocket::HangUp() {
  if (dialled_) dial_up_.hang_up();
  dialled_ = false;
  return kSocketOk;
}

int CMailSocket::failed(CurlSession& session, int code, std::string_view protocol, std::string_view tag,
                        int send_message, std::string_view step_name, bool connect_step) {
  if (refused(session, protocol)) {
    set_message(kTextServerError, protocol == "POP3" ? "SMTP_Recive()-ERR" : "SMTP_Recive()45",
                session.final_reply());
    return kServerRefused;
  }
  if (connect_step) {
    set_message(kTextConnectFailed, tag, protocol);
    append_reason(session.failure_reason(code));
    if (protocol == "SMTP") append_message(kTextStepFailed, "CONNECT", protocol);
    return kSocketFailed;
  }
  set_message(send_message, tag, protocol);
  append_reason(session.failure_reason(code));
  append_message(kTextStepFailed, step_name, protocol);
  return kSocketFailed;
}

int CMailSocket::SMTP_Access(int step, std::string_view host, int port) {
  error_.clear();
  if (step == kSmtpQuit) {
    if (!smtp_) return kSocketOk;
    // The goodbye under the program's own waits, which a close cuts short;
    // then the connection goes without libcurl's goodbye of its own.
    smtp_->set_on_command(nullptr);
    curl_easy_setopt(smtp_->handle(), CURLOPT_CUSTOMREQUEST, "QUIT");
    const int code = smtp_->perform();
    if (code != CURLE_OK) {
      set_message(kTextCommandFailed, "SMTP_Access()", "SMTP");
      append_reason(smtp_->failure_reason(code));
      append_message(kTextStepFailed, "QUIT", "SMTP");
    }
    drop(smtp_);
    return code == CURLE_OK ? kSocketOk : kSocketFailed;
  }
  if (step != kSmtpConnect) return kSocketOk;
  smtp_in_clear_ = false;
  smtp_ = CurlSession::create(settings_.waits, settings_.ca_file, settings_.interruption, true);
  if (!smtp_) {
    error_ = "SOCKET_ERROR\r\n\tlibcurl gives no handle\r\n";
    return kSocketFailed;
  }
  const ServerTarget target{port == settings_.smtps_port ? "smtps" : "smtp", std::string(host), port,
                            settings_.helo_name};
  if (auto set = smtp_->set_target(target); !set) {
    set_message(kTextConnectFailed, "SMTP_Access()", "SMTP");
    append_reason(set.error().message);
    append_message(kTextStepFailed, "CONNECT", "SMTP");
    smtp_.reset();
    return kSocketFailed;
  }
  // Connecting, the greeting, EHLO and STARTTLS; NOOP proves the
  // conversation, which then stays open for the mails.
  curl_easy_setopt(smtp_->handle(), CURLOPT_CUSTOMREQUEST, "NOOP");
  const int code = smtp_->perform();
  curl_easy_setopt(smtp_->handle(), CURLOPT_CUSTOMREQUEST, nullptr);
  if (code == CURLE_OK) {
    smtp_in_clear_ = !smtp_->tls_seen() && !(settings_.loopback_is_private && is_loopback(smtp_->peer_address()));
    return kSocketOk;
  }
  const bool greeted = !smtp_->commands().empty() && smtp_->commands().back().starts_with("NOOP");
  const int result = failed(*smtp_, code, "SMTP", "SMTP_Access()", kTextCommandFailed, "HELLO", !greeted);
  drop(smtp_);
  return result;
}

int CMailSocket::POP3_Access(int step, std::string_view text, int port) {
  error_.clear();
  switch (step) {
    case kPop3Connect:
      pop3_host_ = std::string(text);
      pop3_port_ = port;
      return kSocketOk;
    case kPop3User:
      pop3_user_ = std::string(text);
      return kSocketOk;
    case kPop3Quit:
      pop3_.reset();  // libcurl ends the conversation with QUIT
      return kSocketOk;
    case kPop3Pass:
      break;
    default:
      return kSocketOk;
  }
  pop3_in_clear_ = false;
  pop3_ = CurlSession::create(settings_.waits, settings_.ca_file, settings_.interruption, false);
  if (!pop3_) {
    error_ = "SOCKET_ERROR\r\n\tlibcurl gives no handle\r\n";
    return kSocketFailed;
  }
  const ServerTarget target{pop3_port_ == settings_.pop3s_port ? "pop3s" : "pop3", pop3_host_, pop3_port_, ""};
  if (auto set = pop3_->set_target(target); !set) {
    set_message(kTextConnectFailed, "POP3_Access() Connect", "POP3");
    append_reason(set.error().message);
    pop3_.reset();
    return kSocketFailed;
  }
  const std::string password(text);
  CURL* h = pop3_->handle();
  curl_easy_setopt(h, CURLOPT_USERNAME, pop3_user_.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  // The password stays with the handle until QUIT: libcurl keeps using a
  // connection only for the credentials it was made with.
  const int code = pop3_->perform();
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  if (code == CURLE_OK) {
    pop3_in_clear_ = !pop3_->tls_seen() && !is_loopback(pop3_->peer_address());
    return kSocketOk;
  }
  // Where the conversation stopped: before the login, at the account, or
  // at the password.
  bool user_sent = false;
  bool password_sent = false;
  for (const std::string& command : pop3_->commands()) {
    if (command.starts_with("USER")) user_sent = true;
    if (command.starts_with("PASS") || command.starts_with("AUTH") || command == "****") password_sent = true;
  }
  int result;
  if (!user_sent && !password_sent) {
    result = failed(*pop3_, code, "POP3", "POP3_Access() Connect", kTextConnectFailed, "CONNECT", true);
  } else if (!password_sent) {
    result = failed(*pop3_, code, "POP3", "POP3_Access() USER", kTextCommandFailed, "USER", false);
  } else {
    result = failed(*pop3_, code, "POP3", "POP3_Access() PASS", kTextCommandFailed, "PASS", false);
  }
  drop(pop3_);
  return result;
}

int CMailSocket::SMTP_Send(const MailJob& job, ComposedMail& mail, const std::filesystem::path& transcript_file) {
  error_.clear();
  dialogue_started_ = false;
  outcome_ = SendOutcome::deferred;
  Transcript transcript;
  if (!transcript.open(transcript_file)) {
    // The log folder cannot take the record: the mail waits for a pass
    // that can keep it.
    set_message(kTextFileFailed, "SMTP_Send():FileException");
    return kSocketFailed;
  }
  transcript.write(job.attachments);
  transcript.write("\r\n");
  if (!smtp_) {
    set_message(kTextConnectFailed, "SMTP_Access()", "SMTP");
    append_message(kTextStepFailed, "CONNECT", "SMTP");
    return kSocketFailed;
  }
  auto stream = MessageStream::open(std::move(mail.head), std::move(mail.body), mail.body_base64,
                                    mail.boundary, mail.attachments, transcript);
  if (!stream) {
    // Nothing of the mail has gone out; the connection stays as it was.
    outcome_ = SendOutcome::file_failed;
    set_message(kTextPartFailed, "AttachTransEncoding()", "SMTP");
    append_reason(stream.error().message);
    return kSocketFailed;
  }

  CURL* h = smtp_->handle();
  const std::string from = "<" + job.sender_address + ">";
  curl_slist* recipients = nullptr;
  for (const std::string& address : mail.recipients) {
    recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
  }
  Upload upload{stream->get(), smtp_.get(), {}};
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &read_upload);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  // The commands of the dialogue go into the transcript as they are sent.
  smtp_->set_on_command([&](std::string_view command) {
    if (command.starts_with("MAIL") || command.starts_with("RCPT") || command.starts_with("DATA")) {
      dialogue_started_ = dialogue_started_ || command.starts_with("MAIL");
      transcript.write(command);
      transcript.write("\r\n");
    }
  });
  const int code = smtp_->perform();
  smtp_->set_on_command(nullptr);
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
  curl_slist_free_all(recipients);

  int result = kSocketOk;
  if (code == CURLE_OK) {
    outcome_ = SendOutcome::sent;
    transcript.write("\r\n");
  } else if (!upload.error.empty()) {
    // An attachment that went unreadable half-way: the server never saw
    // the end of the data, and never will.
    outcome_ = SendOutcome::file_failed;
    set_message(kTextPartFailed, "AttachTransEncoding()", "SMTP");
    append_reason(upload.error);
    result = kSocketFailed;
  } else if (!dialogue_started_) {
    result = failed(*smtp_, code, "SMTP", "SMTP_Access()", kTextConnectFailed, "CONNECT", true);
  } else {
    const SmtpStep step = smtp_step_of(*smtp_);
    result = failed(*smtp_, code, "SMTP", step.tag, kTextPartFailed, step.name, false);
    // Only a refusal for good fails the mail; a server that asks to try
    // later, or a connection that broke or fell silent, leaves it waiting.
    if (result == kServerRefused && smtp_->final_reply().starts_with("5")) outcome_ = SendOutcome::refused;
  }
  if (smtp_->interrupted()) outcome_ = SendOutcome::interrupted;
  transcript.close();
  if (result == kSocketOk && transcript.failed()) {
    set_message(kTextFileFailed, "SMTP_Send():FileException");
    // The mail went out all the same; the record is what failed.
  }
  // A connection after a failure may be in any state (a late answer may
  // still come): it is never used again.
  if (result != kSocketOk) drop(smtp_);
  return result;
}

}  // namespace mailsender
