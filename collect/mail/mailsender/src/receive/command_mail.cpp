/*
 * Decides whether a received mail is a command mail to act on. The mail must carry no refusal and
 * exactly one From line holding one plain address. The permitted-sender list must be readable with
 * its filter on, and the address must match an entry. At least one body line must parse as an
 * event command. Each rejection gives a reason and, where known, a sender cut to 255 characters
 * with control characters replaced by '?'.
 */
#include "receive/command_mail.h"

#include "mailfiles/event_command.h"
#include "platform/text.h"

namespace mailsender {
namespace {

constexpr std::size_t kSenderShown = 255;

bool address_character(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Controls, space, DEL and bytes above 0x7E are refused, as are the listed specials, so a quoted
  // local part never passes.
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::string_view("\"(),:;<>[]\\").find(c) == std::string_view::npos;
}

// local@domain of printable characters, neither part empty.
bool plain_address(std::string_view address) {
  const std::size_t at = address.find('@');
  // For example, "@a", "a@" and "a" fail here; "a@b@c" fails on the second @ below.
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : address) {
    if (!address_character(c)) return false;
  }
  return true;
}

std::string shown(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kSenderShown)) {
    const auto u = static_cast<unsigned char>(c);
    // Control characters become '?', so the shown sender stays on one line.
    out += u < 0x20 || u == 0x7F ? '?' : c;
  }
  return out;
}

}  // namespace

std::optional<std::string> ParseFromAddress(std::string_view value) {
  // The value without comments and quoted strings, and the text between
  // angle brackets.
  std::string outside;
  std::string angle;
  int angles = 0;
  bool in_angle = false;
  bool quoted = false;
  int comment = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash inside a quote or comment skips the next character, so an escaped quote or
    // parenthesis does not end it.
    if ((quoted || comment > 0) && c == '\\') {
      ++i;
      continue;
    }
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (comment > 0) {
      // Comments nest: the count rises at each ( and the comment ends only when it falls back to
      // 0.
      if (c == '(') ++comment;
      if (c == ')') --comment;
      continue;
    }
    if (c == '(') {
      ++comment;
      continue;
    }
    if (in_angle) {
      if (c == '>') {
        in_angle = false;
      } else if (c == '<' || c == '"') {
        return std::nullopt;
      } else {
        angle += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      // A quoted string leaves one blank in its place, keeping the words on either side apart.
      outside += ' ';
    } else if (c == '<') {
      in_angle = true;
      ++angles;
      outside += '<';
    } else if (c == '>') {
      return std::nullopt;
    } else {
      outside += c;
    }
  }
  // An unclosed quote, comment or bracket rejects the value.
  if (quoted || comment > 0 || in_angle) return std::nullopt;
  // Two addresses, a group, or an address-like display name.
  if (outside.find_first_of(",;:@") != std::string::npos && angles > 0) return std::nullopt;
  if (angles > 1) return std::nullopt;
  std::string address;
  if (angles == 1) {
    // Nothing but blanks may follow the brackets.
    const std::size_t bracket = outside.find('<');
    if (!std::string(platform::trim(outside.substr(bracket + 1))).empty()) return std::nullopt;
    address = std::string(platform::trim(angle));
  } else {
    address = std::string(platform::trim(outside));
  }
  if (!plain_address(address)) return std::nullopt;
  return address;
}

bool IsPermittedSender(std::string_view address, const mailfiles::PermittedSenders& permitted) {
  if (!permitted.use_filter || !plain_address(address)) return false;
  const std::string_view domain = address.substr(address.find('@') + 1);
  for (const std::string& raw : permitted.entries) {
    std::string_view entry = platform::trim(raw);
    if (entry.empty()) continue;
    const std::size_t at = entry.find('@');
    if (at == std::string_view::npos || at == 0) {
      // A domain: the address's domain and nothing else.
      const std::string_view wanted = at == 0 ? entry.substr(1) : entry;
      if (!wanted.empty() && platform::iequals(domain, wanted)) return true;
    } else if (platform::iequals(address, entry)) {
      return true;
    }
  }
  return false;
}

CommandMailVerdict IsCommandMail(const DecodedMail& mail, const std::optional<mailfiles::PermittedSenders>& permitted) {
  CommandMailVerdict verdict;
  if (!mail.refusal.empty()) {
    verdict.reason = mail.refusal;
    // A refusal set earlier wins over every other check; the sender is given only when there is
    // exactly one From line.
    if (mail.from.size() == 1) verdict.sender = shown(mail.from.front());
    return verdict;
  }
  if (mail.from.empty()) {
    verdict.reason = "no From line";
    return verdict;
  }
  if (mail.from.size() > 1) {
    verdict.reason = "more than one From line";
    verdict.sender = shown(mail.from.front());
    return verdict;
  }
  const std::optional<std::string> address = ParseFromAddress(mail.from.front());
  if (!address) {
    verdict.reason = "the From line holds no single plain address";
    verdict.sender = shown(mail.from.front());
    return verdict;
  }
  verdict.sender = shown(*address);
  // The checks run in a fixed order, so the reason names the first one that fails; an unreadable
  // list and a filter that is off get different reasons.
  if (!permitted) {
    verdict.reason = "the permitted-sender list cannot be read";
    return verdict;
  }
  if (!permitted->use_filter) {
    verdict.reason = "the permitted-sender filter is off";
    return verdict;
  }
  if (!IsPermittedSender(*address, *permitted)) {
    verdict.reason = "not a permitted sender";
    return verdict;
  }
  // The first body line that parses as an event command accepts the mail; later lines are not
  // looked at here.
  for (const std::string& line : mail.body) {
    if (mailfiles::ParseEventCommandLine(line)) {
      verdict.accepted = true;
      return verdict;
    }
  }
  verdict.reason = "no event command line";
  return verdict;
}

}  // namespace mailsender
