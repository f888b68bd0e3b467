/*
 * Runs the POP3 commands of a receive pass as custom requests on the libcurl handle the session
 * already holds, one perform() per command. command() sets the verb, the message number as the URL
 * path and a size-capped sink, then puts the handle back to its defaults so the next command
 * starts clean. It turns each outcome into kSocketOk, kMailTooLarge, kServerRefused or
 * kSocketFailed with an error text. Stat, List and Uidl then read the numbers of the answer, and
 * Retr also checks that the connection still stands.
 */
#include "socket/curl_pop3.h"

#include <curl/curl.h>

#include <charconv>

#include "socket/mail_socket.h"

namespace mailsender {
namespace {

struct Sink {
  std::string* text;
  std::size_t cap;
  bool over = false;
};

// libcurl's write callback: returning a count other than the one given aborts the transfer.
std::size_t keep(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // The check comes before the append, so `text` never exceeds `cap`: with cap 100, 90 bytes held
  // and 20 arriving, `over` is set and the 20 are dropped.
  if (sink->text->size() + n > sink->cap) {
    sink->over = true;
    return 0;  // stops the transfer: nothing is cut short and kept
  }
  sink->text->append(data, n);
  return n;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Skips leading spaces and consumes one unsigned decimal number; " 2 320" gives 2 and leaves "
// 320". No digit or a number past 64 bits gives false.
bool number_at(std::string_view& text, std::uint64_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

}  // namespace

// "+OK 2 320" gives 2 and 320; a "-ERR" line or one with a single number gives false.
bool Pop3Numbers(std::string_view line, std::uint64_t& first, std::uint64_t& second) {
  if (line.starts_with("+OK")) line.remove_prefix(3);
  return number_at(line, first) && number_at(line, second);
}

int CurlPop3Session::command(const char* verb, int number, std::string* body, std::size_t cap, const char* tag,
                             const char* refused_tag) {
  error_.clear();
  CURL* h = session_.handle();
  // libcurl's POP3 sends the URL path as the command's argument; 0 clears it, so STAT and UIDL go
  // bare.
  session_.set_path(number > 0 ? std::to_string(number) : std::string());
  Sink sink{body, cap};
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb);
  // NOBODY tells libcurl that only a one-line answer comes.
  curl_easy_setopt(h, CURLOPT_NOBODY, body == nullptr ? 1L : 0L);
  if (body != nullptr) {
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  }
  const int code = session_.perform();
  // Reset after every outcome, so the handle never keeps a pointer to this call's local `sink`.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  if (code == CURLE_OK) return kSocketOk;
  // Checked first: a transfer stopped by the cap is a mail too large, not a refusal or a lost
  // connection.
  if (sink.over) {
    error_ = texts_.format(kTextPartFailed, tag, "POP3") + "\r\n\tthe message is larger than the receiver takes\r\n";
    return kMailTooLarge;
  }
  // Only a reply that came after this command counts, so a "-ERR" left over from an earlier
  // command is never taken for this one.
  if (session_.reply_after_last_command() && session_.last_reply().starts_with("-ERR")) {
    error_ = texts_.format(kTextServerError, refused_tag, session_.last_reply()) + "\r\n";
    return kServerRefused;
  }
  error_ = texts_.format(kTextPartFailed, tag, "POP3") + "\r\n\t" + session_.failure_reason(code) + "\r\n";
  return kSocketFailed;
}

int CurlPop3Session::Stat(int& count) {
  const int result = command("STAT", 0, nullptr, 0, "CreateReceiveMail() STAT", "CreateReceiveMail() -ERR1");
  if (result != kSocketOk) return result;
  std::uint64_t messages = 0;
  std::uint64_t octets = 0;
  // The ceiling keeps the count within int for the cast below.
  if (!Pop3Numbers(session_.last_reply(), messages, octets) || messages > 1000000) {
    error_ = texts_.format(kTextServerError, "CreateReceiveMail() NonResponse", session_.last_reply()) + "\r\n";
    return kServerRefused;
  }
  count = static_cast<int>(messages);
  return kSocketOk;
}

int CurlPop3Session::Uidl(std::map<int, std::string>& ids) {
  std::string listing;
  // The listing is capped at 64 MiB (64 << 20 bytes).
  const int result = command("UIDL", 0, &listing, std::size_t{64} << 20, "CreateReceiveMail() UIDL",
                             "CreateReceiveMail() -ERR UIDL");
  if (result != kSocketOk) return result;
  ids.clear();
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string_view line(listing.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::uint64_t number = 0;
    // "3 abc\r" gives ids[3] = "abc". The closing "." line and any line without a number from 1 to
    // 1000000 followed by a space are skipped; a repeated number keeps its last id.
    if (!number_at(line, number) || number == 0 || number > 1000000 || line.empty() || line.front() != ' ') continue;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    ids[static_cast<int>(number)] = std::string(line);
  }
  return kSocketOk;
}

int CurlPop3Session::List(int number, std::uint64_t& size) {
  const int result = command("LIST", number, nullptr, 0, "CreateReceiveMail() LIST", "CreateReceiveMail() -ERR LIST");
  if (result != kSocketOk) return result;
  std::uint64_t listed = 0;
  // Only the size is kept; the number echoed back is not compared.
  if (!Pop3Numbers(session_.last_reply(), listed, size)) {
    error_ = texts_.format(kTextServerError, "CreateReceiveMail() NonResponse", session_.last_reply()) + "\r\n";
    return kServerRefused;
  }
  return kSocketOk;
}

int CurlPop3Session::Retr(int number, std::size_t cap, std::string& text) {
  text.clear();
  const int result = command(nullptr, number, &text, cap, "CreateReceiveMail() RETR", "CreateReceiveMail() -ERR2");
  if (result != kSocketOk) return result;
  // A connection closed within the message also ends libcurl's transfer;
  // after the end line the server waits for the next command.
  if (!session_.connection_alive()) {
    // A partial message is never handed on.
    text.clear();
    error_ = texts_.format(kTextPartFailed, "CreateReceiveMail() RETR", "POP3") +
             "\r\n\tthe connection ended within the message\r\n";
    return kSocketFailed;
  }
  return kSocketOk;
}

int CurlPop3Session::Dele(int number) {
  return command("DELE", number, nullptr, 0, "CreateReceiveMail() DELE", "CreateReceiveMail() -ERR3");
}

}  // namespace mailsender
