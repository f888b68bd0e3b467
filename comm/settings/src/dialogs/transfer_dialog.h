// Dialog 102: the destination of a transfer through another port (the
// tool port or a COM port of the PLC the computer is attached to, and a
// route and station on the way and at the end). It edits the transfer
// fields of the record it is given; Cancel changes nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "plclink/records.h"

namespace commsetup {

inline constexpr std::uint16_t kTargetToolPort = 0x8000;
inline constexpr std::uint16_t kTargetComPort = 0x8001;
inline constexpr int kRouteNumbers = 3;     // lists 1001 and 1003: "1" to "3"
inline constexpr int kStationNumbers = 64;  // lists 1002 and 1004: "1" to "64"

class TransferDialog {
 public:
  // `use_unit`: opened for a unit connection, where only the destination
  // route can be chosen.
  TransferDialog(plclink::OpenRecord& record, int use_unit);

  void open();
  int language() const { return record_.language; }

  bool other_plc() const { return other_plc_; }
  int port_selection() const { return target_ - kTargetToolPort; }  // "TOOL", "COM"
  int via_route_selection() const { return via_route_ - 1; }
  int via_station_selection() const { return via_station_ - 1; }
  int dest_route_selection() const { return dest_route_ - 1; }
  int dest_station_selection() const { return dest_station_ - 1; }

  void choose_port(int index);
  void choose_via_route(int index) { via_route_ = index + 1; }
  void choose_via_station(int index) { via_station_ = index + 1; }
  void choose_dest_route(int index) { dest_route_ = index + 1; }
  void choose_dest_station(int index) { dest_station_ = index + 1; }
  void toggle_other_plc();
  void press_ok();
  void press_cancel() { end_ = 2; }

  bool enabled(int control) const;
  std::optional<int> end_code() const { return end_; }

 private:
  void normalise_for_enabled();

  plclink::OpenRecord& record_;
  int use_unit_;
  bool other_plc_ = false;
  int target_ = kTargetToolPort;
  int via_route_ = 0;
  int via_station_ = 0;
  int dest_route_ = 0;
  int dest_station_ = 0;
  std::optional<int> end_;
};

}  // namespace commsetup
