/*
 * Turns a station number and a command string into the one-line connection text and a kind code.
 * parse_command looks at the first '#': after "#LC" it reads a two-digit level, and after "#0C" it
 * reads a route character. plain_route_text names the station and picks station, route or
 * hierarchy wording. record_route_text adds the Ethernet cases and the PLC's hierarchy record,
 * then falls back to plain_route_text off Ethernet. Every word comes from the TextSource callback,
 * so the caller picks the string table. copy_text_cut fits the result into a fixed C buffer.
 */
#include "route_texts.h"

#include <cstdio>
#include <optional>

#include "command_texts.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {

// Besides 0..99, stations 170 and 255 are accepted and named; route wording is given only up to
// station 98, hierarchy wording up to 99.
constexpr int kStationUnit = 170;
constexpr int kStationAll = 255;
constexpr int kHighestStation = 99;
constexpr int kHighestRouteStation = 98;
constexpr std::size_t kLevelAt = 11;    // from the "#" of "#LC"
constexpr std::size_t kRouteAt = 4;     // from the "#" of "#0C"
constexpr int kHighestEtherStation = 64;
// An Ethernet record whose line_word4 holds this value shows line_word3 as its PLC station, kept
// within 1..64.
constexpr std::int16_t kHeaderWithStation = 1;
constexpr std::int16_t kLinkModeNetwork = 0x0002;
// The hierarchy record is read as its first 10 characters, with its level as two digits at offset
// 8.
constexpr std::size_t kHierarchyRecordChars = 10;
constexpr std::size_t kHierarchyLevelAt = 8;

// The 16-byte buffer is ample for the "%02d" and " %02d" uses here; snprintf truncates rather than
// overflow.
std::string format_number(const char* format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Leading decimal digits of up to `width` characters from `at`; 0 when none.
int decimal_at(std::string_view text, std::size_t at, std::size_t width) {
  // Reads digits until a non-digit, the width or the end of text. For example, "12x" from 0 with
  // width 3 gives 12, and text with no leading digit gives 0.
  int value = 0;
  for (std::size_t i = at; i < text.size() && i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

enum class Command { none, hierarchy, route };

// route defaults to 1, so a "#0C" with no valid route character still shows route 1; level is
// zero-based and is shown as level+1.
struct ParsedCommand {
  Command kind = Command::none;
  int level = 0;  // from 0
  int route = 1;
};

// Only the first '#' counts. substr clamps at the end, so a lone trailing "#" yields
// Command::none.
ParsedCommand parse_command(std::string_view command) {
  ParsedCommand parsed;
  const std::size_t hash = command.find('#');
  if (hash == std::string_view::npos) return parsed;
  const std::string_view from = command.substr(hash);
  if (from.substr(1, 2) == "LC") {
    parsed.kind = Command::hierarchy;
    parsed.level = decimal_at(from, kLevelAt, 2);
  } else if (from.substr(1, 2) == "0C") {
    parsed.kind = Command::route;
    // '1'..'9' give 1..9 and 'A'..'F' give 10..15; '0', lowercase letters or a missing character
    // keep the default 1.
    const char c = from.size() > kRouteAt ? from[kRouteAt] : '\0';
    if (c >= '1' && c <= '9') parsed.route = c - '0';
    if (c >= 'A' && c <= 'F') parsed.route = c - 'A' + 10;
  }
  return parsed;
}

// The link-unit text with a ":" when it has none.
std::string link_unit_label(const TextSource& texts) {
  std::string label = texts(kStrLinkUnit);
  if (label.find(':') == std::string::npos) label += ':';
  return label;
}

}  // namespace

// A negative station, or one above 99 other than 170 and 255, is shown as own station (0). For
// example, station 5 with "...#0C3" gives the route text, "3 ", the tail and "05". Station 99 with
// the same command exceeds 98 and gets the network-station line.
RouteText plain_route_text(int station, std::string_view command, const TextSource& texts) {
  if (station < 0 || (station > kHighestStation && station != kStationUnit &&
                      station != kStationAll)) {
    station = 0;
  }
  std::string name;
  if (station == 0) {
    name = texts(kStrOwnStation);
  } else if (station == kStationUnit) {
    name = texts(kStrLinkUnit);
  } else if (station == kStationAll) {
    name = texts(kStrAllStations);
  } else {
    name = format_number("%02d", station);
  }
  // Own station and the link unit never carry route or hierarchy wording.
  if (station == 0 || station == kStationUnit) return {name, kRouteTextStation};

  const std::string tail = texts(kStrStationTail) + name;
  const ParsedCommand parsed = parse_command(command);
  // Station 255 is above both limits, so it always reaches the last line and is printed as "255",
  // not by its name.
  if (station <= kHighestStation && parsed.kind == Command::hierarchy) {
    return {texts(kStrHierarchy) + std::to_string(parsed.level + 1) + " " + tail,
            kRouteTextHierarchy};
  }
  if (station <= kHighestRouteStation && parsed.kind == Command::route) {
    return {texts(kStrRoute) + std::to_string(parsed.route) + " " + tail, kRouteTextRoute};
  }
  return {texts(kStrNetworkStation) + format_number("%02d", station), kRouteTextStation};
}

// Writes 1 back into the caller's record when an Ethernet record with the station header holds a
// PLC station outside 1..64. A negative station means command holds the PLC's hierarchy record
// rather than a command.
RouteText record_route_text(plclink::OpenRecord& open, int station, std::string_view command,
                            const TextSource& texts) {
  const bool ethernet = plclink::is_ethernet_port(open.port_kind);
  const bool header = open.line_word4 == kHeaderWithStation;
  if (ethernet && header && (open.line_word3 < 1 || open.line_word3 > kHighestEtherStation)) {
    open.line_word3 = 1;
  }
  if (station < 0) {
    // The hierarchy information a PLC reports.
    const std::string_view record = command.substr(0, kHierarchyRecordChars);
    // A nonzero leading number in the record means a hierarchy. For example, "0000100003" reads
    // 100003, then level "03" at offset 8 gives hierarchy 4. A zero or non-digit start shows own
    // station.
    if (decimal_at(record, 0, record.size()) != 0) {
      return {texts(kStrHierarchy) +
                  std::to_string(decimal_at(record, kHierarchyLevelAt, 2) + 1),
              kRouteTextHierarchy};
    }
    return {texts(kStrOwnStation), kRouteTextStation};
  }
  if (!ethernet) return plain_route_text(station, command, texts);

  // With the header the record's PLC station is shown, otherwise the station argument; 0 reads as
  // own station.
  const int shown = header ? open.line_word3 : station;
  std::string text = texts(kStrEthernetStation) +
                     (shown == 0 ? texts(kStrOwnStation) : format_number("%02d", shown));
  if ((open.link_mode & kLinkModeNetwork) != 0) {
    text += " " + texts(kStrNetworkStation) + format_number("%02d", station);
  }
  const ParsedCommand parsed = parse_command(command);
  if (parsed.kind == Command::route) {
    // Here the route number is zero-padded, and the link-unit part is added only for a positive
    // station.
    text += "  " + texts(kStrRoute) + format_number("%02d", parsed.route);
    if (station > 0) text += "  " + link_unit_label(texts) + format_number(" %02d", station);
    return {text, kRouteTextRoute};
  }
  if (parsed.kind == Command::hierarchy) {
    text += "  " + texts(kStrHierarchy) + " " + std::to_string(parsed.level + 1);
    text += "  " + link_unit_label(texts) + format_number(" %02d", station);
    return {text, kRouteTextHierarchy};
  }
  return {text, kRouteTextStation};
}

// A byte in 0x81-0x9F or 0xE0-0xFC counts as a lead byte taking two bytes, unless it is the last
// byte. The walk stops before a character that would leave no room for the NUL. For example, size
// 4 with "ab" and a two-byte character copies only "ab". Size 1 gives an empty string.
void copy_text_cut(std::string_view text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    const std::size_t width = lead && end + 1 < text.size() ? 2 : 1;
    if (end + width > size - 1) break;
    end += width;
  }
  text.copy(out, end);
  out[end] = '\0';
}

}  // namespace plccmd
