/*
 * Implements the text protocol's check code and the reply matching. framed_text adds the code and
 * CR on the way out; test_check_code and test_raw_check_code verify a collected reply's code.
 * reply_answers and reply_echoes_command compare a reply's station and command fields with the
 * written frame at fixed positions. Every field read goes through field, which yields an empty
 * view for a text too short, so a short text never matches.
 */
#include "frame_check.h"

#include <cstdio>
#include <string>

#include "plclink/check_code.h"
#include "plclink/codes.h"
#include "commands/reply_parsing.h"

namespace commmanager {
namespace {

// Positions in a frame such as "%01#RC…": station "01" at 1–2, mark "#" at 3, command "RC" at 4–5.
constexpr std::size_t kStationAt = 1;
constexpr std::size_t kStationSize = 2;
constexpr std::size_t kMarkAt = 3;  // "$" or "!" in a reply, "#" in a command frame
constexpr std::size_t kCommandAt = 4;
constexpr std::size_t kCommandSize = 2;
constexpr std::string_view kExtendedCommand = "EX";
constexpr std::string_view kRepeatRequest = "RQ";

// The `size` characters at `at`, or nothing when the text is shorter.
std::string_view field(std::string_view text, std::size_t at, std::size_t size) {
  return text.size() >= at + size ? text.substr(at, size) : std::string_view();
}

bool same_field(std::string_view a, std::string_view b, std::size_t at, std::size_t size) {
  const std::string_view left = field(a, at, size);
  // An empty left field counts as different, even when both texts are too short for it.
  return !left.empty() && left == field(b, at, size);
}

// Lower-case digits give -1, so a reply whose code is written in lower case fails its check.
int upper_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint8_t check_code(std::string_view covered) { return plclink::text_check_code(covered); }

std::string framed_text(std::string_view text, WriteMode mode) {
  if (mode == WriteMode::as_is) return std::string(text);
  // Only WriteMode::frame leaves a trailing "&" out of the code. "%01#RCS&" becomes "%01#RCS", its
  // code, "&", then CR; raw_frame also covers the "&".
  const bool continued = mode == WriteMode::frame && !text.empty() && text.back() == kContinueMark;
  const std::string_view covered = continued ? text.substr(0, text.size() - 1) : text;
  char digits[3];
  // The buffer holds the two digits and snprintf's NUL; only the two digits are appended.
  std::snprintf(digits, sizeof digits, "%02X", check_code(covered));
  std::string framed;
  framed.reserve(text.size() + 3);
  framed.append(covered).append(digits, 2);
  if (continued) framed += kContinueMark;
  framed += kFrameEnd;
  return framed;
}

namespace {

// Whether `coded` (the covered bytes, then the two code characters) ends
// in the code of what it covers.
int test_code_at_end(std::string_view coded) {
  // Fewer than three characters cannot hold a start character and two code characters.
  if (coded.size() < 3) return plclink::kErrCheckCode;  // a start character and the code
  const std::string_view digits = coded.substr(coded.size() - 2);
  if (digits == kUncheckedCode) return plclink::kOk;
  const int high = upper_hex_digit(digits[0]);
  const int low = upper_hex_digit(digits[1]);
  if (high < 0 || low < 0) return plclink::kErrCheckCode;
  // The code covers everything before its two digits, the start character included.
  const int expected = check_code(coded.substr(0, coded.size() - 2));
  return high * 16 + low == expected ? plclink::kOk : plclink::kErrCheckCode;
}

}  // namespace

int test_check_code(std::string_view reply, bool has_nul) {
  if (has_nul) return plclink::kErrCheckCode;
  // Without its CR, and without an "&" that announces further parts.
  if (!reply.empty() && reply.back() == kFrameEnd) reply.remove_suffix(1);
  if (!reply.empty() && reply.back() == kContinueMark) reply.remove_suffix(1);
  return test_code_at_end(reply);
}

int test_raw_check_code(std::string_view reply) {
  // Only the CR is removed: a byte before the code, "&" or NUL, stays covered.
  if (reply.empty() || reply.back() != kFrameEnd) return plclink::kErrCheckCode;
  reply.remove_suffix(1);
  return test_code_at_end(reply);
}

namespace {

bool echoes_command(std::string_view reply, std::string_view written, std::size_t extended_echo) {
  // For "EX" the compared span grows to extended_echo characters; with 8 it runs from position 4
  // to 11.
  const std::size_t size =
      field(reply, kCommandAt, kCommandSize) == kExtendedCommand ? extended_echo : kCommandSize;
  return same_field(reply, written, kCommandAt, size);
}

}  // namespace

bool reply_answers(std::string_view reply, std::string_view written, std::size_t extended_echo) {
  // Replies of three or fewer characters carry no mark and are accepted.
  if (reply.size() <= kMarkAt) return true;
  switch (reply[kMarkAt]) {
    case '!':
      return same_field(reply, written, kStationAt, kStationSize);
    case '$':
      // The repeated answer echoes the command it answered first, never
      // "RQ".
      return same_field(reply, written, kStationAt, kStationSize) &&
             (asks_answer_again(written) || echoes_command(reply, written, extended_echo));
    default:
      return true;
  }
}

bool is_plc_frame(std::string_view text) {
  return !text.empty() && (text.front() == '%' || text.front() == '<');
}

bool is_command_frame(std::string_view frame) {
  return frame.size() > kMarkAt && frame[kMarkAt] == '#';
}

bool asks_answer_again(std::string_view frame) {
  return is_command_frame(frame) && field(frame, kCommandAt, kCommandSize) == kRepeatRequest;
}

bool reply_echoes_command(std::string_view reply, std::string_view written,
                          std::size_t extended_echo) {
  if (reply.size() <= kMarkAt || reply[kMarkAt] != '$') return true;
  // A frame that carries no command, or asks for the answer again, has nothing to echo.
  if (!is_command_frame(written) || asks_answer_again(written)) return true;
  return echoes_command(reply, written, extended_echo);
}

int plc_error_code(std::string_view code) {
  // Read exactly as the caller's library reads the reply's code.
  const int result = plclink::plc_error_result("!" + std::string(code.substr(0, 2)));
  // A reply code that reads as no error code gives 0; any other result is negated.
  return result == plclink::kErrBadReply ? 0 : -result;
}

bool addressed_to_all(std::string_view frame) {
  return field(frame, kStationAt, kStationSize) == kAllStations;
}

}  // namespace commmanager
