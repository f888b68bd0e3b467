// The route and station model of one station or route call: the caller's
// record and buffers, the station chosen, the route texts, and a picture of
// a hierarchy of at most four levels of at most six link units each, read
// from the PLCs level by level.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "route/net_access.h"

namespace commsetup {

inline constexpr int kLevelsMost = 4;
inline constexpr int kCellsPerLevel = 6;
inline constexpr int kNoCell = 5;    // a level map entry without a cell
inline constexpr int kNoChild = -1;

// Drawing edge of a cell: raised, or sunken when it is on the route.
inline constexpr int kEdgeRaised = 5;
inline constexpr int kEdgeSunken = 10;

struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct CLinkCell {
  std::int16_t child = kNoChild;
  int valid = 0;
  int edge = kEdgeRaised;
  CellRect rect;
  UnitEntry entry{};
  void reset() {
    child = kNoChild;
    valid = 0;
    edge = kEdgeRaised;
    entry = UnitEntry{};
  }
};

class CRouteModel : public CNetAccess {
 public:
  CRouteModel();

  // Cells by (level, slot); both must be in range (0-3, 0-5).
  CLinkCell& cell(int level, int slot);
  const CLinkCell& cell(int level, int slot) const;
  bool cell_valid(int level, int slot) const;
  int cell_kind(int level, int slot) const { return cell(level, slot).entry.kind; }
  int cell_position(int level, int slot) const { return cell(level, slot).entry.sequence; }
  int cell_unit_number(int level, int slot) const { return cell(level, slot).entry.value; }
  int cell_child(int level, int slot) const { return cell(level, slot).child; }

  // Result in the low, failure in the high 16 bits.
  std::int32_t error_word() const;
  // k - 1 for the first level k whose first cell is not valid; 4 when all
  // four have one.
  int level_count() const;

  void fill_level(int level, int count);
  void link_child(int level, int slot);
  void reset_hierarchy();

  std::int32_t read_target_level(int level, int message);
  std::int32_t read_station_level(int station, int level, int message);
  std::int32_t next_level_via_cpu(int level, int slot, int message);
  std::int32_t compose_cpu_route(int message);
  std::int32_t compose_cell_route(int level, int slot, int message);
  std::int32_t compose_unit_route_probe(bool no_lists, int message);
  std::int32_t compose_unit_route(bool no_lists, int message);
  std::int32_t read_link_address_checked(int station, std::string* text, int message);
  std::int32_t read_cpu_type_checked(std::string* text, int message);

  // 0 no route, the route of a selection, -1 a relay route (whose head,
  // count and lists are taken into the model).
  int parse_route_text(std::string_view text);
  std::int32_t select_route_number(int route, int message);
  // High word -1 after a failure; 1 when attached to a CPU; else 0 and the
  // arrival position in the low word.
  std::int32_t read_own_unit_table(bool fill);
  void reset_to_own_station();
  void restore_route();

  // The model's boxes.
  void show_model_error(int extra);
  void show_warning(int code);
  std::string code_text(int code) const;

  // The task's route text with its check code and CR (the working text
  // when the record has no task).
  std::string task_route_text() const;
  void rebuild_working_text();

  int station = 0;
  std::string input_route_text;
  std::string working_route_text;
  int chosen_station = 0;
  int own_unit_first = 1;
  plclink::OpenRecord* caller_record = nullptr;
  std::string caller_name;
  int kind = kKindOwn;
  char* caller_route_buffer = nullptr;
  std::int16_t* station_out = nullptr;
  std::string help_file;
  int help_context = 0;
  int help_context2 = 0;
  std::array<std::array<std::int16_t, kCellsPerLevel>, kLevelsMost> level_map{};
  std::array<int, 10> relay_stations{};
  std::array<int, 10> relay_positions{};
  std::array<CLinkCell, kLevelsMost * kCellsPerLevel> cells{};

 private:
  std::int32_t finish_level_read(int level, int message);
};

// The hierarchy's result codes (shown by the model's boxes).
enum RouteCode : int {
  kCodeTooDeep = -11000,
  kCodeNotLinkUnit = -11001,
  kCodeRelayMissing = -11002,
  kCodeArrivalUnit = -11003,
  kCodeBadAttachedUnit = -11006,
  kCodeAttachedToUnit = -11008,
  kCodeAttachedToCpu = -11009,
  kCodeBusy = -11010,
  kCodeOwnStationOnly = -11015,
  kCodeNoStation = -11017,
  kCodeEmptyTable = -11018,  // also: the route selection failed on OK
  kCodeEmptyMap = -11019,
  kCodeRestoreFailed = -11022,
  kCodeCpuRouteUnderUnit = -11023,
  kCodeUnitRouteUnderCpu = -11024,
  kCodeNoRelayRoute = -11025,
  kCodeOtherKind = -11026,
  kCodeMapFailed = -11027,
  kCodeUnitReportsBad = -11028,
  kCodeRouteMismatch = -11029,
  kCodeNotForIpunit = -11037,
  kCodeReplayFailed = -11043,
  kCodeLevelsCleared = -11045,
  kCodeClearFailed = -11046,
  kCodeReadFailed = -11047,
};

}  // namespace commsetup
