/*
 * Wraps the plclink calls that read a network hierarchy and send routes, and keeps their results
 * in its own fields: failure, result, unit_table, arrival_position and station_map. Each operation
 * calls begin first and, on a nonzero code, calls fail with a step constant, so failure records
 * which step went wrong. Relay hops are passed as separate station and position arrays limited to
 * hops(), and packed either with a header for QorLC or plainly for the other calls. Reads through
 * a link unit first send a probe or final route through that unit, then read.
 */
#include "route/net_access.h"

#include <algorithm>
#include <cstring>

#include "plclink/numbered.h"
#include "plclink/status_reads.h"

namespace commsetup {
namespace {

constexpr std::size_t kReplyBuffer = 2050;
constexpr int kMapReadA = 6;
constexpr int kMapReadB = 0;
constexpr std::uint64_t kFixedUnitMap = 0xFFFFFFFFull;  // stations 1-32
constexpr std::uint64_t kWholeMap = ~0ull;

// The PLC's code of a "!" reply (its characters 1-2, decimal), negated.
int error_reply_code(std::string_view reply) {
  const int code = decimal_pair(reply, 1);
  return code > 0 ? -code : 0;
}

NetUnitEntry as_net_unit(const UnitEntry& entry) {
  NetUnitEntry unit{};
  unit.number = entry.sequence;
  unit.kind = entry.kind;
  // The 16-bit value and second fields are narrowed to signed 16-bit station and index.
  unit.station = static_cast<std::int16_t>(entry.value);
  unit.index = static_cast<std::int16_t>(entry.second);
  return unit;
}

}  // namespace

// Eight hex pairs from kMapAt form the map with the first pair as the lowest byte; for example
// "01" then "80" then zeros give 0x8001. An unreadable pair returns false and leaves map
// unchanged.
bool parse_station_map(std::string_view reply, std::uint64_t& map) {
  std::uint64_t value = 0;
  for (std::size_t byte = 0; byte < 8; ++byte) {
    const int pair = hex_pair(reply, kMapAt + byte * 2);
    if (pair < 0) return false;
    value |= static_cast<std::uint64_t>(pair) << (8 * byte);
  }
  map = value;
  return true;
}

// A negative or unreadable status is read as 0, so no status bit counts as set.
int link_status_decimal(std::string_view reply) { return std::max(decimal_pair(reply, kLinkStatusAt), 0); }

CNetAccess::CNetAccess() {
  record.port_kind = 1;
  record.port_number = 1;
  record.timeout = 1;
  record.line_word1 = 4;
  record.line_word2 = 8;
  record.line_word3 = 1;
  record.line_word4 = 1;
  record.modem_timeout = 60;
}

// relay_count is kept within 0 to kRelayHopsMost.
int CNetAccess::hops() const { return std::clamp(relay_count, 0, kRelayHopsMost); }

// Layout: element 0 holds the list length 10, element 1 holds 2 + 2n, then n stations, then n
// positions; for example n = 2 gives {10, 6, s0, s1, p0, p1, 0, ...}. Null arrays give zeros.
std::array<std::int32_t, 10> CNetAccess::route_list(const int* stations, const int* positions) const {
  std::array<std::int32_t, 10> list{};
  const int n = hops();
  list[0] = static_cast<std::int32_t>(list.size());
  list[1] = 2 + 2 * n;
  for (int i = 0; i < n; ++i) {
    list[static_cast<std::size_t>(2 + i)] = stations != nullptr ? stations[i] : 0;
    list[static_cast<std::size_t>(2 + n + i)] = positions != nullptr ? positions[i] : 0;
  }
  return list;
}

std::array<std::int32_t, 2 * kRelayHopsMost> CNetAccess::plain_lists(const int* stations,
                                                                      const int* positions) const {
  std::array<std::int32_t, 2 * kRelayHopsMost> list{};
  const int n = hops();
  for (int i = 0; i < n; ++i) {
    list[static_cast<std::size_t>(i)] = stations != nullptr ? stations[i] : 0;
    list[static_cast<std::size_t>(n + i)] = positions != nullptr ? positions[i] : 0;
  }
  return list;
}

void CNetAccess::select_route(int station, int route) {
  begin();
  const int code = Qor0C_02(&record, static_cast<std::int16_t>(station), static_cast<std::int16_t>(route));
  if (code != 0) fail(code, kFailSelectRoute);
}

void CNetAccess::read_unit_table(int station) {
  begin();
  std::uint16_t count = 0;
  std::int16_t header = 0;
  std::array<UnitEntry, plclink::kNetworkUnitsMost> table{};
  const int code = Qor34(&record, static_cast<std::int16_t>(station), table.data(), &count, &header);
  if (code != 0) {
    fail(code, kFailCpuRoute);
    return;
  }
  // Entries past the table's size are dropped; result holds the number kept.
  const std::size_t kept = std::min<std::size_t>(count, unit_table.size());
  std::copy_n(table.begin(), kept, unit_table.begin());
  result = static_cast<std::int16_t>(kept);
  arrival_position = header;
  mark_fixed_units();
}


void CNetAccess::read_station_map(int station) {
  begin();
  char reply[kReplyBuffer] = {};
  int code = QorMH00(&record, static_cast<std::int16_t>(station), kMapReadA, kMapReadB, reply);
  // A "!" reply becomes the negated PLC code.
  if (code == 0 && reply[0] == '!') code = error_reply_code(reply);
  if (code != 0) {
    station_map = 0;
    fail(code, kFailStationMap);
    return;
  }
  const std::string map_reply = reply;
  // With the link unit as target and no relays, the link unit's own address is checked; otherwise
  // the station's.
  const int at = target_station == kStationLinkUnit && relay_count == 0 ? kStationLinkUnit : station;
  char address[kReplyBuffer] = {};
  const int address_code = QorHLA(&record, static_cast<std::int16_t>(at), address);
  if (address_code != 0) {
    fail(address_code, kFailStationMapAddress);
  } else if ((link_status_decimal(address) & kLinkStatusBad) != 0) {
    failure = kFailStationMapAddress;
  }
  std::uint64_t map = 0;
  // The map is parsed even when the address check has set failure, so station_map can be nonzero
  // alongside a failure.
  station_map = parse_station_map(map_reply, map) ? map : 0;
}

void CNetAccess::read_cpu_type(std::string* text) {
  begin();
  char reply[kReplyBuffer] = {};
  const int code = QorRT(&record, static_cast<std::int16_t>(target_station), reply);
  if (code != 0) {
    fail(code, kFailCpuType);
    return;
  }
  const std::string_view view(reply);
  // result is the hex pair at kCpuTypeAt, or 0 when unreadable; the text keeps the rest of the
  // reply from that point.
  result = static_cast<std::int16_t>(std::max(hex_pair(view, kCpuTypeAt), 0));
  if (text != nullptr) *text = view.size() > kCpuTypeAt ? std::string(view.substr(kCpuTypeAt)) : std::string();
}

void CNetAccess::read_target_unit_table() {
  begin();
  read_unit_table(target_station);
  // Any failure from read_unit_table is replaced by kFailTargetTable.
  if (failure != 0) failure = kFailTargetTable;
}

void CNetAccess::read_link_address(int station, std::string* text) {
  begin();
  char reply[kReplyBuffer] = {};
  const int code = QorHLA(&record, static_cast<std::int16_t>(station), reply);
  // The text receives the reply even when the call fails.
  if (text != nullptr) *text = reply;
  if (code != 0) fail(code, kFailLinkAddress);
}

void CNetAccess::read_unit_table_via_cpu(int station, const UnitEntry&, const int* stations,
                                         const int* positions) {
  begin();
  const auto lists = plain_lists(stations, positions);
  std::array<NetUnitEntry, plclink::kNetworkUnitsMost> table{};
  std::int16_t count = 0;
  std::int16_t value = 0;
  const int code = QorGetNetworkInfo(&record, static_cast<std::int16_t>(station), route_head,
                                     cpu_target, hops(), lists.data(), 0, table.data(), &count, &value);
  if (code != 0) {
    fail(code, kFailTableViaCpu);
    return;
  }
  // A negative count keeps no entries.
  const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(count, 0)),
                                                 unit_table.size());
  for (std::size_t i = 0; i < kept; ++i) {
    unit_table[i].sequence = table[i].number;
    unit_table[i].kind = table[i].kind;
    unit_table[i].value = static_cast<std::uint16_t>(table[i].station);
    unit_table[i].second = static_cast<std::uint16_t>(table[i].index);
  }
  result = static_cast<std::int16_t>(kept);
  arrival_position = value;
  mark_fixed_units();
}

void CNetAccess::mark_fixed_units() {
  // Only the first result entries are checked, and fixed units get kFixedUnitNumber as their
  // value.
  for (int i = 0; i < result && i < kUnitTableMost; ++i) {
    UnitEntry& entry = unit_table[static_cast<std::size_t>(i)];
    if (entry.kind == kUnitFixed) entry.value = kFixedUnitNumber;
  }
}

void CNetAccess::send_route(int station, int head, int function, int area, const int* stations,
                            const int* positions, int failure_step) {
  begin();
  const auto list = route_list(stations, positions);
  // Every route sent by this class goes through this single QorLC call.
  const int code = QorLC(&record, static_cast<std::int16_t>(station), head, function, area, 0,
                         hops(), list.data());
  if (code != 0) fail(code, failure_step);
}

void CNetAccess::send_cpu_route_probe(const int* stations, const int* positions) {
  send_route(kStationOwn, route_head, kFunctionProbe, cpu_target != 0 ? kAreaCpu : kAreaNoCpu,
             stations, positions, kFailCpuRoute);
}

void CNetAccess::send_cpu_route(const int* stations, const int* positions) {
  const bool cpu = cpu_target != 0;
  // Without a CPU target the final function and the area both switch to their no-CPU forms.
  send_route(kStationOwn, route_head, cpu ? kFunctionFinal : kFunctionFinalNoCpu,
             cpu ? kAreaCpu : kAreaNoCpu, stations, positions, kFailCpuRoute);
}

void CNetAccess::read_cell_station_map(const UnitEntry& cell, int, const int* stations,
                                       const int* positions) {
  begin();
  // Fixed units need no call and report stations 1 to 32; selectable units select the route and
  // report every station.
  if (cell.kind == kUnitFixed) {
    station_map = kFixedUnitMap;
    return;
  }
  if (cell.kind == kUnitSelectable) {
    select_route(target_station, route_head);
    if (failure != 0) {
      failure = kFailCellSelect;
      return;
    }
    station_map = kWholeMap;
    return;
  }
  const auto lists = plain_lists(stations, positions);
  const NetUnitEntry unit = as_net_unit(cell);
  std::int32_t words[2] = {0, 0};
  const int code = QorHReadLinkStatus(&record, 0, route_head, &unit, hops(), cpu_target,
                                      lists.data(), words);
  if (code != 0) {
    station_map = 0;
    fail(code, kFailLinkStatus);
    return;
  }
  // The two words form the map with the low word first, for example {5, 1} gives 0x100000005.
  station_map = static_cast<std::uint32_t>(words[0]) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(words[1])) << 32);
  const int at = target_station == kStationLinkUnit && relay_count == 0 ? kStationLinkUnit : cell.value;
  char address[kReplyBuffer] = {};
  const int address_code = QorHLA(&record, static_cast<std::int16_t>(at), address);
  if (address_code != 0) {
    fail(address_code, kFailCellLinkAddress);
    return;
  }
  // A set bad-status bit clears the map and sets failure, though the link-status call succeeded.
  if ((link_status_decimal(address) & kLinkStatusBad) != 0) {
    station_map = 0;
    failure = kFailLinkStatusBit;
  }
}

void CNetAccess::read_unit_table_via_unit(int station, const int* stations, const int* positions) {
  // The route has to reach the unit before the table is read, and a failure skips the read.
  send_unit_route(stations, positions);
  if (failure != 0) return;
  read_unit_table(station);
}

void CNetAccess::read_cell_station_map_via_unit(const UnitEntry& cell, int kind_number,
                                                const int* stations, const int* positions) {
  // Fixed and selectable units are answered without sending a route.
  if (cell.kind == kUnitFixed || cell.kind == kUnitSelectable) {
    read_cell_station_map(cell, kind_number, stations, positions);
    return;
  }
  send_unit_route_probe(stations, positions);
  if (failure != 0) return;
  read_station_map(cell.value);
}

void CNetAccess::send_unit_route_probe(const int* stations, const int* positions) {
  send_route(kStationLinkUnit, 0, kFunctionProbe, kAreaUnit, stations, positions, kFailUnitRoute);
}

void CNetAccess::send_unit_route(const int* stations, const int* positions) {
  send_route(kStationLinkUnit, 0, kFunctionFinal, kAreaUnit, stations, positions, kFailUnitRoute);
}

}  // namespace commsetup
