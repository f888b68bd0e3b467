/*
 * Builds and reads route command frames by fixed character offsets: a '%', a two-character station
 * field, '#', a two-letter command, then for "0C" a hexadecimal route pair and for "LC" the head,
 * function and area pairs, two more characters, a decimal hop count and the station and position
 * lists. Builders compose the text without its check code and hand it to plclink::with_check_code,
 * while the parser tolerates a trailing code and CR because it reads only by offset. The rest maps
 * station kinds to dialog options and station ranges, and moves texts in and out of fixed-size
 * caller buffers.
 */
#include "route/route_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plclink/check_code.h"

namespace commsetup {
namespace {

// Offsets into a frame such as "%EE#LC...": station field at 1-2, command at 4-5, route or head at
// 6-7, function at 8-9, area at 10-11, count at 14-15, lists from 16.
constexpr std::size_t kStationFieldAt = 1;
constexpr std::size_t kCommandAt = 4;
constexpr std::size_t kRouteAt = 6;
constexpr std::size_t kFunctionAt = 8;
constexpr std::size_t kAreaAt = 10;
constexpr std::size_t kCountAt = 14;
constexpr std::size_t kListsAt = 16;
constexpr std::size_t kCheckTail = 3;  // check code and CR

// Letters count only in base 16, so an "A" in a decimal pair gives -1.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The high digit comes first, e.g. "1F" in base 16 is 1 * 16 + 15 = 31; a text ending before the
// second digit gives -1.
int pair_value(std::string_view text, std::size_t at, int base) {
  if (text.size() < at + 2) return -1;
  const int high = digit_value(text[at], base);
  const int low = digit_value(text[at + 1], base);
  if (high < 0 || low < 0) return -1;
  return high * base + low;
}

// All stations first, then all positions, two decimal digits each with anything above 99 cut to
// its last two digits: stations 3 and 12 with positions 1 and 2 give "03120102".
std::string hops_text(const RelayHops& hops) {
  std::string text;
  char pair[8];
  for (int i = 0; i < hops.count; ++i) {
    std::snprintf(pair, sizeof pair, "%02d", hops.stations[static_cast<std::size_t>(i)] % 100);
    text += pair;
  }
  for (int i = 0; i < hops.count; ++i) {
    std::snprintf(pair, sizeof pair, "%02d", hops.positions[static_cast<std::size_t>(i)] % 100);
    text += pair;
  }
  return text;
}

// Keeps a count within 0..kRelayHopsMost so the loops never index past the four list entries.
int clamp_hops(int count) { return count < 0 ? 0 : (count > kRelayHopsMost ? kRelayHopsMost : count); }

}  // namespace

int hex_pair(std::string_view text, std::size_t at) { return pair_value(text, at, 16); }
int decimal_pair(std::string_view text, std::size_t at) { return pair_value(text, at, 10); }

ParsedRoute parse_route_text(std::string_view text) {
  ParsedRoute parsed;
  if (text.size() < kCommandAt + 2) return parsed;
  const std::string_view command = text.substr(kCommandAt, 2);
  // A selection with unreadable route digits still counts as a selection, with route 0.
  if (command == "0C") {
    const int route = hex_pair(text, kRouteAt);
    parsed.form = RouteForm::selection;
    parsed.route = route < 0 ? 0 : route;
    return parsed;
  }
  if (command != "LC") return parsed;
  // Only "EE" (through the CPU) and "AA" (through the link unit) lead a relay route; any other
  // station field is no route.
  const std::string_view field = text.substr(kStationFieldAt, 2);
  const bool cpu = field == "EE";
  if (!cpu && field != "AA") return parsed;
  const int count = decimal_pair(text, kCountAt);
  // A count the lists cannot hold, or lists the text does not carry, is
  // no route at all rather than a route that reads past what was given.
  if (count < 0 || count > kRelayHopsMost) return parsed;
  // Station i sits at 16 + 2i and position i at 16 + 2(count + i); with count 2 the lists end at
  // 24, so a shorter text is rejected before any pair is read.
  const std::size_t lists_end = kListsAt + static_cast<std::size_t>(count) * 4;
  if (text.size() < lists_end) return parsed;
  RelayHops hops;
  hops.count = count;
  for (int i = 0; i < count; ++i) {
    const int station = decimal_pair(text, kListsAt + static_cast<std::size_t>(i) * 2);
    const int position =
        decimal_pair(text, kListsAt + static_cast<std::size_t>(count + i) * 2);
    if (station < 0 || position < 0) return parsed;
    hops.stations[static_cast<std::size_t>(i)] = station;
    hops.positions[static_cast<std::size_t>(i)] = position;
  }
  parsed.form = cpu ? RouteForm::cpu_relay : RouteForm::unit_relay;
  // Only a CPU relay keeps its head; unreadable head, function or area pairs become 0 rather than
  // failing the parse.
  parsed.route = cpu ? std::max(hex_pair(text, kRouteAt), 0) : 0;
  parsed.function = std::max(hex_pair(text, kFunctionAt), 0);
  parsed.area = std::max(hex_pair(text, kAreaAt), 0);
  parsed.hops = hops;
  return parsed;
}

int route_parse_value(const ParsedRoute& route) {
  switch (route.form) {
    case RouteForm::selection: return route.route;
    case RouteForm::cpu_relay:
    case RouteForm::unit_relay: return -1;
    case RouteForm::none: break;
  }
  return 0;
}

// E.g. field "EE" and route 3 give "%EE#0C03" before the check code; only the low byte of the
// route is written.
std::string selection_route_text(std::string_view station_field, int route) {
  char text[32];
  std::snprintf(text, sizeof text, "%%%.*s#0C%02X", static_cast<int>(station_field.size()),
                station_field.data(), static_cast<unsigned>(route) & 0xFFu);
  return plclink::with_check_code(text);
}

// The head is written as two decimal digits, the function and area as hexadecimal; the fixed "00"
// fills characters 12-13 before the count.
std::string cpu_relay_text(int head, int function, int area, const RelayHops& hops) {
  RelayHops used = hops;
  used.count = clamp_hops(hops.count);
  char text[32];
  std::snprintf(text, sizeof text, "%%EE#LC%02d%02X%02X00%02d", head % 100,
                static_cast<unsigned>(function) & 0xFFu, static_cast<unsigned>(area) & 0xFFu,
                used.count);
  return plclink::with_check_code(std::string(text) + hops_text(used));
}

// Same layout as the CPU frame, with "AA", a head of 00 and the area fixed to kAreaUnit.
std::string unit_relay_text(int function, const RelayHops& hops) {
  RelayHops used = hops;
  used.count = clamp_hops(hops.count);
  char text[32];
  std::snprintf(text, sizeof text, "%%AA#LC00%02X%02X00%02d",
                static_cast<unsigned>(function) & 0xFFu, static_cast<unsigned>(kAreaUnit), used.count);
  return plclink::with_check_code(std::string(text) + hops_text(used));
}

std::string read_route_buffer(const char* buffer, std::size_t size) {
  if (buffer == nullptr) return {};
  // Only the first size bytes are searched, so an unterminated buffer is never read beyond them.
  const void* end = std::memchr(buffer, '\0', size);
  if (end == nullptr) return {};
  return std::string(buffer, static_cast<const char*>(end));
}

bool write_route_buffer(char* buffer, std::string_view text, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  // The NUL needs a byte too: a 120-byte buffer takes at most 119 characters.
  if (text.size() + 1 > size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

std::string with_fresh_check_code(std::string_view framed) {
  if (framed.size() < kCheckTail) return std::string(framed);
  return plclink::with_check_code(framed.substr(0, framed.size() - kCheckTail));
}

std::string with_function(std::string_view framed, int function) {
  std::string text(framed);
  // A text too short to hold the function field plus code and CR comes back unchanged, without a
  // new check code.
  if (text.size() < kFunctionAt + 2 + kCheckTail) return text;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(function) & 0xFFu);
  text.replace(kFunctionAt, 2, digits, 2);
  return with_fresh_check_code(text);
}

int kind_of_task_route(std::string_view text, int station, int& route) {
  const ParsedRoute parsed = parse_route_text(text);
  if (parsed.form == RouteForm::cpu_relay) return kKindViaCpu;
  if (parsed.form == RouteForm::unit_relay) return kKindViaUnit;
  // Routes 4 to 15 fall under the first route kind; routes 0 and 16 or above go on to the station
  // test.
  if (parsed.form == RouteForm::selection && parsed.route >= 1 && parsed.route <= 15) {
    route = parsed.route;
    return parsed.route == 2 ? kKindRoute2 : parsed.route == 3 ? kKindRoute3 : kKindRoute1;
  }
  return station != 0 ? kKindMultiDrop : kKindOwn;
}

int entry_station(int station, int kind_word) {
  if (station == kStationLinkUnit || station == kStationAll) return station;
  // Bit 2 (kKindMultiDrop) widens the range to 99; negative and out-of-range stations come back as
  // 0.
  const int last = (kind_word & kKindMultiDrop) != 0 ? 99 : 64;
  return station >= 0 && station <= last ? station : 0;
}

bool station_range(int kind, int& first, int& last) {
  switch (kind) {
    case kKindOwn: first = 0; last = 0; return true;
    case kKindMultiDrop: first = 1; last = 99; return true;
    case kKindRoute1:
    case kKindRoute2:
    case kKindRoute3: first = 1; last = 63; return true;
    case kKindViaCpu:
    case kKindViaUnit:
    case kKindNone: first = 1; last = 64; return true;
    default: return false;
  }
}

int option_of_kind(int kind) {
  // E.g. kind 32 gives index 5; kind 128 has no bit among the first seven and gives 0.
  for (int i = 0; i < kOptionCount; ++i) {
    if ((kind & (1 << i)) != 0) return i;
  }
  return 0;
}

int kind_of_option(int index) {
  return index >= 0 && index < kOptionCount ? 1 << index : kKindNone;
}

}  // namespace commsetup
