// Real mail servers for the mail programs' tests, from Debian's packages,
// on loopback ports of their own:
//   SmtpServer  aiosmtpd (python3-aiosmtpd) with the tests' handler, which
//               stores every envelope and answers what a test scripts;
//   Pop3Server  dovecot (dovecot-pop3d) with a private configuration: one
//               passwd-file user and a Maildir, all in the test folder;
//   TestCa      a throw-away certificate authority made by openssl, and a
//               server certificate for 127.0.0.1 and localhost.
// A start that cannot happen (a package missing, a server that does not
// come up) fails the test with the reason and gives nullptr.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "testsupport/ports.h"

namespace testsupport {

class TestCa {
 public:
  // A new authority and server certificate in `folder`.
  static std::unique_ptr<TestCa> create(const std::filesystem::path& folder);
  // One authority for the whole test process, made on first use.
  static const TestCa& shared();

  const std::filesystem::path& ca_file() const { return ca_; }           // what clients trust
  const std::filesystem::path& server_cert() const { return cert_; }
  const std::filesystem::path& server_key() const { return key_; }

 private:
  std::filesystem::path ca_, cert_, key_;
};

enum class SmtpTls {
  none,
  starttls,  // STARTTLS offered and required before MAIL
  implicit,  // TLS from the first byte
};

// One message the server accepted.
struct ReceivedMail {
  std::string helo;  // the name the client greeted with (EHLO or HELO)
  std::string mail_from;
  std::vector<std::string> rcpt_to;
  std::string data;  // as received, dot-stuffing undone
  // The value of the first header line `name` (unfolded), nullopt when the
  // head has none.
  std::optional<std::string> header(std::string_view name) const;
  std::string head() const;  // up to the empty line
  std::string body() const;  // after it
};

class SmtpServer {
 public:
  static std::unique_ptr<SmtpServer> start(const std::filesystem::path& folder,
                                           SmtpTls tls = SmtpTls::none,
                                           const TestCa* ca = nullptr);
  ~SmtpServer();  // stops it

  std::uint16_t port() const { return port_; }
  // Replaces the scripted answers (see the handler: "rcpt <address>
  // <reply>", "data-command <reply>|drop", "data <reply>|drop",
  // "hold <count>").
  void script(const std::vector<std::string>& rules) const;
  std::vector<ReceivedMail> messages() const;
  // The scripted refusals answered so far, one line "<step> <reply>" each
  // ("rcpt <address> 550 ...", "data-command 421 ...", "data 554 ...").
  std::vector<std::string> refusals() const;
  // True once at least `count` messages arrived (waits at most `timeout_ms`).
  bool wait_for_messages(std::size_t count, std::uint32_t timeout_ms = 30000) const;
  // True once the end of a message's data is held by the rule "hold"
  // (waits at most `timeout_ms`).
  bool wait_for_hold(std::uint32_t timeout_ms = 30000) const;
  // Lets the held message go on; false when none is held.
  bool release_hold() const;
  // Ends the server (its port then refuses connections).
  void stop();

 private:
  SmtpServer(std::filesystem::path folder, std::uint16_t port, platform::Process process)
      : folder_(std::move(folder)), port_(port), process_(std::move(process)) {}
  std::filesystem::path folder_;
  std::uint16_t port_;
  platform::Process process_;
};

class Pop3Server {
 public:
  struct Account {
    std::string user = "mailer";
    std::string password = "pop-secret-7";
  };
  // `tls` false: a server of plain text only (no STLS, no POP3S port).
  static std::unique_ptr<Pop3Server> start(const std::filesystem::path& folder,
                                           const TestCa& ca, const Account& account, bool tls = true);
  static std::unique_ptr<Pop3Server> start(const std::filesystem::path& folder,
                                           const TestCa& ca) {
    return start(folder, ca, Account{});
  }
  ~Pop3Server();  // stops it

  std::uint16_t port() const { return port_; }          // plain, with STLS
  std::uint16_t tls_port() const { return tls_port_; }  // POP3S (0 without TLS)
  const Account& account() const { return account_; }
  // Puts one message into the account's Maildir.
  void deliver(std::string_view raw) const;
  // The messages left in the Maildir.
  std::vector<std::string> messages() const;
  // The logins the server accepted and refused so far, from its log.
  int accepted_logins() const;
  int refused_logins() const;
  // The server's log process writes a login's line a moment after the client
  // has had its answer: waits until the log shows at least `accepted`
  // accepted and `refused` refused logins (false if it does not in time).
  bool wait_for_logins(int accepted, int refused, std::uint32_t timeout_ms = 30000) const;
  std::string log() const;

 private:
  Pop3Server() = default;
  std::filesystem::path folder_;
  std::filesystem::path maildir_;
  std::uint16_t port_ = 0;
  std::uint16_t tls_port_ = 0;
  Account account_;
  bool as_root_ = false;
  platform::Process process_;
};

}  // namespace testsupport
