// CMailSocket: the one way the mail manager talks to mail servers. It dials
// and hangs up a dial-up connection, connects to the SMTP and POP3 servers
// through libcurl and runs the SMTP dialogue of one mail. Each step gives
// 0, -1 (the connection or a file failed) or -2 (the server refused), and
// leaves a readable error text for the error log: the messages 1000 to
// 1006 with the step's tag or name, and what the server or the system
// said. No password ever reaches it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "compose/composer.h"
#include "platform/dialup.h"
#include "socket/curl_session.h"
#include "texts/mail_texts.h"

namespace mailsender {

inline constexpr int kSocketOk = 0;
inline constexpr int kSocketFailed = -1;
inline constexpr int kServerRefused = -2;

// Steps of SMTP_Access and POP3_Access.
inline constexpr int kSmtpConnect = 1;  // connect, greet (EHLO) and STARTTLS
inline constexpr int kSmtpQuit = 7;
inline constexpr int kPop3Connect = 1;  // where to: host and port
inline constexpr int kPop3User = 2;     // the account
inline constexpr int kPop3Pass = 3;     // the password: connects and logs in
inline constexpr int kPop3Quit = 6;

struct SocketSettings {
  Waits waits;
  // The ports on which TLS begins with the connection; elsewhere the
  // conversation turns to TLS (STARTTLS, STLS) whenever the server offers it.
  int smtps_port = 465;
  int pop3s_port = 995;
  std::string ca_file;    // empty: the system's store
  std::string helo_name;  // the name EHLO gives: this computer's
  // A close request of the program (may be null): it cuts a conversation
  // off once its grace is over.
  const Interruption* interruption = nullptr;
  // A conversation with a server on this computer's loopback leaves the
  // computer nowhere: no warning that it went without TLS.
  bool loopback_is_private = true;
};

// What became of the mail SMTP_Send was given.
enum class SendOutcome {
  sent,
  refused,      // the server refused it for good (a 5xx reply): the mail has failed
  file_failed,  // an attachment could not be read: the mail has failed
  deferred,     // a 4xx reply, or the connection lost or silent: the mail waits
  interrupted,  // the program is closing: the mail waits
};

class CMailSocket {
 public:
  CMailSocket(const MailTexts& texts, SocketSettings settings, platform::DialUp& dial_up);
  ~CMailSocket();

  int DialUp(std::string_view entry);
  int HangUp();
  int SMTP_Access(int step, std::string_view host = {}, int port = 0);
  int POP3_Access(int step, std::string_view text = {}, int port = 0);
  // The dialogue of one mail on the connection SMTP_Access made: MAIL FROM,
  // RCPT TO for each recipient (one refused fails the mail before DATA),
  // DATA and the message. The transcript `transcript_file` is made anew.
  // After any failure the connection is dropped without a goodbye; the
  // next mail needs SMTP_Access again.
  int SMTP_Send(const MailJob& job, ComposedMail& mail, const std::filesystem::path& transcript_file);
  SendOutcome send_outcome() const { return outcome_; }
  // Whether an SMTP connection stands (SMTP_Access made it, and no failure
  // dropped it since).
  bool smtp_open() const { return smtp_ != nullptr; }
  // Whether the SMTP connection went without TLS (the server offers no
  // STARTTLS) to a host that is not private.
  bool smtp_in_clear() const { return smtp_in_clear_; }

  const std::string& error_text() const { return error_; }
  // Whether the last POP3 login went without TLS to a host off loopback.
  bool pop3_login_in_clear() const { return pop3_in_clear_; }
  // The conversation the last POP3 login made, until QUIT; nullptr
  // without one.
  CurlSession* pop3_connection() const { return pop3_.get(); }

 private:
  // The error texts of a failed transfer.
  int failed(CurlSession& session, int code, std::string_view protocol, std::string_view tag,
             int send_message, std::string_view step_name, bool connect_step);
  void set_message(int id, std::string_view first, std::string_view second = {});
  void append_message(int id, std::string_view first, std::string_view second = {});
  void append_reason(std::string_view reason);

  const MailTexts& texts_;
  SocketSettings settings_;
  platform::DialUp& dial_up_;
  bool dialled_ = false;
  std::string error_;
  std::unique_ptr<CurlSession> smtp_;
  std::unique_ptr<CurlSession> pop3_;
  std::string pop3_host_;
  int pop3_port_ = 0;
  std::string pop3_user_;
  bool dialogue_started_ = false;
  SendOutcome outcome_ = SendOutcome::sent;
  bool pop3_in_clear_ = false;
  bool smtp_in_clear_ = false;
};

// True for an address on this computer's loopback.
bool is_loopback(std::string_view address);

}  // namespace mailsender
