// Dialog 173: the station behind an IPUNIT unit and the route number that
// reaches it, or the unit's own PLC without a route.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plclink/records.h"

namespace commsetup {

inline constexpr int kIpunitRouteDialogId = 173;
inline constexpr int kIdNoRoute = 1619;
inline constexpr int kIdUseRoute = 1620;
inline constexpr int kIdIpunitStationLabel = 1623;
inline constexpr int kIdIpunitStations = 1624;
inline constexpr int kIdIpunitRoutes = 1653;
inline constexpr int kStrStationRoute = 27;     // "局番(1-63)："
inline constexpr int kStrStationOwnOnly = 29;   // "局番(自局0のみ)："
inline constexpr int kIpunitRoutesMost = 15;
inline constexpr int kIpunitStationsMost = 63;

class IpunitRouteDialog {
 public:
  IpunitRouteDialog(plclink::OpenRecord& record, const char* program_key, std::string caller_text,
                    bool view_only, int station, std::string route_text);

  std::string title() const;
  bool route_chosen() const { return (mode_ & 1) == 0; }
  int mode() const { return mode_; }
  int station() const { return station_; }
  int route_number() const { return route_number_; }
  const std::string& route_text() const { return route_text_; }

  // The station list: its entries' numbers, the selected one, its label.
  const std::vector<int>& stations() const { return stations_; }
  int station_index() const { return station_index_; }
  int station_label_string() const { return route_chosen() ? kStrStationRoute : kStrStationOwnOnly; }
  bool stations_enabled() const { return route_chosen() && !view_only_; }
  bool routes_enabled() const { return routes_enabled_ && !view_only_; }
  bool radios_enabled() const { return !view_only_; }
  bool ok_enabled() const { return ok_enabled_ && !view_only_; }

  void choose_no_route();
  void choose_route();
  void select_station(int index);
  void select_route(int route);  // 1-15
  void ok();
  void cancel() { end_code_ = kCancel; }
  std::optional<int> end_code() const { return end_code_; }

  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

 private:
  void build_station_list();
  void mode_changed(int mode);

  plclink::OpenRecord& record_;
  const char* program_key_;
  std::string caller_text_;
  bool view_only_;
  int mode_;
  int station_;
  int route_number_ = 1;
  std::string route_text_;
  std::vector<int> stations_;
  int station_index_ = 0;
  bool routes_enabled_ = true;
  bool ok_enabled_ = true;
  std::optional<int> end_code_;
};

// The check-coded text of a route selection made without a task: "%" and
// the station in two digits for an Ethernet client (station not 0) or the
// other Ethernet port kinds, else "%EE".
std::string ipunit_selection_text(int port_kind, int station, int route);

}  // namespace commsetup
