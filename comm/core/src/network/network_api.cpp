// Exports of the link configuration, link-unit and network table commands.
#include "plclink/network.h"

#include <cstdio>
#include <span>

#include "network/network_commands.h"
#include "numbered/tool_commands.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// QorLA's out[7]; decode_hex_bytes reads two hex characters per byte, so 14 characters.
constexpr std::size_t kLinkAddressBytes = 7;
constexpr std::size_t kUnitBytesAt = 3;     // after "$" and the echo
// QorLA's seven bytes take characters 5 to 18, and more may follow.
constexpr std::size_t kLinkAddressAt = 5;   // after the unit's state byte
// QorMH08 checks first and last against this so that each "%02X" field stays two digits.
constexpr int kByteFieldMost = 255;

}  // namespace

// ---------------------------------------------------------------------------
// Link configuration.

PLCLINK_API std::int32_t QorLC(OpenRecord* open, std::int16_t station, std::int32_t a,
                               std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t count,
                               const std::int32_t* list) {
  // Every export checks open first because the bodies take it by reference.
  if (open == nullptr) return kErrBadArgument;
  // QorLC is the only sender whose head carries all four fields; set_route_list takes the stations
  // from list[2] on, with list[1] between 2 and 2 count + 2 and list[0] past the last station
  // slot, so count 3 needs list[0] of at least 8.
  return set_route_list(*open, station, RouteHead{a, b, c, d, true}, count, list);
}

// route1 and route2 hold n stations each, at most 7, and d goes into the head's third field with
// 00 as the fourth; the sixth argument is ignored.
PLCLINK_API std::int32_t QorLC2(OpenRecord* open, std::uint8_t station, std::int32_t a,
                                std::int32_t b, std::int32_t d, std::int32_t /*unused*/,
                                std::uint8_t n, const std::uint8_t* route1,
                                const std::uint8_t* route2) {
  if (open == nullptr) return kErrBadArgument;
  return set_route_pairs(*open, station, a, b, d, n, route1, route2);
}

// Sends the route first, then "#34" to the station; out must hold as many entries as the table
// carries, and stations holds 2 n values.
PLCLINK_API std::int32_t QorGetNetworkInfo(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t mode, std::int32_t n,
                                           const std::int32_t* stations, std::int32_t /*unused*/,
                                           NetUnitEntry* out, std::int16_t* count,
                                           std::int16_t* value) {
  // read_network_info writes *count and *value before anything else, so all of them must be
  // present.
  if (open == nullptr || stations == nullptr || out == nullptr || count == nullptr ||
      value == nullptr) {
    return kErrBadArgument;
  }
  return read_network_info(*open, station, a, mode, n, stations, {out, count, value});
}

// The station argument is ignored: the status frame goes to unit->station, and a zero there fails
// only after the route frame was already sent.
PLCLINK_API std::int32_t QorHReadLinkStatus(OpenRecord* open, std::int16_t /*station*/,
                                            std::int32_t a, const NetUnitEntry* unit,
                                            std::int32_t count, std::int32_t mode,
                                            const std::int32_t* stations, std::int32_t out[2]) {
  if (open == nullptr || out == nullptr || unit == nullptr) return kErrBadArgument;
  // read_link_status needs a reference to a two-element array, which the pointer `out` cannot bind
  // to. If the route frame cannot be built, the values stay untouched, so out keeps the caller's
  // values; later failures zero both.
  std::int32_t values[2] = {out[0], out[1]};
  const int result = read_link_status(*open, a, *unit, count, mode, stations, values);
  out[0] = values[0];
  out[1] = values[1];
  return result;
}

// ---------------------------------------------------------------------------
// Link units.

PLCLINK_API std::int32_t QorHLA(OpenRecord* open, std::int16_t station, char* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  // "#LA" goes under the transaction lock; out must take up to 2050 bytes of reply text, and the
  // two zeros are not sent.
  return read_unit_text(*open, station, true, 0, 0, out);
}

PLCLINK_API std::int32_t QorLA(OpenRecord* open, std::int16_t station, std::uint8_t out[7]) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  // ByteCount defaults to at_least here, so the reply may run past the seven bytes.
  return read_unit_bytes(*open, station, "#LA", kLinkAddressAt,
                         std::span<std::uint8_t>(out, kLinkAddressBytes));
}

PLCLINK_API std::int32_t QorL8(OpenRecord* open, std::int16_t station, std::int32_t code) {
  if (open == nullptr) return kErrBadArgument;
  char command[16];
  // Masking keeps the code to two hex digits, so the command is at most six characters.
  std::snprintf(command, sizeof command, "#L8%02X", static_cast<unsigned>(code) & 0xFFu);
  return run_unit_setting(*open, station, command);
}

PLCLINK_API std::int32_t QorMH00(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, char* out) {
  if (open == nullptr || out == nullptr) return kErrBadArgument;
  // read_unit_text masks a and b to 16 bits, not 8, so a value above 0xFF gives a wider field than
  // QorMH00New sends.
  return read_unit_text(*open, station, false, a, b, out);
}

PLCLINK_API std::int32_t QorMH00New(OpenRecord* open, std::int16_t station, std::int32_t a,
                                    std::int32_t b, std::uint16_t n, std::uint8_t* out) {
  // out may be null only when n is 0, which gives an empty span and no bytes to read.
  if (open == nullptr || (out == nullptr && n > 0)) return kErrBadArgument;
  char command[16];
  std::snprintf(command, sizeof command, "#MH00%02X%02X", static_cast<unsigned>(a) & 0xFFu,
                static_cast<unsigned>(b) & 0xFFu);
  return read_unit_bytes(*open, station, command, kUnitBytesAt, std::span<std::uint8_t>(out, n));
}

namespace {

// Shared body of the one-byte settings MH02, MH04, MH05 and MH07: "#", the code and a in two hex
// digits, answered by a T reply.
std::int32_t unit_setting(OpenRecord* open, std::int16_t station, const char* code,
                          std::int32_t a) {
  if (open == nullptr) return kErrBadArgument;
  char command[16];
  std::snprintf(command, sizeof command, "#%s%02X", code, static_cast<unsigned>(a) & 0xFFu);
  return run_unit_setting(*open, station, command);
}

}  // namespace

// Same as unit_setting but with two one-byte fields.
PLCLINK_API std::int32_t QorMH01(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  char command[16];
  std::snprintf(command, sizeof command, "#MH01%02X%02X", static_cast<unsigned>(a) & 0xFFu,
                static_cast<unsigned>(b) & 0xFFu);
  return run_unit_setting(*open, station, command);
}

PLCLINK_API std::int32_t QorMH02(OpenRecord* open, std::int16_t station, std::int32_t a) {
  return unit_setting(open, station, "MH02", a);
}

PLCLINK_API std::int32_t QorMH04(OpenRecord* open, std::int16_t station, std::int32_t a) {
  return unit_setting(open, station, "MH04", a);
}

PLCLINK_API std::int32_t QorMH05(OpenRecord* open, std::int16_t station, std::int32_t a) {
  return unit_setting(open, station, "MH05", a);
}

PLCLINK_API std::int32_t QorMH07(OpenRecord* open, std::int16_t station, std::int32_t a) {
  return unit_setting(open, station, "MH07", a);
}

// Like QorMH00New with one field; n is at most 255 by its type.
PLCLINK_API std::int32_t QorMH06(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::uint8_t n, std::uint8_t* out) {
  if (open == nullptr || (out == nullptr && n > 0)) return kErrBadArgument;
  char command[16];
  std::snprintf(command, sizeof command, "#MH06%02X", static_cast<unsigned>(a) & 0xFFu);
  return read_unit_bytes(*open, station, command, kUnitBytesAt, std::span<std::uint8_t>(out, n));
}

PLCLINK_API std::int32_t QorMH08(OpenRecord* open, std::int16_t station, std::int16_t first,
                                 std::int16_t last, std::uint8_t* out) {
  // Computed before the checks; first 0x10 and last 0x1F give 16 bytes. When last is below first,
  // bytes is 0 or less and the span is empty.
  const int bytes = last - first + 1;
  if (open == nullptr || first < 0 || first > kByteFieldMost || last < 0 ||
      last > kByteFieldMost || (out == nullptr && bytes > 0)) {
    return kErrBadArgument;
  }
  char command[16];
  std::snprintf(command, sizeof command, "#MH08%02X%02X", static_cast<unsigned>(first),
                static_cast<unsigned>(last));
  // With exactly, the reply data must be 3 + 2 bytes characters long: 35 for 16 bytes, and just 3
  // for an empty range.
  return read_unit_bytes(*open, station, command, kUnitBytesAt,
                         std::span<std::uint8_t>(out, bytes > 0 ? static_cast<std::size_t>(bytes) : 0),
                         ByteCount::exactly);
}

PLCLINK_API std::int32_t Qor43(OpenRecord* open, std::int16_t station, std::int32_t value) {
  if (open == nullptr) return kErrBadArgument;
  char command[24];
  // The value goes as eight hex digits in two's complement, so -1 is sent as FFFFFFFF.
  std::snprintf(command, sizeof command, "#4300%08X", static_cast<std::uint32_t>(value));
  // Uses run_tool_command's default frame, not the unit station names of run_unit_setting.
  return run_tool_command(*open, station, command);
}

PLCLINK_API std::int32_t qor_link_info_read(OpenRecord* open, std::int16_t station,
                                            std::int32_t link, ValueList* list) {
  if (open == nullptr || list == nullptr) return kErrBadArgument;
  // link is masked to one byte and sent twice in a "#39" frame; each byte decoded from the reply
  // is appended to list.
  return read_link_info(*open, station, link, list);
}

PLCLINK_API std::int32_t qor_link_info_readex(OpenRecord* open, std::int16_t station,
                                              std::int32_t /*unused*/, ValueList* list) {
  if (open == nullptr || list == nullptr) return kErrBadArgument;
  // The third argument is ignored; list must take values from slot 5 and hold at least 7, or the
  // read fails with kErrBadArgument before any frame is sent.
  return read_link_info_parts(*open, station, list);
}

// ---------------------------------------------------------------------------
// Network tables.

PLCLINK_API std::int32_t Qor34(OpenRecord* open, std::int16_t station, NetworkTableEntry* entries,
                               std::uint16_t* count, std::int16_t* header) {
  if (open == nullptr || entries == nullptr || count == nullptr || header == nullptr) {
    return kErrBadArgument;
  }
  // The plain table has no first header or flags, so those fields are null.
  return read_plain_table(*open, station, {entries, count, header, nullptr, nullptr});
}

PLCLINK_API std::int32_t QorEx34(OpenRecord* open, std::int16_t station,
                                 std::int16_t* first_header, std::uint16_t* count,
                                 std::int16_t* second_header, NetworkTableEntry* entries) {
  if (open == nullptr || first_header == nullptr || count == nullptr ||
      second_header == nullptr || entries == nullptr) {
    return kErrBadArgument;
  }
  // The table's second header goes into NetworkTableOut's header field; sub-code 0 and no flags.
  return read_extended_table(*open, station, 0,
                             {entries, count, second_header, first_header, nullptr});
}

PLCLINK_API std::int32_t QorEx34_02(OpenRecord* open, std::int16_t station, std::int16_t sub_code,
                                    std::int16_t* first_header, std::uint16_t* count,
                                    std::int16_t* second_header, std::uint8_t* flags,
                                    NetworkTableEntry* entries) {
  if (open == nullptr || first_header == nullptr || count == nullptr ||
      second_header == nullptr || flags == nullptr || entries == nullptr) {
    return kErrBadArgument;
  }
  // Same as QorEx34 but with the caller's sub-code, and flags filled as well.
  return read_extended_table(*open, station, sub_code,
                             {entries, count, second_header, first_header, flags});
}
