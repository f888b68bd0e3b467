/*
 * Wraps one libcurl easy handle and records what its conversation showed. create() sets the
 * timeouts, certificate checks, allowed protocols and the debug and progress callbacks, and
 * set_target and set_path build the server URL. Each perform() clears what the previous transfer
 * recorded. During the transfer on_debug sends outgoing lines to command_out, which masks
 * credentials and notes QUIT, and incoming lines to reply_in, which keeps the last reply and the
 * latest whole SMTP reply. progress() cuts the transfer off when the server is silent or an
 * Interruption is due, and failure_reason puts the stop or libcurl's error into words.
 */
#include "socket/curl_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/socket.h"

namespace mailsender {
namespace {

std::string_view without_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// Only the text's lowercase letters are raised, so `prefix` must be given in capitals: "quit"
// matches "QUIT".
bool starts_with(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// Rounds up to whole seconds, at least 1: 1500 ms gives 2, 0 ms gives 1.
long seconds_of(std::chrono::milliseconds wait) {
  return static_cast<long>(std::max<std::int64_t>(1, (wait.count() + 999) / 1000));
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

int debug_callback(CURL* handle, curl_infotype type, char* data, std::size_t size, void* self) {
  return CurlSession::on_debug(handle, static_cast<int>(type), data, size, self);
}

int progress_callback(void* self, curl_off_t total_down, curl_off_t now_down, curl_off_t total_up,
                      curl_off_t now_up) {
  return CurlSession::on_progress(self, total_down, now_down, total_up, now_up);
}

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Interruption::request() {
  std::int64_t none = 0;
  // Only the first request sets the time, so later requests never push the grace back.
  requested_at_.compare_exchange_strong(none, steady_now_ns());
}

bool Interruption::due() const {
  const std::int64_t at = requested_at_.load();
  // With a 5000 ms grace requested at t, due holds from t + 5 s.
  return at != 0 && steady_now_ns() - at >= std::chrono::nanoseconds(grace_).count();
}

bool start_curl() {
  static std::once_flag once;
  static bool started = false;
  // call_once runs the global init once even across threads; a failed init is never retried and
  // every later call returns false.
  std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return started;
}

std::unique_ptr<CurlSession> CurlSession::create(const Waits& waits, const std::string& ca_file,
                                                 const Interruption* interruption, bool for_mail_data) {
  if (!start_curl()) return nullptr;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  std::unique_ptr<CurlSession> session(new CurlSession(handle));
  session->waits_ = waits;
  // Sessions that send no mail use the idle wait after data too, so only mail sending waits longer
  // for a final answer.
  if (!for_mail_data) session->waits_.end_of_data = waits.idle;
  session->interruption_ = interruption;
  // No signals from libcurl, which its use from several threads requires.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, session->error_buffer_.data());
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &debug_callback);
  curl_easy_setopt(handle, CURLOPT_DEBUGDATA, session.get());
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);  // feeds the debug callback; prints nothing
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(waits.connect.count()));
  // libcurl's own wait for a reply is only the outer bound: the progress
  // callback, called at least once a second, ends a silence by its kind.
  // libcurl also waits this long for the answer to its goodbye (QUIT) when
  // the handle goes: a connection in doubt is abandoned first.
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   seconds_of(std::max(session->waits_.idle, session->waits_.end_of_data)));
  // Turns the progress callback on; without it no silence or close request would be noticed.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &progress_callback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, session.get());
  // Certificates and host names are always checked; a failed check fails
  // the connection, never falls back to plain text.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without a file, libcurl's default certificate store is used.
  if (!ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());
  // A target of any other scheme fails to transfer.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps,pop3,pop3s");
  return session;
}

CurlSession::~CurlSession() {
  curl_easy_cleanup(handle_);  // ends an open conversation with QUIT
  // The URL object is freed after the easy handle that points at it.
  if (url_ != nullptr) curl_url_cleanup(static_cast<CURLU*>(url_));
}

platform::Status CurlSession::set_target(const ServerTarget& target) {
  if (url_ == nullptr) url_ = curl_url();
  auto* url = static_cast<CURLU*>(url_);
  std::string host = target.host;
  // An IPv6 literal gets brackets: "::1" becomes "[::1]".
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  if (target.port < 1 || target.port > 65535) {
    return platform::make_error("port " + std::to_string(target.port) + " is not a port");
  }
  if (host.empty() || curl_url_set(url, CURLUPART_SCHEME, target.scheme.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK) {
    return platform::make_error("\"" + target.host + "\" is not a host name or address");
  }
  curl_url_set(url, CURLUPART_PORT, std::to_string(target.port).c_str(), 0);
  curl_url_set(url, CURLUPART_PATH, ("/" + target.path).c_str(), CURLU_URLENCODE);
  curl_easy_setopt(handle_, CURLOPT_CURLU, url);
  const bool implicit = target.scheme == "smtps" || target.scheme == "pop3s";
  // smtps and pop3s use TLS from the first byte; the others ask for STARTTLS or STLS and use TLS
  // when the server offers it.
  curl_easy_setopt(handle_, CURLOPT_USE_SSL, static_cast<long>(implicit ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  return {};
}

void CurlSession::set_path(const std::string& path) {
  // Without an earlier set_target there is no URL, and the call does nothing.
  if (url_ == nullptr) return;
  auto* url = static_cast<CURLU*>(url_);
  curl_url_set(url, CURLUPART_PATH, ("/" + path).c_str(), CURLU_URLENCODE);
  curl_easy_setopt(handle_, CURLOPT_CURLU, url);
}

int CurlSession::perform() {
  commands_.clear();
  quitting_ = false;
  reply_.clear();
  reply_follows_ = false;
  final_reply_.clear();
  // True, so the first reply line of this transfer starts a new final reply; silence is counted
  // from the start below.
  reply_complete_ = true;
  upload_started_ = false;
  upload_finished_ = false;
  stop_ = Stop::none;
  last_activity_ = Steady::now();
  // Cleared so that failure_reason never shows an error from an earlier transfer;
  // in_authentication_ and tls_ carry over on the same connection.
  error_buffer_.assign(error_buffer_.size(), '\0');
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_buffer_.data());
  return static_cast<int>(curl_easy_perform(handle_));
}

std::string CurlSession::failure_reason(int code) const {
  if (stop_ == Stop::closing) return "the mail manager is closing: the conversation was cut off";
  if (stop_ == Stop::silent) {
    const auto wait = upload_finished_ ? waits_.end_of_data : waits_.idle;
    // A 60000 ms wait reads "60 s", a 1500 ms one "1500 ms".
    const std::string length = wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s"
                                                         : std::to_string(wait.count()) + " ms";
    return "the server was silent for " + length + (upload_finished_ ? " after the end of the mail's data" : "");
  }
  const std::string detail(error_buffer_.c_str());
  // An empty error buffer falls back to libcurl's general text for the code.
  return detail.empty() ? std::string(curl_easy_strerror(static_cast<CURLcode>(code))) : detail;
}

void CurlSession::abandon() {
  curl_socket_t socket = CURL_SOCKET_BAD;
  // Shuts the socket down under libcurl, so the QUIT at cleanup fails at once instead of waiting;
  // with no socket nothing is done.
  if (curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
    platform::shut_down_connection(static_cast<int>(socket));
  }
}

int CurlSession::on_progress(void* self, long long, long long, long long, long long) {
  return static_cast<CurlSession*>(self)->progress();
}

int CurlSession::progress() {
  // Closing is checked before silence, so a closing program is reported as such even after a
  // silence.
  if (interruption_ != nullptr && interruption_->due()) {
    stop_ = Stop::closing;
    return 1;
  }
  // After the mail's data the longer end_of_data wait applies, 600000 ms by default, else idle.
  const auto wait = upload_finished_ ? waits_.end_of_data : waits_.idle;
  if (Steady::now() - last_activity_ > wait) {
    stop_ = Stop::silent;
    return 1;
  }
  return 0;
}

bool CurlSession::connection_alive() const {
  curl_socket_t socket = CURL_SOCKET_BAD;
  return curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD;
}

std::string CurlSession::peer_address() const {
  char* ip = nullptr;
  if (curl_easy_getinfo(handle_, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || ip == nullptr) return {};
  return ip;
}

int CurlSession::on_debug(CURL*, int type, char* data, std::size_t size, void* self) {
  auto* session = static_cast<CurlSession*>(self);
  const std::string_view text(data, size);
  switch (type) {
    // For SMTP and POP3, libcurl shows commands as outgoing header lines and replies as incoming
    // ones.
    case CURLINFO_HEADER_OUT: session->command_out(text); break;
    case CURLINFO_HEADER_IN: session->reply_in(text); break;
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT: session->tls_ = true; break;
    default: break;
  }
  // Whatever moves on the connection shows the server is there.
  if (type != CURLINFO_TEXT) session->last_activity_ = Steady::now();
  return 0;
}

void CurlSession::command_out(std::string_view text) {
  std::string command(without_line_end(text));
  // libcurl ends a failed conversation with QUIT: what the server said
  // before stays the answer of the step that failed.
  if (starts_with(command, "QUIT")) {
    // reply_in then ignores the answer to QUIT.
    quitting_ = true;
    return;
  }
  // What follows an AUTH command until the server's verdict carries
  // credentials, and so does PASS.
  if (starts_with(command, "AUTH ")) {
    // "AUTH PLAIN xyz" becomes "AUTH PLAIN ****"; "AUTH LOGIN", with no space after the mechanism,
    // becomes "AUTH LOGIN ****".
    command = command.substr(0, command.find(' ', 5)) + " ****";
    in_authentication_ = true;
  } else if (in_authentication_) {
    // Lines sent inside an authentication are answers to the server's prompts, so they are masked
    // whole.
    command = "****";
  } else if (starts_with(command, "PASS")) {
    command = "PASS ****";
  }
  commands_.push_back(command);
  // last_reply then holds only the lines after this command.
  reply_.clear();
  reply_follows_ = false;
  if (on_command_) on_command_(command);
}

void CurlSession::reply_in(std::string_view text) {
  if (quitting_) return;
  const std::string_view line = without_line_end(text);
  // "+ " (POP3) and "334" (SMTP) ask for more of an authentication.
  if (in_authentication_ && !starts_with(line, "+ ") && line != "+" && !starts_with(line, "334")) {
    in_authentication_ = false;
  }
  if (reply_follows_) reply_ += "\r\n";
  reply_ += line;
  reply_follows_ = true;
  // An SMTP reply goes on over lines whose code is followed by "-".
  if (reply_complete_) final_reply_.clear();
  if (!final_reply_.empty()) final_reply_ += "\r\n";
  final_reply_ += line;
  // "250-first" leaves the reply open and "250 ok" closes it, giving "250-first\r\n250 ok"; after
  // the data, "354 go" is then replaced by "250 queued".
  reply_complete_ =
      !(line.size() >= 4 && is_digit(line[0]) && is_digit(line[1]) && is_digit(line[2]) && line[3] == '-');
}

}  // namespace mailsender
