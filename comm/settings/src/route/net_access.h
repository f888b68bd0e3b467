// The PLC side of the station and route dialogs: reads of unit tables,
// station maps, link addresses and CPU types along a route, and the route
// commands themselves, each on a private copy of the caller's record. Every
// operation first clears `result` and `failure`; after a failure `result`
// holds the core's code and `failure` says which step failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plclink/network.h"
#include "plclink/records.h"
#include "route/route_text.h"

namespace commsetup {

// One unit of a PLC's unit table: position (0 for kind 8), kind, unit
// number, number among the units of its kind.
using UnitEntry = plclink::NetworkTableEntry;
static_assert(sizeof(UnitEntry) == 6);

enum UnitKind : int {
  kUnitSelectable = 0,  // its network is chosen with "#0C" ("W/P")
  kUnitFixed = 1,       // its network is taken as stations 1-32
  kUnitLink = 2,        // a hierarchy link unit ("H")
  kUnitEmpty = 8,
};

inline constexpr int kUnitTableMost = 99;
inline constexpr std::uint16_t kFixedUnitNumber = 0xFFFF;

// Which step failed (the model's `failure`).
enum RouteFailure : int {
  kFailNone = 0,
  kFailLinkStatusBit = 12,
  kFailEmptyTable = 16,
  kFailSelectRoute = 32,
  kFailCpuType = 64,
  kFailUnitRoute = 258,
  kFailStationMap = 260,
  kFailLinkStatus = 261,
  kFailLinkAddress = 264,
  kFailStationMapAddress = 268,
  kFailCellLinkAddress = 269,
  kFailCpuRoute = 514,
  kFailTargetTable = 528,
  kFailTableViaCpu = 530,
  kFailCellSelect = 544,
};

// Characters of the replies the operations read (the manager's reply text,
// from its "$" on).
inline constexpr std::size_t kMapAt = 5;            // "#MH00": 16 hex digits
inline constexpr std::size_t kLinkHeadAt = 11;      // "#LA": the unit's link address
inline constexpr std::size_t kLinkStatusAt = 15;    // "#LA": status
inline constexpr std::size_t kCpuTypeAt = 3;        // "#RT"
inline constexpr int kLinkStatusBad = 0x80;

class CNetAccess {
 public:
  CNetAccess();
  virtual ~CNetAccess() = default;

  // Slots 0-13 of the route model; `stations`/`positions` null send zeros.
  virtual void select_route(int station, int route);
  virtual void read_unit_table(int station);
  virtual void read_station_map(int station);
  virtual void read_cpu_type(std::string* text);
  virtual void read_target_unit_table();
  virtual void read_link_address(int station, std::string* text);
  virtual void read_unit_table_via_cpu(int station, const UnitEntry& cell, const int* stations,
                                       const int* positions);
  virtual void send_cpu_route_probe(const int* stations, const int* positions);
  virtual void send_cpu_route(const int* stations, const int* positions);
  virtual void read_cell_station_map(const UnitEntry& cell, int kind_number, const int* stations,
                                     const int* positions);
  virtual void read_unit_table_via_unit(int station, const int* stations, const int* positions);
  virtual void read_cell_station_map_via_unit(const UnitEntry& cell, int kind_number,
                                              const int* stations, const int* positions);
  virtual void send_unit_route_probe(const int* stations, const int* positions);
  virtual void send_unit_route(const int* stations, const int* positions);

  bool station_present(int station) const {
    return station >= 1 && station <= 64 && ((station_map >> (station - 1)) & 1u) != 0;
  }

  plclink::OpenRecord record{};
  int target_station = 0;
  int route_head = 0;
  int cpu_target = 1;
  int relay_count = 0;
  std::uint64_t station_map = 0;
  std::int16_t arrival_position = 0;
  std::array<UnitEntry, kUnitTableMost> unit_table{};
  std::int16_t result = 0;
  std::int16_t failure = 0;
  std::string caption;
  std::int16_t own_position = 0;

 protected:
  void begin() { result = 0; failure = 0; }
  bool fail(int code, int step) {
    result = static_cast<std::int16_t>(code);
    failure = static_cast<std::int16_t>(step);
    return false;
  }
  // The route list of QorLC: capacity, used length, stations, positions.
  std::array<std::int32_t, 10> route_list(const int* stations, const int* positions) const;
  // The two lists one after the other (QorGetNetworkInfo, QorHReadLinkStatus).
  std::array<std::int32_t, 2 * kRelayHopsMost> plain_lists(const int* stations,
                                                           const int* positions) const;
  void send_route(int station, int head, int function, int area, const int* stations,
                  const int* positions, int failure_step);
  // Kind-1 units have no number of their own.
  void mark_fixed_units();
  int hops() const;
};

// The station map in a "#MH00" reply: 16 hex digits from kMapAt, byte 0
// first, bit 0 of byte 0 = station 1. nullopt when they are not there.
bool parse_station_map(std::string_view reply, std::uint64_t& map);
// The status of a "#LA" reply read as CNetAccess reads it (decimal).
int link_status_decimal(std::string_view reply);

}  // namespace commsetup
