// The "#LC" route and the reads that go through it.
#include <cstring>
#include <span>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "network/network_commands.h"
#include "network/network_replies.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr int kStationUnits = 170;     // "AA" in a list, as on the line
constexpr int kStationEvery = 255;     // "FF"
constexpr int kStationNumbersEnd = 100;
constexpr std::size_t kCheckCodeAndCr = 3;
constexpr int kPairsMost = 7;          // QorLC2's lists
constexpr int kQorLcFirstStationSlot = 2;
constexpr int kQorLcSizeSlot = 1;

// Head fields of the reads that go through a route.
constexpr int kInfoHeadB = 3;
constexpr int kInfoHeadC = 5;
constexpr int kInfoHeadBModeZero = 0;
constexpr int kInfoHeadCModeZero = 12;
constexpr int kStatusHeadB = 8;
constexpr int kStatusHeadC = 5;
constexpr int kStatusHeadCModeZero = 12;

// Echoes of the route and of the reads through it. Their frames go with a
// single try, whose answers the manager does not hold against the frame.
constexpr std::string_view kRouteEcho = "LC";
constexpr std::string_view kTableEcho = "34";
constexpr std::string_view kLinkStatusEcho = "MH";

bool route_station_ok(std::int32_t station) {
  return station == kStationUnits || (station >= 0 && station < kStationNumbersEnd);
}

bool append_head(TaskCommand& task, const RouteHead& head, int count) {
  if (head.four_fields) {
    return task.append_frame("%02d%02X%02X%02X%02d", head.a, static_cast<unsigned>(head.b),
                             static_cast<unsigned>(head.c), static_cast<unsigned>(head.d), count);
  }
  return task.append_frame("%02d%02X%02X00%02d", head.a, static_cast<unsigned>(head.b),
                           static_cast<unsigned>(head.c), count);
}

// The two lists, each station "%02d"; false for a station that is not a
// station number, or a frame that would pass a frame's length.
template <typename Station>
bool append_stations(TaskCommand& task, std::span<const Station> stations) {
  for (const Station station : stations) {
    if (!route_station_ok(station) || !task.append_frame("%02d", static_cast<int>(station)) ||
        task.data().size() + kCheckCodeAndCr > kFrameLimit) {
      return false;
    }
  }
  return true;
}

// "%EE#LC" with the head and 2 n stations, as the reads through a route
// send it; false for bad arguments.
bool route_frame(TaskCommand& task, const RouteHead& head, int n, const std::int32_t* stations) {
  if (n < 0 || stations == nullptr) return false;
  return task.format_frame("%%%s#LC", station_text(0).c_str()) && append_head(task, head, n) &&
         append_stations(task, std::span<const std::int32_t>(stations, 2 * static_cast<std::size_t>(n)));
}

}  // namespace

int set_route_list(OpenRecord& open, int station, const RouteHead& head, int count,
                   const std::int32_t* list) {
  FrameOptions options;
  options.kind = REQ_ROUTE;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (list == nullptr || count < 0) return false;
        const std::int32_t size = list[kQorLcSizeSlot];
        if (size < kQorLcFirstStationSlot || size > 2 * count + kQorLcFirstStationSlot) return false;
        // Every station must lie inside the caller's list.
        const std::int64_t last_slot = kQorLcFirstStationSlot + 2 * std::int64_t{count} - 1;
        if (count > 0 && last_slot >= list[0]) return false;
        if (!task.format_frame("%%%s#LC", station_text(station, StationNames::with_broadcast).c_str()) ||
            !append_head(task, head, count)) {
          return false;
        }
        return append_stations(task, std::span<const std::int32_t>(
                                         list + kQorLcFirstStationSlot, 2 * static_cast<std::size_t>(count)));
      },
      [](TaskCommand& task) { return task.classify_written_reply(); }, options);
}

int set_route_pairs(OpenRecord& open, int station, int a, int b, int d, int n,
                    const std::uint8_t* route1, const std::uint8_t* route2) {
  FrameOptions options;
  options.kind = REQ_ROUTE;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        if (n != 0 && (route1 == nullptr || route2 == nullptr || n > kPairsMost)) return false;
        if (station != 0 && station != kStationUnits && station != kStationEvery &&
            station >= kStationNumbersEnd) {
          return false;
        }
        for (int i = 0; i < n; ++i) {
          if (route1[i] == 0 || route1[i] >= kStationNumbersEnd) return false;
          if (route2[i] >= kStationNumbersEnd) return false;
        }
        const RouteHead head{a & 0xFF, b & 0xFF, d & 0xFF, 0, false};
        const auto pairs = static_cast<std::size_t>(n);
        return task.format_frame("%%%s#LC",
                                 station_text(station, StationNames::with_broadcast).c_str()) &&
               append_head(task, head, n) &&
               append_stations(task, std::span<const std::uint8_t>(route1, pairs)) &&
               append_stations(task, std::span<const std::uint8_t>(route2, pairs));
      },
      [](TaskCommand& task) { return task.classify_written_reply(); }, options);
}

int read_network_info(OpenRecord& open, int station, int a, int mode, int n,
                      const std::int32_t* stations, const NetworkInfoOut& out) {
  *out.count = 0;
  *out.value = 0;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0, kRequestOneTry);
  const RouteHead head = mode != 0 ? RouteHead{a, kInfoHeadB, kInfoHeadC, 0, false}
                                   : RouteHead{a, kInfoHeadBModeZero, kInfoHeadCModeZero, 0, false};
  if (!route_frame(command, head, n, stations)) return command.set_result(kErrBadArgument);
  // No other task of the manager may change the route between the frames.
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  // The route goes as a route request, so that the manager sends it again
  // before this task's frames whenever another task changed the line's.
  if (command.send(REQ_ROUTE) != kOk) return command.result();
  // Without the route the table would be another network's.
  if (classify_echoed_response(command, kRouteEcho) != kOk) return command.result();

  command.new_request(station, kRequestOneTry);
  command.format_frame("%%%s#34", station_text(station).c_str());
  if (command.send() != kOk) return command.result();
  if (classify_echoed_response(command, kTableEcho) != kOk) return command.result();
  const auto table = decode_network_table(command.data(), NetworkTableForm::plain);
  if (!table) return command.set_result(kErrBadReply);
  const std::span<const NetworkUnitFields> units(table->units.data(),
                                                 static_cast<std::size_t>(table->count));
  for (int i = 0; i < table->count; ++i) {
    NetUnitEntry& entry = out.entries[i];
    entry.kind = units[static_cast<std::size_t>(i)].kind;
    entry.station = static_cast<std::int16_t>(units[static_cast<std::size_t>(i)].value);
    entry.number = unit_sequence_number(units, i);
    if (const auto index = unit_index_in_kind(units, i)) entry.index = static_cast<std::int16_t>(*index);
  }
  *out.count = static_cast<std::int16_t>(table->count);
  *out.value = static_cast<std::int16_t>(table->header);
  return command.result();
}

int read_link_status(OpenRecord& open, int a, const NetUnitEntry& unit, int count, int mode,
                     const std::int32_t* stations, std::int32_t (&out)[2]) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0, kRequestOneTry);
  const RouteHead head{a, kStatusHeadB, mode != 0 ? kStatusHeadC : kStatusHeadCModeZero, 0, false};
  if (!route_frame(command, head, count, stations)) return command.set_result(kErrBadArgument);
  auto failed = [&](int result) {
    out[0] = 0;
    out[1] = 0;
    return command.set_result(result);
  };
  if (command.send(REQ_ROUTE) != kOk) return failed(command.result());
  if (classify_echoed_response(command, kRouteEcho) != kOk) return failed(command.result());
  if (unit.station == 0) return failed(kErrBadArgument);

  command.new_request(unit.station, kRequestOneTry);
  command.format_frame("%%%02d#MH000200", unit.station);
  if (command.send() != kOk) return failed(command.result());
  if (classify_echoed_response(command, kLinkStatusEcho) != kOk) {
    return failed(command.result());
  }
  const auto status = decode_link_status(command.data());
  if (!status) return failed(kErrBadReply);
  out[0] = (*status)[0];
  out[1] = (*status)[1];
  return command.result();
}

}  // namespace plclink
