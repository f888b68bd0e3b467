// Exports of the basic and numbered commands.
#include "plclink/numbered.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "numbered/basic_commands.h"
#include "numbered/tool_commands.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// The plain one-frame commands: "#" + code, reply by rule.
std::int32_t run_code(OpenRecord* open, std::int16_t station, const char* command, ReplyRule rule) {
  // Every command that goes through run_code checks for a null record here, so its export needs no
  // check of its own.
  if (open == nullptr) return kErrBadArgument;
  ToolFrame frame;
  frame.rule = rule;
  return run_tool_command(*open, station, command, frame);
}

}  // namespace

// ---------------------------------------------------------------------------
// Basic commands.

PLCLINK_API std::int32_t QorWCS(OpenRecord* open, std::int16_t station, std::int16_t kind,
                                std::int16_t number, std::int16_t value) {
  if (open == nullptr) return kErrBadArgument;
  return write_one_contact(*open, station, kind, number, value);
}

PLCLINK_API std::int32_t QorRM(OpenRecord* open, std::int16_t station, std::int16_t mode) {
  if (open == nullptr) return kErrBadArgument;
  return set_plc_mode(*open, station, mode);
}

PLCLINK_API std::int32_t QorSS(OpenRecord* open, std::int16_t station, std::int16_t a,
                               std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  char command[32];
  // `a` is sent as four decimal digits and the low byte of `b` as two hex digits: a 12 and b 0x1FF
  // give "#SS0012FF".
  std::snprintf(command, sizeof command, "#SS%04d%02X", a, static_cast<unsigned>(b) & 0xFFu);
  return run_tool_command(*open, station, command);
}

PLCLINK_API std::int32_t QorTC(OpenRecord* open, std::int16_t station, std::int32_t code) {
  if (open == nullptr) return kErrBadArgument;
  char command[16];
  // Only the low byte of the code is sent, as two hex digits.
  std::snprintf(command, sizeof command, "#TC%02X", static_cast<unsigned>(code) & 0xFFu);
  return run_tool_command(*open, station, command);
}

PLCLINK_API std::int32_t QorPT(OpenRecord* open, std::int32_t on) {
  if (open == nullptr) return kErrBadArgument;
  // Any nonzero `on` switches the route on.
  return switch_route(*open, on != 0);
}

PLCLINK_API std::int32_t QorExtCmdSetRout(OpenRecord* open, std::int32_t on) {
  if (open == nullptr) return kErrBadArgument;
  return set_extended_route(*open, on != 0);
}

PLCLINK_API std::int32_t QorSendRec(OpenRecord* open, std::uint32_t flags, const char* frame,
                                    char* reply) {
  if (open == nullptr) return kErrBadArgument;
  // The station-less form always addresses station 0.
  return send_caller_frame(*open, 0, flags, frame, reply);
}

PLCLINK_API std::int32_t QorSendRec02(OpenRecord* open, std::int16_t station, std::uint32_t flags,
                                      const char* frame, char* reply) {
  if (open == nullptr) return kErrBadArgument;
  return send_caller_frame(*open, station, flags, frame, reply);
}

PLCLINK_API std::int32_t QorRecData(OpenRecord* open, std::uint16_t n, char* out) {
  // A null buffer is accepted only with n 0, which reads zero bytes.
  if (open == nullptr || (out == nullptr && n > 0)) return kErrBadArgument;
  return read_received_data(*open, std::span<char>(out, n));
}

PLCLINK_API std::int32_t QorTimeSet(OpenRecord* open) {
  if (open == nullptr) return kErrBadArgument;
  return set_board_timer(*open);
}

PLCLINK_API std::int32_t QorPcLinkRead(OpenRecord* open, char* buffer) {
  if (open == nullptr || buffer == nullptr) return kErrBadArgument;
  // The caller's single buffer must hold the relay bytes followed at once by the register bytes.
  return read_pc_link(*open, std::span<char>(buffer, kPcLinkRelayBytes),
                      std::span<char>(buffer + kPcLinkRelayBytes, kPcLinkRegisterBytes));
}

PLCLINK_API std::int32_t QorPcLinkReadVB(OpenRecord* open, char* relays, char* registers) {
  if (open == nullptr || relays == nullptr || registers == nullptr) return kErrBadArgument;
  // Read into a local buffer first, so the caller's two arrays change only when the read succeeds.
  char buffer[kPcLinkReadSize];
  const int result = read_pc_link(*open, std::span<char>(buffer, kPcLinkRelayBytes),
                                  std::span<char>(buffer + kPcLinkRelayBytes, kPcLinkRegisterBytes));
  if (result != kOk) return result;
  std::memcpy(relays, buffer, kPcLinkRelayBytes);
  std::memcpy(registers, buffer + kPcLinkRelayBytes, kPcLinkRegisterBytes);
  return result;
}

// ---------------------------------------------------------------------------
// Numbered tool commands.

PLCLINK_API std::int32_t Qor0A(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                               std::int8_t route) {
  if (open == nullptr) return kErrBadArgument;
  // The ignored short argument is never used. The route picks the plain "#0A" or the routed
  // extended frame.
  return run_routable(*open, station, "0A", route, ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor0B(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                               std::int8_t route, std::int16_t a, std::int32_t b, std::int32_t c,
                               std::int16_t d) {
  if (open == nullptr) return kErrBadArgument;
  return tool_0b(*open, station, route, a, b, c, d);
}

PLCLINK_API std::int32_t Qor0C(OpenRecord* open, std::int16_t station, std::int16_t route) {
  if (open == nullptr) return kErrBadArgument;
  // Route 10 is sent as 16 here; Qor0C_02 sends the route exactly as given.
  return select_route_mapped(*open, station, route);
}

PLCLINK_API std::int32_t Qor0C_02(OpenRecord* open, std::int16_t station, std::int16_t route) {
  if (open == nullptr) return kErrBadArgument;
  return select_route(*open, station, route);
}

PLCLINK_API std::int32_t Qor0D(OpenRecord* open, std::int16_t station, std::int32_t mode,
                               std::int32_t count, const ToolCommandEntry* list) {
  if (open == nullptr) return kErrBadArgument;
  return tool_0d(*open, station, mode, count, list);
}

PLCLINK_API std::int32_t Qor0E(OpenRecord* open, std::int16_t station) {
  // Runs through run_code, which also handles a null record.
  return run_code(open, station, "#0E", ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor0F(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return kErrBadArgument;
  return tool_0f(*open, station);
}

PLCLINK_API std::int32_t Qor14(OpenRecord* open, std::int16_t station) {
  // A short_check reply is read by decoding the reply frame and accepting any body; template_rule
  // commands classify the reply instead.
  return run_code(open, station, "#14", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor15(OpenRecord* open, std::int16_t station, std::int16_t mode,
                               std::int16_t value) {
  if (open == nullptr) return kErrBadArgument;
  return tool_15(*open, station, mode, value);
}

PLCLINK_API std::int32_t Qor15new(OpenRecord* open, std::int16_t station, std::int16_t mode,
                                  std::uint8_t sub_mode, std::int16_t value) {
  if (open == nullptr) return kErrBadArgument;
  return tool_15new(*open, station, mode, sub_mode, value);
}

PLCLINK_API std::int32_t Qor15_8(OpenRecord* open, std::int16_t station, std::uint8_t mode,
                                 const char* text) {
  if (open == nullptr) return kErrBadArgument;
  // The text form without the extra byte: only modes 8 and 10 send text, eight characters.
  return tool_15_text(*open, station, mode, text, false, 0);
}

PLCLINK_API std::int32_t Qor15_8H(OpenRecord* open, std::int16_t station, std::uint8_t mode,
                                  const char* text, std::uint8_t b) {
  if (open == nullptr) return kErrBadArgument;
  // The form with an extra byte, which goes after the text as one hex digit; modes 12 and 13 send
  // four and eight text characters.
  return tool_15_text(*open, station, mode, text, true, b);
}

PLCLINK_API std::int32_t Qor16(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                               std::int8_t route, std::int32_t number, std::int16_t* o1,
                               std::int32_t* o2, std::int32_t* o3, std::int32_t* o4) {
  if (open == nullptr) return kErrBadArgument;
  // Qor16 has no o0 output, so a null pointer is passed and o0 is never written.
  return tool_16(*open, station, route, number, {nullptr, o1, o2, o3, o4});
}

PLCLINK_API std::int32_t Qor16New(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                                  std::int8_t route, std::int32_t number, std::int32_t* o0,
                                  std::int16_t* o1, std::int32_t* o2, std::int32_t* o3,
                                  std::int32_t* o4) {
  if (open == nullptr) return kErrBadArgument;
  return tool_16(*open, station, route, number, {o0, o1, o2, o3, o4});
}

PLCLINK_API std::int32_t Qor17(OpenRecord* open, std::int16_t station, const DeviceList* list) {
  if (open == nullptr || list == nullptr) return kErrBadArgument;
  // Every entry up to the list's count, or up to the -1 sentinel when the count is 0, is sent.
  return tool_17(*open, station, *list);
}

PLCLINK_API std::int32_t Qor18(OpenRecord* open, std::int16_t station, const std::uint8_t* flags) {
  if (open == nullptr) return kErrBadArgument;
  // `flags` is checked inside tool_18, where a null pointer refuses the frame.
  return tool_18(*open, station, flags);
}

PLCLINK_API std::int32_t Qor19(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#19", ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor1B(OpenRecord* open, std::int16_t station, std::int32_t f1,
                               std::int32_t f2, std::int32_t f3) {
  if (open == nullptr) return kErrBadArgument;
  return tool_1b(*open, station, f1, f2, f3);
}

PLCLINK_API std::int32_t Qor1C(OpenRecord* open, std::int16_t station, std::int32_t f) {
  // Any nonzero f sends "#1C1"; zero sends "#1C0".
  return run_code(open, station, f != 0 ? "#1C1" : "#1C0", ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor1D(OpenRecord* open, std::int16_t station, std::uint8_t kind,
                               void* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  // `out` must hold the largest words or text the reply of this kind can carry.
  return tool_1d(*open, station, kind, out);
}

PLCLINK_API std::int32_t Qor1F(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#1F", ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor1Receive(OpenRecord* open, std::uint8_t* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  // Reads one byte from the line through the manager.
  return receive_byte(*open, *out);
}

PLCLINK_API std::int32_t Qor21(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                               std::int8_t route) {
  if (open == nullptr) return kErrBadArgument;
  return run_routable(*open, station, "21", route, ReplyRule::template_rule);
}

PLCLINK_API std::int32_t Qor25(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#25", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor26(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#26", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor29(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#29", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor2A(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#2A", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor2B(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#2B", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor2C(OpenRecord* open, std::int16_t station) {
  return run_code(open, station, "#2C", ReplyRule::short_check);
}

PLCLINK_API std::int32_t Qor33(OpenRecord* open, std::int16_t station, std::int16_t /*ignored*/,
                               std::int8_t route, std::int32_t a, std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  // a and b go as five decimal digits each; the request is tried only once.
  return tool_33(*open, station, route, a, b);
}

PLCLINK_API std::int32_t Qor39(OpenRecord* open, std::int16_t station, std::uint8_t unit,
                               std::int16_t* o1, std::int16_t* o2, std::int16_t* o3) {
  if (open == nullptr || o1 == nullptr || o2 == nullptr || o3 == nullptr) return kErrBadArgument;
  // All three outputs are required, and each is written only when the reply decodes.
  return tool_39(*open, station, unit, *o1, *o2, *o3);
}

PLCLINK_API std::int32_t Qor3C(OpenRecord* open, std::int16_t station, std::uint8_t b,
                               std::int32_t first, std::int32_t last) {
  if (open == nullptr) return kErrBadArgument;
  // Only b 0 with last at most 0 sends anything; see tool_3c.
  return tool_3c(*open, station, b, first, last);
}

PLCLINK_API std::int32_t QorEX0D(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::uint8_t b, std::uint8_t c, std::uint8_t d, std::int16_t e,
                                 std::int16_t f) {
  if (open == nullptr) return kErrBadArgument;
  // With d nonzero, e and f are replaced by eight zeros.
  return tool_ex0d(*open, station, a, b, c, d, e, f);
}

PLCLINK_API std::int32_t QorEX0E(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::uint8_t b, std::uint8_t c) {
  char command[32];
  // Each byte is sent as two uppercase hex digits. A null record is caught by run_code even though
  // command is built first.
  std::snprintf(command, sizeof command, "#EX000E%02X%02X%02X", a, b, c);
  return run_code(open, station, command, ReplyRule::template_rule);
}

PLCLINK_API std::int32_t QorEx21(OpenRecord* open, std::int16_t station, std::uint8_t a) {
  char command[16];
  // `a` goes as lowercase hex with no padding: 5 gives "5" and 0x1F gives "1f".
  std::snprintf(command, sizeof command, "#EX002100%x", a);
  return run_code(open, station, command, ReplyRule::template_rule);
}

PLCLINK_API std::int32_t QorFill(OpenRecord* open, std::int16_t station, const FillArea* area,
                                 std::int16_t value) {
  if (open == nullptr || area == nullptr) return kErrBadArgument;
  // The value is sent as its 16-bit pattern, so -1 becomes FFFF.
  return fill_area(*open, station, *area, static_cast<std::uint16_t>(value));
}

PLCLINK_API std::int32_t QorSubPgDel(OpenRecord* open, std::int16_t command, std::int16_t station,
                                     std::int16_t /*ignored*/, std::int8_t route,
                                     std::int32_t number) {
  if (open == nullptr) return kErrBadArgument;
  // A delete sends only the command code, route and number, and accepts any reply that passes the
  // echo check.
  return subprogram(*open, command, station, route, number, 0, nullptr, false);
}

PLCLINK_API std::int32_t QorSubPgWtIn(OpenRecord* open, std::int16_t command,
                                      std::int16_t station, std::int16_t /*ignored*/,
                                      std::int8_t route, std::int32_t number, std::int32_t count,
                                      const std::int16_t* values) {
  if (open == nullptr) return kErrBadArgument;
  // A write adds count values as low-byte-first words and decodes a result code from the reply.
  return subprogram(*open, command, station, route, number, count, values, true);
}
