// One libcurl handle for a mail server and what its conversation showed:
// the commands sent (credentials masked), the server's last reply, whether
// TLS was in use. libcurl speaks the protocol: EHLO, STARTTLS and STLS,
// implicit TLS with certificate and host checks, whole replies and dot-
// stuffing on the wire; the waits for the server are watched here, so that
// the answer to a mail's data may take longer than any other reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

typedef void CURL;

namespace mailsender {

// How long the mail manager waits for a server: to connect, for any
// progress of a command or reply, and for the answer to the end of a mail's
// data, which SMTP asks a client to wait ten minutes for (the server may
// check the whole mail before it answers). There is no limit on a whole
// mail.
struct Waits {
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds idle{60000};
  std::chrono::milliseconds end_of_data{600000};
};

// How long a transfer under way may go on once the program is asked to
// close: enough for a server that is answering, short beside the time the
// main program waits for the mail manager to end.
inline constexpr std::chrono::milliseconds kCloseGrace{5000};

// A close request that reaches every conversation from another thread: a
// transfer under way gets the grace to end, and is cut off after it.
class Interruption {
 public:
  explicit Interruption(std::chrono::milliseconds grace = kCloseGrace) : grace_(grace) {}
  void request();
  bool requested() const { return requested_at_.load() != 0; }
  // Requested, and the grace is over.
  bool due() const;

 private:
  std::chrono::milliseconds grace_;
  std::atomic<std::int64_t> requested_at_{0};  // steady clock, ns; 0: not requested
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
  // nullptr when libcurl gives no handle. `interruption` (may be null) cuts
  // a transfer off once due; `for_mail_data`: the session sends mails and
  // so waits `waits.end_of_data` for the answer to a mail's data.
  static std::unique_ptr<CurlSession> create(const Waits& waits, const std::string& ca_file,
                                             const Interruption* interruption, bool for_mail_data);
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
  // libcurl's words for the last failure, or ours when the wait ran out or
  // the program is closing.
  std::string failure_reason(int code) const;
  // The last transfer was cut off because the program is closing.
  bool interrupted() const { return stop_ == Stop::closing; }
  // Ends the connection without a goodbye: one whose state is unsure (a
  // reply that did not come, a transfer cut off) is never used again, and
  // closing it waits for nothing. The session is spent.
  void abandon();

  // The commands sent since the last perform() began, credentials masked.
  const std::vector<std::string>& commands() const { return commands_; }
  // The reply lines received after the last command (CR LF between them).
  const std::string& last_reply() const { return reply_; }
  // The lines of the server's latest reply alone: after the data of a mail,
  // its answer to the end of the data, not the 354 before it.
  const std::string& final_reply() const { return final_reply_; }
  bool reply_after_last_command() const { return reply_follows_; }
  bool tls_seen() const { return tls_; }
  // Whether the connection of the last transfer still stands (a POP3
  // message cut off by a closed connection also ends libcurl's transfer).
  bool connection_alive() const;
  bool upload_started() const { return upload_started_; }
  void note_upload_started() { upload_started_ = true; }
  // The mail's data is all handed over: from now the server's answer to
  // the end of the data is awaited.
  void note_upload_finished() { upload_finished_ = true; }
  // libcurl's progress callback: cuts the transfer off when the server was
  // silent too long or the program is closing.
  static int on_progress(void* self, long long, long long, long long, long long);
  // Every command and reply the handle shows (libcurl's debug callback).
  static int on_debug(CURL*, int type, char* data, std::size_t size, void* self);
  std::string peer_address() const;
  // Called for each command as it goes out (masked).
  void set_on_command(std::function<void(std::string_view)> on_command) {
    on_command_ = std::move(on_command);
  }

 private:
  enum class Stop { none, silent, closing };
  using Steady = std::chrono::steady_clock;

  explicit CurlSession(CURL* handle) : handle_(handle) {}
  void command_out(std::string_view text);
  void reply_in(std::string_view text);
  int progress();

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
  bool upload_finished_ = false;
  std::string final_reply_;
  bool reply_complete_ = true;  // the last reply line ended a reply
  Waits waits_;
  const Interruption* interruption_ = nullptr;
  Steady::time_point last_activity_;
  Stop stop_ = Stop::none;
  std::function<void(std::string_view)> on_command_;
};

}  // namespace mailsender
