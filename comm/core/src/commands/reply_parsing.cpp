/*
 * Reads PLC text replies without keeping any state. plc_error_result turns the code of a "!" reply
 * into a negative result. classify_response and classify_data_reply choose among success, more
 * parts, PLC error and bad reply. part_data cuts a part's data away from its check code, "&" and
 * CR.
 */
#include "commands/reply_parsing.h"

#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr char kErrorMark = '!';
constexpr char kCommandMark = '#';
constexpr std::string_view kMoreParts = "&\r";
constexpr std::size_t kErrorCodeChars = 2;
constexpr std::size_t kCheckCodeChars = 2;

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int plc_error_result(std::string_view reply) {
  // An empty reply gives an empty code and therefore kErrBadReply. Otherwise the code is at most
  // the two characters after the mark.
  std::string_view code = reply.substr(reply.empty() ? 0 : 1, kErrorCodeChars);
  // The code ends early at a NUL, as the text it was cut from does.
  if (const std::size_t nul = code.find('\0'); nul != std::string_view::npos) {
    code = code.substr(0, nul);
  }
  int value = 0;
  // Parsing stops at the first character that is not a digit of the chosen base. So "0Z" reads as
  // 0, which gives kErrBadReply.
  if (!code.empty() && is_decimal_digit(code.front())) {
    for (char c : code) {
      if (!is_decimal_digit(c)) break;
      value = value * 10 + (c - '0');
    }
  } else {
    for (char c : code) {
      const int digit = hex_digit_value(c);
      if (digit < 0) break;
      value = value * 16 + digit;
    }
  }
  return value == 0 ? kErrBadReply : -value;
}

bool announces_more_parts(std::string_view reply) {
  return reply.find(kMoreParts) != std::string_view::npos;
}

bool is_continuation_frame(std::string_view frame) {
  return frame.find(kCommandMark) == std::string_view::npos;
}

int classify_response(std::string_view reply, bool after_continuation, int send_result) {
  // The order matters. An error mark wins over "&\r", and "&\r" anywhere wins over a leading "$",
  // so a first part with more to come gives kMoreFrames.
  if (!reply.empty() && reply.front() == kErrorMark) return plc_error_result(reply);
  if (announces_more_parts(reply)) return kMoreFrames;
  if (!reply.empty() && reply.front() == kSuccessMark) return kOk;
  if (reply.empty()) return kErrBadReply;
  return after_continuation ? send_result : kErrBadReply;
}

int classify_data_reply(std::string_view reply) {
  if (reply.empty()) return kErrBadReply;
  if (reply.front() == kSuccessMark) return kOk;
  if (reply.front() == kErrorMark) return plc_error_result(reply);
  return kErrBadReply;
}

std::string_view part_data(std::string_view reply, std::size_t offset) {
  // Example: in "$RC0100AB\r" the CR is at 9, and dropping the two check characters leaves the end
  // at 7. Offset 3 then gives "0100". In a text ending "AB&\r", the "&" is dropped first.
  std::size_t end = reply.find('\r');
  if (end == std::string_view::npos) {
    end = reply.size();
  } else {
    if (end > 0 && reply[end - 1] == '&') --end;
    // A CR within the first two characters leaves no data, instead of wrapping the unsigned index.
    end = end >= kCheckCodeChars ? end - kCheckCodeChars : 0;
  }
  // An offset at or past the data's end gives an empty view, as a reply shorter than its echo
  // does.
  if (offset >= end) return {};
  return reply.substr(offset, end - offset);
}

}  // namespace plclink
