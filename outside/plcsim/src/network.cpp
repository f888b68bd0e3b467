/*
 * Builds a network plan from a small text language and answers routing and network-status commands
 * against it. parse_network_text reads plc, unit and line statements into a NetworkPlan. It gives
 * each non-empty unit the next position in its PLC and rejects repeated names, stations and
 * networks. reach_station turns a station field and a route into a NetworkStop (PLC index, arrival
 * position, unit index) by following the route's hops through the plan. network_command answers
 * "34", "LA" and "MH00" for that stop. The present vector marks which model stations are up, and
 * stations beyond its end count as present.
 */
#include "plcsim/network.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "plcsim/protocol_codes.h"

namespace plcsim {
namespace {

// 64 stations fit one bit each in station_map's 64-bit result.
constexpr int kStationsMost = 64;
constexpr int kHopsMost = 7;
constexpr int kUnitStatusBytes = 26;
// Only units of this kind answer "LA" and "MH00".
constexpr int kLinkUnitKind = 2;
// An LC route with this area value starts from the network of the unit the line is attached to.
constexpr int kUnitRouteArea = 7;

// Every parse error names the text line it was found on.
platform::Error bad(int line, const std::string& what) {
  return platform::make_error("network line " + std::to_string(line) + ": " + what);
}

// Takes one to four digits in the given base, with hexadecimal letters in either case, then checks
// the range. For example, "1F" in base 16 gives 31; "0x1" fails. Four digits cannot overflow an
// int.
std::optional<int> number_of(std::string_view text, int base, int low, int high) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string hex_byte(int value) {
  char text[4];
  // Only the low byte is written, so 300 becomes "2C".
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

bool on(const std::vector<bool>& present, int model_station) {
  const auto at = static_cast<std::size_t>(model_station);
  // A model station past the end of present counts as up.
  return at >= present.size() || present[at];
}

const NetworkPlanUnit* unit_at(const NetworkPlanPlc& plc, int position) {
  for (const auto& unit : plc.units) {
    // Empty units have no position and are never found.
    if (unit.kind != kNetworkUnitEmpty && unit.position == position) return &unit;
  }
  return nullptr;
}

// The first present PLC with a non-empty unit at that station on that network; the arrival is that
// unit's position.
std::optional<NetworkStop> stop_on(const NetworkPlan& plan, const std::string& network, int station,
                                   const std::vector<bool>& present) {
  for (std::size_t p = 0; p < plan.plcs.size(); ++p) {
    const NetworkPlanPlc& plc = plan.plcs[p];
    if (!on(present, plc.model_station)) continue;
    for (std::size_t u = 0; u < plc.units.size(); ++u) {
      const NetworkPlanUnit& unit = plc.units[u];
      if (unit.network == network && unit.station == station && unit.kind != kNetworkUnitEmpty) {
        return NetworkStop{static_cast<int>(p), unit.position, static_cast<int>(u)};
      }
    }
  }
  return std::nullopt;
}

std::optional<NetworkStop> line_stop(const NetworkPlan& plan, bool unit_only) {
  if (plan.plcs.empty()) return std::nullopt;
  const NetworkPlanPlc& plc = plan.plcs[static_cast<std::size_t>(plan.line_plc)];
  // A line position of 0 means the line is on the CPU itself, so the stop has no unit; "AA"
  // (unit_only) then reaches nothing.
  if (plan.line_position == 0) {
    if (unit_only) return std::nullopt;  // no link unit on the line
    return NetworkStop{plan.line_plc, 0, std::nullopt};
  }
  for (std::size_t u = 0; u < plc.units.size(); ++u) {
    if (plc.units[u].kind != kNetworkUnitEmpty && plc.units[u].position == plan.line_position) {
      return NetworkStop{plan.line_plc, plan.line_position, static_cast<int>(u)};
    }
  }
  return std::nullopt;
}

// The network a route leads to: "0C" the network of the line PLC's unit at
// the route's position; "LC" from the line PLC's unit at the head (a CPU
// route) or from the attached unit's network (a link-unit route, area 7),
// then through each hop's station and unit.
std::optional<std::string> route_network(const NetworkPlan& plan, std::string_view route,
                                         const std::vector<bool>& present) {
  const NetworkPlanPlc& line = plan.plcs[static_cast<std::size_t>(plan.line_plc)];
  // There is no starting network when the line is on the CPU.
  const NetworkPlanUnit* attached = plan.line_position != 0 ? unit_at(line, plan.line_position) : nullptr;
  const std::optional<std::string> start =
      attached != nullptr ? std::optional<std::string>(attached->network) : std::nullopt;
  // An empty route stays on the start network, so with the line on the CPU no numbered station can
  // be reached.
  if (route.empty()) return start;
  // "0C" is followed by a two-digit hexadecimal position.
  if (route.substr(0, 2) == "0C") {
    const auto position = number_of(route.substr(2, 2), 16, 0, 255);
    const NetworkPlanUnit* unit = position ? unit_at(line, *position) : nullptr;
    if (unit == nullptr || unit->network.empty()) return std::nullopt;
    return unit->network;
  }
  // LC layout: head at characters 2–3 in decimal, area at 6–7 in hexadecimal, hop count at 10–11
  // in decimal, then all hop stations and then all hop positions, two digits each. Characters 4–5
  // and 8–9 are not read.
  if (route.substr(0, 2) != "LC" || route.size() < 12) return std::nullopt;
  const auto head = number_of(route.substr(2, 2), 10, 0, 99);
  const auto area = number_of(route.substr(6, 2), 16, 0, 255);
  const auto count = number_of(route.substr(10, 2), 10, 0, kHopsMost);
  if (!head || !area || !count) return std::nullopt;
  const std::string_view lists = route.substr(12);
  // Stations above 99 would take three digits; no hop of a network has one.
  if (lists.size() != static_cast<std::size_t>(*count) * 4) return std::nullopt;
  std::optional<std::string> network;
  if (*area == kUnitRouteArea) {
    network = start;
  } else {
    const NetworkPlanUnit* unit = unit_at(line, *head);
    if (unit != nullptr && !unit->network.empty()) network = unit->network;
  }
  // For example, with a count of 2 and lists "03050102": hop 0 finds station 03 on the current
  // network and moves to that PLC's unit at position 01; hop 1 does the same with station 05 and
  // position 02.
  for (int hop = 0; hop < *count && network; ++hop) {
    const auto station = number_of(lists.substr(static_cast<std::size_t>(hop) * 2, 2), 10, 0, 99);
    const auto position =
        number_of(lists.substr(static_cast<std::size_t>(*count + hop) * 2, 2), 10, 0, 99);
    if (!station || !position) return std::nullopt;
    const auto stop = stop_on(plan, *network, *station, present);
    if (!stop) return std::nullopt;
    const NetworkPlanUnit* unit = unit_at(plan.plcs[static_cast<std::size_t>(stop->plc)], *position);
    if (unit == nullptr || unit->network.empty()) return std::nullopt;
    network = unit->network;
  }
  return network;
}

// Stations 1-64 of a network that a present PLC plays, bit k-1 for k.
std::uint64_t station_map(const NetworkPlan& plan, const std::string& network,
                          const std::vector<bool>& present) {
  std::uint64_t map = 0;
  // For example, station 1 sets bit 0 and station 64 sets bit 63.
  for (const auto& plc : plan.plcs) {
    if (!on(present, plc.model_station)) continue;
    for (const auto& unit : plc.units) {
      if (unit.network == network && unit.station >= 1 && unit.station <= kStationsMost) {
        map |= std::uint64_t{1} << (unit.station - 1);
      }
    }
  }
  return map;
}

}  // namespace

platform::Result<NetworkPlan> parse_network_text(std::string_view text) {
  NetworkPlan plan;
  std::map<std::string, std::size_t> index;
  std::optional<std::pair<std::string, int>> line;
  std::istringstream in{std::string(text)};
  std::string row;
  int number = 0;
  while (std::getline(in, row)) {
    ++number;
    // Everything from '#' onward is a comment, and words are split on whitespace, so blank lines
    // are skipped.
    if (const auto hash = row.find('#'); hash != std::string::npos) row.erase(hash);
    std::istringstream words(row);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "plc") {
      if (w.size() < 2 || w.size() > 3) return bad(number, "plc NAME [station=N]");
      if (index.count(w[1]) != 0) return bad(number, "a second plc " + w[1]);
      if (plan.plcs.size() >= static_cast<std::size_t>(kNetworkPlcsMost)) return bad(number, "too many PLCs");
      NetworkPlanPlc plc;
      plc.name = w[1];
      // By default a PLC's model station is its 1-based order of appearance; station= overrides
      // it, and a duplicate is rejected either way.
      plc.model_station = static_cast<int>(plan.plcs.size()) + 1;
      if (w.size() == 3) {
        if (w[2].rfind("station=", 0) != 0) return bad(number, "plc NAME [station=N]");
        const auto station = number_of(std::string_view(w[2]).substr(8), 10, 1, kStationsMost);
        if (!station) return bad(number, "station must be 1 to 64");
        plc.model_station = *station;
      }
      for (const auto& other : plan.plcs) {
        if (other.model_station == plc.model_station) return bad(number, "two PLCs on one model station");
      }
      index[plc.name] = plan.plcs.size();
      plan.plcs.push_back(std::move(plc));
    } else if (w[0] == "unit") {
      if (w.size() < 3) return bad(number, "unit NAME KIND [NET STATION] [state=S] [status=T]");
      const auto found = index.find(w[1]);
      if (found == index.end()) return bad(number, "no plc " + w[1]);
      NetworkPlanPlc& plc = plan.plcs[found->second];
      if (plc.units.size() >= static_cast<std::size_t>(kNetworkUnitsPerPlc)) return bad(number, "too many units");
      NetworkPlanUnit unit;
      const auto kind = number_of(w[2], 16, 0, 15);
      // The length check comes after number_of, so "02" is rejected even though it parses.
      if (!kind || w[2].size() != 1) return bad(number, "KIND is one hexadecimal digit");
      unit.kind = *kind;
      std::size_t at = 3;
      // The first word without '=' begins the NET STATION pair; words with '=' are options.
      if (at < w.size() && w[at].find('=') == std::string::npos) {
        if (at + 1 >= w.size()) return bad(number, "a network needs its STATION");
        const auto station = number_of(w[at + 1], 10, 1, kStationsMost);
        if (!station) return bad(number, "STATION must be 1 to 64");
        unit.network = w[at];
        unit.station = *station;
        at += 2;
      }
      for (; at < w.size(); ++at) {
        const std::string& option = w[at];
        const bool state = option.rfind("state=", 0) == 0;
        const bool status = option.rfind("status=", 0) == 0;
        if (!state && !status) return bad(number, "unknown " + option);
        const auto value = number_of(std::string_view(option).substr(state ? 6 : 7), 16, 0, 255);
        if (!value) return bad(number, "a byte in hexadecimal digits");
        (state ? unit.state : unit.status) = static_cast<std::uint8_t>(*value);
      }
      if (unit.kind != kNetworkUnitEmpty) {
        // A unit's position is one more than the number of non-empty units before it. For kinds 2,
        // empty, 2 the positions are 1, the default, and 2.
        int position = 1;
        for (const auto& other : plc.units) position += other.kind != kNetworkUnitEmpty ? 1 : 0;
        unit.position = position;
      }
      // A PLC joins each network through at most one unit, which is why stop_on can take the first
      // match.
      if (!unit.network.empty()) {
        for (const auto& other : plc.units) {
          if (other.network == unit.network) return bad(number, "two units of one PLC on " + unit.network);
        }
      }
      plc.units.push_back(std::move(unit));
    } else if (w[0] == "line") {
      if (w.size() < 2 || w.size() > 3) return bad(number, "line NAME [POSITION]");
      if (line) return bad(number, "a second line");
      int position = 0;
      if (w.size() == 3) {
        const auto value = number_of(w[2], 10, 1, kNetworkUnitsPerPlc);
        if (!value) return bad(number, "POSITION must be 1 to 16");
        position = *value;
      }
      line = std::make_pair(w[1], position);
    } else {
      return bad(number, "unknown statement " + w[0]);
    }
  }
  // The reported line is the last one read.
  if (plan.plcs.empty()) return bad(number, "no plc");
  // A station number is one PLC's on each network.
  for (std::size_t p = 0; p < plan.plcs.size(); ++p) {
    for (const auto& unit : plan.plcs[p].units) {
      if (unit.network.empty()) continue;
      // Only later PLCs are compared, because a repeat within one PLC was already rejected as a
      // second unit on that network.
      for (std::size_t q = p + 1; q < plan.plcs.size(); ++q) {
        for (const auto& other : plan.plcs[q].units) {
          if (other.network == unit.network && other.station == unit.station) {
            return bad(number, "station " + std::to_string(unit.station) + " twice on " + unit.network);
          }
        }
      }
    }
  }
  // The line is resolved after all statements are read, so a line statement may come before its
  // plc.
  if (line) {
    const auto found = index.find(line->first);
    if (found == index.end()) return bad(number, "no plc " + line->first);
    plan.line_plc = static_cast<int>(found->second);
    plan.line_position = line->second;
    if (line->second != 0) {
      const NetworkPlanUnit* unit = unit_at(plan.plcs[found->second], line->second);
      if (unit == nullptr || unit->network.empty()) return bad(number, "the line's unit joins no network");
    }
  }
  return plan;
}

std::optional<NetworkStop> reach_station(const NetworkPlan& plan, std::string_view route,
                                         std::string_view station, const std::vector<bool>& present) {
  if (plan.plcs.empty()) return std::nullopt;
  // "EE" and "AA" both name the line PLC; any other station must be exactly two decimal digits
  // from 01 to 64.
  if (station == "EE") return line_stop(plan, false);
  if (station == "AA") return line_stop(plan, true);
  const auto number = number_of(station, 10, 1, kStationsMost);
  if (!number || station.size() != 2) return std::nullopt;
  const auto network = route_network(plan, route, present);
  if (!network) return std::nullopt;
  return stop_on(plan, *network, *number, present);
}

std::optional<NetworkAnswer> network_command(const NetworkPlan& plan, const NetworkStop& stop,
                                             std::string_view command,
                                             const std::vector<bool>& present) {
  const NetworkPlanPlc& plc = plan.plcs[static_cast<std::size_t>(stop.plc)];
  if (command == "34") {
    // "34" answers the unit count (empty units included), the arrival position, then each unit's
    // kind as one hexadecimal digit and its station as a byte. For example, units (2, station 5)
    // and (empty) with arrival 1 give "0201" "205" "000".
    std::string data = hex_byte(static_cast<int>(plc.units.size())) + hex_byte(stop.arrival);
    for (const auto& unit : plc.units) {
      data += "0123456789ABCDEF"[unit.kind & 0xF];
      data += hex_byte(unit.station);
    }
    return NetworkAnswer{true, data, {}};
  }
  const bool address = command == "LA";
  const bool map = command.substr(0, 4) == "MH00";
  if (!address && !map) return std::nullopt;
  // "LA" and "MH00" need a stop at a unit of the link kind; otherwise they answer with the
  // unsupported error code.
  if (!stop.unit) return NetworkAnswer{false, {}, std::string(error_code::kUnsupported)};
  const NetworkPlanUnit& unit = plc.units[static_cast<std::size_t>(*stop.unit)];
  if (unit.kind != kLinkUnitKind) return NetworkAnswer{false, {}, std::string(error_code::kUnsupported)};
  // Both answers start with the unit's state byte.
  std::string data = hex_byte(unit.state);
  if (address) {
    // The address bytes: the unit's station in the fourth, its status in
    // the sixth.
    const int bytes[7] = {0, 0, 0, unit.station, 0, unit.status, 0};
    for (const int byte : bytes) data += hex_byte(byte);
    return NetworkAnswer{true, data, {}};
  }
  const std::uint64_t stations = station_map(plan, unit.network, present);
  // The map is sent lowest byte first, so byte 0 holds stations 1–8. Stations 1 and 3 alone give
  // "05" followed by seven "00".
  for (int byte = 0; byte < 8; ++byte) data += hex_byte(static_cast<int>((stations >> (8 * byte)) & 0xFF));
  // Of the status bytes, only the first is set, to the unit's station.
  for (int byte = 0; byte < kUnitStatusBytes; ++byte) data += hex_byte(byte == 0 ? unit.station : 0);
  return NetworkAnswer{true, data, {}};
}

}  // namespace plcsim
