// A network of PLCs joined by link units, for the route commands: the
// computer's line is plugged into one PLC (its CPU port, or one of its
// link units); each PLC has a table of units; a unit with a network joins
// that network as a station. A route ("#0C", or "#LC" with its hops) picks
// the network that numbered frames then reach, as the PLCs on the way pass
// them on.
//
// The text read by --network (one statement a line, "#" starts a comment):
//
//   plc NAME [station=N]        a PLC, played by model station N (default:
//                               1, 2, ... in the order of the statements)
//   unit NAME KIND [NET STATION] [state=S] [status=T]
//                               NAME's next unit: KIND one hexadecimal
//                               digit (0 "W/P", 1, 2 link unit, 8 an empty
//                               position, ...); NET a network it joins as
//                               STATION (1-64); S the state byte of its
//                               answers, T the status in its address reply
//   line NAME [POSITION]        the computer's line is plugged into NAME's
//                               CPU, or into its unit at POSITION
//
// Positions are 1, 2, ... over the units that are not kind 8, as the "#34"
// answer numbers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace plcsim {

inline constexpr int kNetworkUnitEmpty = 8;
inline constexpr int kNetworkPlcsMost = 64;
inline constexpr int kNetworkUnitsPerPlc = 16;

struct NetworkPlanUnit {
  int kind = 0;
  int position = 0;     // 0 for kind 8
  std::string network;  // empty: joins none
  int station = 0;      // its station on the network (also its number in "#34")
  std::uint8_t state = 0;
  std::uint8_t status = 0;
};

struct NetworkPlanPlc {
  std::string name;
  int model_station = 0;
  std::vector<NetworkPlanUnit> units;
};

struct NetworkPlan {
  std::vector<NetworkPlanPlc> plcs;
  int line_plc = 0;        // index into plcs
  int line_position = 0;   // 0: the CPU port
};

platform::Result<NetworkPlan> parse_network_text(std::string_view text);

// Where a frame arrives: the PLC that answers it, the position of the unit
// it came in through (0: the CPU port) and that unit (the one that answers
// the link-unit commands), when it is a unit.
struct NetworkStop {
  int plc = 0;
  int arrival = 0;
  std::optional<int> unit;  // index into the PLC's units
};

// The stop of a frame to `station` ("EE", "AA" or two digits) under the
// line's kept route (the route command's text after "#", empty for none).
// `present[model station]` says whether a PLC is on (a missing entry: on).
// nullopt: no PLC is reached and the frame goes unanswered.
std::optional<NetworkStop> reach_station(const NetworkPlan& plan, std::string_view route,
                                         std::string_view station, const std::vector<bool>& present);

// The answer data of the network's own commands at a stop ("#34", "#LA",
// "#MH00"), nullopt for any other command (the PLC's model station runs
// it). `ok` false: `code` is the "!" code.
struct NetworkAnswer {
  bool ok = true;
  std::string data;
  std::string code;
};
std::optional<NetworkAnswer> network_command(const NetworkPlan& plan, const NetworkStop& stop,
                                             std::string_view command,
                                             const std::vector<bool>& present);

}  // namespace plcsim
