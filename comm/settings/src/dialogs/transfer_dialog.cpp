/*
 * Edits the transfer fields of an OpenRecord that it holds by reference. open copies those fields
 * into members and clamps them, the choose and toggle methods change only the members, and only
 * press_ok writes them back, so Cancel leaves the record untouched. Lists are zero-based and the
 * members one-based, which is why the accessors add or subtract 1.
 */
#include "dialogs/transfer_dialog.h"

#include "dialogs/control_ids.h"

namespace commsetup {
namespace {

constexpr int kRouteThroughUnit = 0xFF;

int in_range_or(int value, int low, int high, int otherwise) {
  return value >= low && value <= high ? value : otherwise;
}

}  // namespace

TransferDialog::TransferDialog(plclink::OpenRecord& record, int use_unit)
    : record_(record), use_unit_(use_unit) {}

void TransferDialog::open() {
  end_.reset();
  // A route_kind outside 0x8000..0x8001 falls back to the tool port.
  target_ = in_range_or(record_.route_kind, kTargetToolPort, kTargetComPort, kTargetToolPort);
  via_route_ = record_.routing_route;
  via_station_ = record_.routing_unit;
  dest_route_ = record_.dest_route;
  dest_station_ = record_.dest_unit;
  // For a unit connection, other-PLC is off, the via route is forced, the destination station is
  // -1, and only the destination route, clamped to 1..3, can be chosen.
  if (use_unit_ != 0) {
    other_plc_ = false;
    via_route_ = kRouteThroughUnit;
    dest_station_ = -1;
    dest_route_ = in_range_or(dest_route_, 1, kRouteNumbers, 1);
    return;
  }
  // Other-PLC starts on when the record already holds a via route.
  other_plc_ = record_.routing_route != 0;
  if (other_plc_) normalise_for_enabled();
}

// Examples: a via route of 0 gives 1, and a station of 0 or 70 gives 1, so each list has a valid
// selection.
void TransferDialog::normalise_for_enabled() {
  via_route_ = in_range_or(via_route_, 1, kRouteNumbers, 1);
  dest_route_ = in_range_or(dest_route_, 1, kRouteNumbers, 1);
  if (via_station_ < 1) via_station_ = 1;
  if (dest_station_ < 1) dest_station_ = 1;
  // The lists end at 64.
  if (via_station_ > kStationNumbers) via_station_ = 1;
  if (dest_station_ > kStationNumbers) dest_station_ = 1;
}

void TransferDialog::choose_port(int index) {
  // Index 0 is the tool port and 1 the COM port; any other index is ignored.
  if (index >= 0 && index <= kTargetComPort - kTargetToolPort) target_ = kTargetToolPort + index;
}

void TransferDialog::toggle_other_plc() {
  if (use_unit_ != 0) return;
  other_plc_ = !other_plc_;
  // Values are clamped only when the option is turned on; turning it off keeps them.
  if (other_plc_) normalise_for_enabled();
}

bool TransferDialog::enabled(int control) const {
  switch (control) {
    case kIdOtherPlc:
      return use_unit_ == 0;
    case kIdViaGroup:
    case kIdViaRouteLabel:
    case kIdViaRoute:
    case kIdViaStationLabel:
    case kIdViaStation:
    case kIdDestStationLabel:
    case kIdDestStation:
      return use_unit_ == 0 && other_plc_;
    case kIdDestGroup:
    case kIdDestRouteLabel:
    case kIdDestRoute:
      return use_unit_ != 0 || other_plc_;
    default:
      return true;
  }
}

void TransferDialog::press_ok() {
  record_.route_kind = static_cast<std::uint16_t>(target_);
  if (other_plc_) {
    record_.routing_route = static_cast<std::uint8_t>(via_route_);
    record_.routing_unit = static_cast<std::int16_t>(via_station_);
    record_.dest_route = static_cast<std::uint8_t>(dest_route_);
    record_.dest_unit = static_cast<std::int16_t>(dest_station_);
  } else {
    record_.routing_route = 0;
    record_.dest_route = use_unit_ != 0 ? static_cast<std::uint8_t>(dest_route_) : 0;
  }
  // End code 1 marks OK; press_cancel sets 2.
  end_ = 1;
}

}  // namespace commsetup
