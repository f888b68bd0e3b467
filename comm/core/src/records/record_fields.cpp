// Single-field exports of the OpenRecord.
#include "plclink/record_fields.h"

#include <cstring>
#include <optional>

#include "transport/replay_table.h"
#include "plclink/codes.h"
#include "texts/result_class.h"

using namespace plclink;

namespace {

// Keeps only the low 16 bits: 0x10005 becomes 5.
std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

constexpr std::int16_t kExtCmdPlain = 30;   // routed, but neither route number set
constexpr std::int16_t kExtCmdRouted = 42;  // routed through the route numbers

bool valid_route_number(int n) { return n >= 1 && n <= 3; }
bool valid_unit_number(int n) { return n >= 1 && n <= 64; }

// The extended-command kind a record's route fields ask for; nullopt when
// the fields are inconsistent.
std::optional<std::int16_t> check_route_fields(const OpenRecord& record) {
  // No routing asks for no extended command (0).
  if (record.route_kind == kRouteNone) return 0;
  // Any other route kind counts as inconsistent.
  if (record.route_kind != kRouteRouted && record.route_kind != kRouteRouted2) return std::nullopt;
  if (record.routing_route == 0 && record.dest_route == 0) return kExtCmdPlain;
  // With only a destination route set, the units are not checked.
  if (record.routing_route == 0) {
    if (!valid_route_number(record.dest_route)) return std::nullopt;
    return kExtCmdRouted;
  }
  // With a routing route set, both route numbers must be 1 to 3 and both units 1 to 64. For
  // example, routing_route 2 with routing_unit 0 fails.
  if (valid_route_number(record.routing_route) && valid_unit_number(record.routing_unit) &&
      valid_route_number(record.dest_route) && valid_unit_number(record.dest_unit)) {
    return kExtCmdRouted;
  }
  return std::nullopt;
}

}  // namespace

PLCLINK_API std::int32_t QorSetLanguage(OpenRecord* record, std::int32_t language) {
  if (record == nullptr) return kErrBadArgument;
  record->language = low16(language);
  // Returns the stored value after truncation, so the caller can see whether the value survived
  // the cut to 16 bits.
  return record->language;
}

PLCLINK_API std::int32_t QorSetToolNumber(OpenRecord* record, std::int32_t tool_code) {
  if (record == nullptr) return kErrBadArgument;
  record->tool_code = low16(tool_code);
  // The result is whatever load_panel_replay reports for the new tool code.
  return load_panel_replay(*record);
}

PLCLINK_API std::uint32_t QorSetParent(OpenRecord* record, std::uint32_t window) {
  // The return type is unsigned, so a null record gives 0 instead of the error code.
  if (record == nullptr) return 0;
  record->parent_window = window;
  return window;
}

PLCLINK_API std::int32_t QorSetQorMgrNo(OpenRecord* record, std::int32_t n) {
  if (record == nullptr) return kErrBadArgument;
  record->ether_manager_choice = low16(n);
  return record->ether_manager_choice;
}

PLCLINK_API std::int32_t QorSetQortypeToQortype(OpenRecord* record, std::int32_t port_kind) {
  if (record == nullptr) return kErrBadArgument;
  record->port_kind = low16(port_kind);
  return record->port_kind;
}

PLCLINK_API std::int32_t QorSetPCPortNoToQortype(OpenRecord* record, std::int32_t port) {
  if (record == nullptr) return kErrBadArgument;
  // Stored as unsigned 16 bits: 65537 is stored and returned as 1.
  record->line_word2 = static_cast<std::uint16_t>(port);
  return record->line_word2;
}

PLCLINK_API std::int32_t QorBeforeServerConnect(OpenRecord* record, std::int32_t station,
                                                const OpenRecord* server_record) {
  if (record == nullptr || server_record == nullptr) return kErrBadArgument;
  // The station goes into port_number; the timeout and line words 3 and 4 come from the server's
  // record.
  record->port_number = low16(station);
  record->timeout = server_record->timeout;
  record->line_word3 = server_record->line_word3;
  record->line_word4 = server_record->line_word4;
  return kOk;
}

PLCLINK_API std::int32_t QorSetProgressBarHideFlag(OpenRecord* record, std::int32_t value) {
  if (record == nullptr) return kErrBadArgument;
  // Only the low byte is kept: 256 is stored and returned as 0.
  record->hide_progress = static_cast<std::uint8_t>(value);
  return record->hide_progress;
}

PLCLINK_API std::int32_t QorGetEtherThreadFlag(const OpenRecord* record) {
  if (record == nullptr) return 0;
  return record->ether_thread != 0 ? 1 : 0;
}

PLCLINK_API std::int32_t QorPutTelNumber(OpenRecord* record, const char* text) {
  if (record == nullptr || text == nullptr) return kErrBadArgument;
  // The last byte always ends the text, so at most 19 characters stay.
  const std::size_t length = ::strnlen(text, sizeof record->unit_name - 1);
  // Zero-filling first clears the tail of any longer name stored before.
  std::memset(record->unit_name, 0, sizeof record->unit_name);
  std::memcpy(record->unit_name, text, length);
  return kOk;
}

PLCLINK_API std::int32_t QorCheckUnitNo(const OpenRecord* record, std::int32_t station) {
  // Without a record, the station passes through unchanged.
  if (record == nullptr) return station;
  // Only a main-program tool on an Ethernet port takes its station from the record's line_word3.
  if (tool_kind(record->tool_code) == kToolKindMainProgram && is_ethernet_port(record->port_kind)) {
    return record->line_word3;  // PLC_STATION
  }
  return station;
}

PLCLINK_API std::int32_t QorExtCmdCheckComm(const OpenRecord* record, std::int16_t* out) {
  // Returns -1 for a null pointer or inconsistent route fields and leaves *out untouched in both
  // cases. On success it writes 0, 30 or 42.
  if (record == nullptr || out == nullptr) return -1;
  const auto result = check_route_fields(*record);
  if (!result) return -1;
  *out = *result;
  return 0;
}

// Maps a result code to its class through error_class.
PLCLINK_API std::int32_t QorErrClass(std::int32_t code) { return error_class(code); }
