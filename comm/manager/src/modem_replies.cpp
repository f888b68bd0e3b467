/*
 * Reads the text a modem sends, in either of its two reply styles: digit result codes or words.
 * leading_result_code is the digit parser behind modem_said, read_dial_answer and
 * read_status_text. The kFailureWords table decides failure in both styles. Any code that is
 * neither OK, RING nor a failure counts as a connect. The remaining helpers strip a command's
 * echo, pick the escape character from the initialisation text and vet dial text.
 */
#include "modem_replies.h"

#include <algorithm>

namespace commmanager {
namespace {

constexpr char kDefaultEscape = '+';
constexpr int kHighestEscape = 127;
constexpr std::size_t kCodeDigits = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool holds(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

}  // namespace

bool holds_failure_word(std::string_view text) {
  return std::any_of(kFailureWords.begin(), kFailureWords.end(),
                     [text](const ModemWord& w) { return holds(text, w.word); });
}

// Skips spaces and line ends, then reads at most three digits. "\r\n12\r" gives 12 and "123\r"
// gives 123, while "1234" and "OK" give no code.
std::optional<int> leading_result_code(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \r\n");
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = start;
  int code = 0;
  while (end < text.size() && is_digit(text[end])) {
    if (end - start == kCodeDigits) return std::nullopt;
    code = code * 10 + (text[end++] - '0');
  }
  if (end == start) return std::nullopt;
  return code;
}

bool is_failure_code(int code) {
  return std::any_of(kFailureWords.begin(), kFailureWords.end(),
                     [code](const ModemWord& w) { return w.code == code; });
}

// A code in none of these lists, even an unknown one, reads as a connect.
bool is_connect_code(int code) {
  return code != kModemOk && code != kModemRing && !is_failure_code(code);
}

// In digits only the leading code is compared. In words only OK and the kFailureWords entries can
// match, so any other code in the list never matches there.
bool modem_said(std::string_view reply, bool words, std::initializer_list<int> codes) {
  for (const int code : codes) {
    if (!words) {
      if (leading_result_code(reply) == code) return true;
      continue;
    }
    if (code == kModemOk && holds(reply, kWordOk)) return true;
    for (const ModemWord& w : kFailureWords) {
      if (w.code == code && holds(reply, w.word)) return true;
    }
  }
  return false;
}

DialAnswer read_dial_answer(std::string_view reply, bool words) {
  // This check comes before the style test, so kRemoteConnect means connected in both styles. In
  // words, RING is tested before CONNECT and the failure words, so a reply holding both reads as
  // ringing.
  if (holds(reply, kRemoteConnect)) return DialAnswer::connected;
  if (words) {
    if (holds(reply, kWordRing)) return DialAnswer::ringing;
    if (holds(reply, kWordConnect)) return DialAnswer::connected;
    if (holds_failure_word(reply)) return DialAnswer::failed;
    return DialAnswer::other;
  }
  const std::optional<int> code = leading_result_code(reply);
  if (!code) return DialAnswer::other;
  if (*code == kModemRing) return DialAnswer::ringing;
  return is_connect_code(*code) ? DialAnswer::connected : DialAnswer::failed;
}

// A recognised word becomes its code's decimal text together with the code. Otherwise the first
// kStatusTextLimit characters of the reply are kept, and a code is taken only in digit style.
StatusText read_status_text(std::string_view reply, bool words) {
  if (holds(reply, kRemoteConnect)) return {std::to_string(kModemConnect), kModemConnect};
  if (words) {
    if (holds(reply, kWordRing)) return {std::to_string(kModemRing), kModemRing};
    if (holds(reply, kWordConnect)) return {std::to_string(kModemConnect), kModemConnect};
    for (const ModemWord& w : kFailureWords) {
      if (holds(reply, w.word)) return {std::to_string(w.code), w.code};
    }
    return {std::string(reply.substr(0, kStatusTextLimit)), std::nullopt};
  }
  return {std::string(reply.substr(0, kStatusTextLimit)), leading_result_code(reply)};
}

// The number starts at the first '0' in the reply and runs for at most kCallerNumberChars
// characters. A reply without a '0' gives none.
std::optional<std::string> caller_number(std::string_view reply) {
  const std::size_t zero = reply.find('0');
  if (zero == std::string_view::npos) return std::nullopt;
  return std::string(reply.substr(zero, kCallerNumberChars));
}

// In digits the code must end in CR and either open the text or follow a line end. A code that is
// the tail of a longer number is therefore passed over.
bool says_call_lost(std::string_view heard, bool words) {
  if (words) return holds(heard, kWordNoCarrier);
  const std::string code = std::to_string(kModemNoCarrier) + '\r';
  for (std::size_t at = heard.find(code); at != std::string_view::npos;
       at = heard.find(code, at + 1)) {
    if (at == 0 || heard[at - 1] == '\r' || heard[at - 1] == '\n') return true;
  }
  return false;
}

// Gives nullopt only when the echo is followed by nothing but line ends, so ReadModemAnswer reads
// again. Command "ATZ\r" with reply "\r\nATZ\r\nOK\r\n" gives "OK\r\n". A reply of "ATZ1..." is
// returned whole.
std::optional<std::string_view> answer_after_echo(std::string_view reply,
                                                  std::string_view command) {
  constexpr std::string_view kLineEnds = "\r\n";
  while (!command.empty() && kLineEnds.find(command.back()) != std::string_view::npos) {
    command.remove_suffix(1);
  }
  const std::size_t start = reply.find_first_not_of(kLineEnds);
  if (command.empty() || start == std::string_view::npos) return reply;
  std::string_view rest = reply.substr(start);
  // The echo is the whole command and the line end that ended it: a reply
  // that only begins like the command is none.
  if (rest.substr(0, command.size()) != command) return reply;
  rest.remove_prefix(command.size());
  if (!rest.empty() && kLineEnds.find(rest.front()) == std::string_view::npos) return reply;
  const std::size_t answer = rest.find_first_not_of(kLineEnds);
  if (answer == std::string_view::npos) return std::nullopt;
  return rest.substr(answer);
}

// A leading '0' is the digit OK; otherwise the OK word may appear anywhere.
bool took_initialisation(std::string_view answer) {
  return (!answer.empty() && answer.front() == '0') || holds(answer, kWordOk);
}

// Upper-case "S2=" is searched first, and at most three digits are read: "S2=36" gives character
// 36. No digits, or "S2=200", gives '+'.
char escape_character(std::string_view init_text) {
  std::size_t at = init_text.find("S2=");
  if (at == std::string_view::npos) at = init_text.find("s2=");
  if (at == std::string_view::npos) return kDefaultEscape;
  int value = 0;
  std::size_t digits = 0;
  for (std::size_t i = at + 3; i < init_text.size() && digits < kCodeDigits && is_digit(init_text[i]);
       ++i, ++digits) {
    value = value * 10 + (init_text[i] - '0');
  }
  if (digits == 0 || value > kHighestEscape) return kDefaultEscape;
  return static_cast<char>(value);
}

// Bytes above 0x7F pass; only control bytes and DEL are refused.
bool dial_text_acceptable(std::string_view dial) {
  return !dial.empty() && std::none_of(dial.begin(), dial.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace commmanager
