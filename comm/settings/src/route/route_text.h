// Route texts: the route command frames that a program keeps beside its
// station number and sends before its frames ("%EE#0C03" + check code +
// CR selects route 3; "%EE#LC..." and "%AA#LC..." lead through linked
// networks), the station kinds (the record's link mode word) and the checks
// of the numbers a caller hands in. Pure functions: the dialogs and the
// exports build on them, the tests and the fuzz target reach them without a
// PLC.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace commsetup {

// Station kinds, one bit set (OpenRecord::link_mode).
enum StationKind : int {
  kKindOwn = 1,          // station 0 only
  kKindMultiDrop = 2,    // stations 1-99 on a multi-drop line
  kKindRoute1 = 4,       // a route number through a network or an IPUNIT unit
  kKindRoute2 = 8,
  kKindRoute3 = 16,
  kKindViaCpu = 32,      // a hierarchy station reached through the PLC's CPU
  kKindViaUnit = 64,     // a hierarchy station reached through the attached link unit
  kKindNone = 128,       // no choice made
};

// Station numbers with a meaning of their own in a route.
inline constexpr int kStationOwn = 0;
inline constexpr int kStationLinkUnit = 170;  // "AA": the attached link unit
inline constexpr int kStationAll = 255;       // "FF"

// A route buffer of a caller holds at most this many bytes: the text, its
// check code, CR and the closing NUL.
inline constexpr std::size_t kRouteBufferSize = 120;
// The longest route text, check code and CR included.
inline constexpr std::size_t kRouteTextMost = kRouteBufferSize - 1;
// Hops a relay route can carry (the relay lists of a frame).
inline constexpr int kRelayHopsMost = 4;

// Route selection numbers that mean "no route".
inline constexpr int kRouteNone = 0;
inline constexpr int kRouteClear = 16;

// Functions and areas of a relay route.
inline constexpr int kFunctionFinal = 3;
inline constexpr int kFunctionProbe = 8;
inline constexpr int kFunctionFinalNoCpu = 0;
inline constexpr int kAreaCpu = 5;
inline constexpr int kAreaNoCpu = 12;
inline constexpr int kAreaUnit = 7;

enum class RouteForm { none, selection, cpu_relay, unit_relay };

struct RelayHops {
  int count = 0;
  std::array<int, kRelayHopsMost> stations{};
  std::array<int, kRelayHopsMost> positions{};  // 1-based unit positions
};

struct ParsedRoute {
  RouteForm form = RouteForm::none;
  int route = 0;     // selection: the route; CPU relay: the route head
  int function = 0;  // relay routes
  int area = 0;
  RelayHops hops;
};

// Reads a route text (a trailing check code and CR may follow). Anything
// that is not a "0C" or "LC" command is no route; a relay route whose
// count is above kRelayHopsMost or whose lists run past the text is none
// either.
ParsedRoute parse_route_text(std::string_view text);

// The value the dialogs test: 0 no route, the route of a selection, -1 a
// relay route.
int route_parse_value(const ParsedRoute& route);

// Frames, each with its check code and CR. `station_field` is "EE", "AA"
// or a station in two digits.
std::string selection_route_text(std::string_view station_field, int route);
std::string cpu_relay_text(int head, int function, int area, const RelayHops& hops);
std::string unit_relay_text(int function, const RelayHops& hops);

// A text of a caller's buffer: up to the NUL within the buffer's size; a
// text without a NUL there does not fit and is taken as empty.
std::string read_route_buffer(const char* buffer, std::size_t size = kRouteBufferSize);
// Writes `text` and its NUL; a text that would not fit writes an empty
// buffer (the first byte NUL) rather than a cut one. False then.
bool write_route_buffer(char* buffer, std::string_view text, std::size_t size = kRouteBufferSize);

// A text with its check code recomputed over everything before the last
// three characters (code and CR); texts shorter than that are returned as
// they are.
std::string with_fresh_check_code(std::string_view framed);
// The text with its function field (characters 8-9) set and its check
// code recomputed.
std::string with_function(std::string_view framed, int function);

// Whether a station number handed in by a caller is taken: 0-99 when the
// kind word has bit 2, else 0-64, and 170 and 255 always. Others become 0.
int entry_station(int station, int kind_word);

// The station range of a kind in the station dialog; false for a kind
// that has none.
bool station_range(int kind, int& first, int& last);

// The options of the station dialog, one per kind bit: index 0 is kind 1.
inline constexpr int kOptionCount = 7;
inline constexpr std::array<int, kOptionCount> kOptionControls{1068, 1069, 1070, 1071,
                                                                1072, 1073, 1074};
// The option index of the lowest set bit among the first seven (0 when
// none is set).
int option_of_kind(int kind);
// The kind of an option index; -1 (none selected) gives kKindNone.
int kind_of_option(int index);

// The station kind that another task's route text (with or without its
// check code) gives its station: a relay route through the CPU or the
// link unit, a route number 1-15 (routes 2 and 3 their own kinds, 4 to 15
// the first route kind), else multi-drop for a station other than 0 and
// the own station for 0. `route` gets the route number of a selection.
int kind_of_task_route(std::string_view text, int station, int& route);

// Characters at [at, at + 2) of a text as two hexadecimal or decimal
// digits; -1 when they are not there or not digits.
int hex_pair(std::string_view text, std::size_t at);
int decimal_pair(std::string_view text, std::size_t at);

}  // namespace commsetup
