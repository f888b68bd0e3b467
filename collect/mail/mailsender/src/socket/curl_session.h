// One libcurl handle for a mail server and what its conversation showed:
// the commands sent (credentials masked), the server's last reply, whether
// TLS was in use. libcurl speaks the protocol: EHLO, STARTTLS and STLS,
// implicit TLS with certificate and host checks, whole replies, bounded
// waits and dot-stuffing on the wire.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

typedef void CURL;

namespace mailsender {

// How long the mail manager waits for a server: to connect, and for any
// progress of a command or reply. There is no limit on a whole mail.
struct Waits {
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds idle{60000};
};

struct ServerTarget {
  std::string scheme;  // "smtp", "smtps", "pop3", "pop3s"
  std::string host;
  int port = 0;
  std::string path;  // SMTP: the name EHLO gives
};

// Starts libcurl once per process; false when it cannot work.
bool start_curl();

class CurlSession {
 public:
  // nullptr when libcurl gives no handle.
  static std::unique_ptr<CurlSession> create(const Waits& waits, const std::string& ca_file);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* handle() const { return handle_; }
  // Points the handle at `target`; an error when the host cannot be used.
  platform::Status set_target(const ServerTarget& target);
  // Points the handle at another path of the same server (POP3: a message
  // number), on the same connection.
  void set_path(const std::string& path);

  // Runs the transfer set up on the handle; 0 (CURLE_OK) or libcurl's
  // code. What the conversation showed is kept below.
  int perform();
  // libcurl's words for the last failure.
  std::string failure_reason(int code) const;

  // The commands sent since the last perform() began, credentials masked.
  const std::vector<std::string>& commands() const { return commands_; }
  // The reply lines received after the last command (CR LF between them).
  const std::string& last_reply() const { return reply_; }
  bool reply_after_last_command() const { return reply_follows_; }
  bool tls_seen() const { return tls_; }
  // Whether the connection of the last transfer still stands (a POP3
  // message cut off by a closed connection also ends libcurl's transfer).
  bool connection_alive() const;
  bool upload_started() const { return upload_started_; }
  void note_upload_started() { upload_started_ = true; }
  // Every command and reply the handle shows (libcurl's debug callback).
  static int on_debug(CURL*, int type, char* data, std::size_t size, void* self);
  std::string peer_address() const;
  // Called for each command as it goes out (masked).
  void set_on_command(std::function<void(std::string_view)> on_command) {
    on_command_ = std::move(on_command);
  }

 private:
  explicit CurlSession(CURL* handle) : handle_(handle) {}
  void command_out(std::string_view text);
  void reply_in(std::string_view text);

  CURL* handle_;
  void* url_ = nullptr;
  std::string error_buffer_ = std::string(256, '\0');
  std::vector<std::string> commands_;
  std::string reply_;
  bool reply_follows_ = false;
  bool in_authentication_ = false;
  bool quitting_ = false;
  bool tls_ = false;
  bool upload_started_ = false;
  std::function<void(std::string_view)> on_command_;
};

}  // namespace mailsender
