/*
 * Sets up and tracks the network-type box shared by every dialog of one run. The constructor fixes
 * the start kind and rewrites the record's port kind to match. fill builds the entries and
 * selection each time a dialog attaches the box. detach records the user's pick and the dialog's
 * window place for the next dialog.
 */
#include "runner/network_type_box.h"

#include "frame/texts.h"
#include "plclink/codes.h"

namespace commsetup {
namespace {

constexpr int kToolFixedSerial = 4;

// Scans kinds in ascending order; returns -1 when the mask allows none.
int lowest_kind(KindMask mask) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (has_kind(mask, kind)) return kind;
  }
  return -1;
}

}  // namespace

// If the port's kind is not allowed, the lowest allowed kind is used instead. With an empty mask
// the Volka bit is added, so the box always offers at least one kind.
NetworkTypeBox::NetworkTypeBox(plclink::OpenRecord& record, KindMask mask)
    : mask_(mask), tool_(record.tool_code) {
  int kind = kind_from_port(record.port_kind, tool_, mask_);
  if (!has_kind(mask_, kind)) {
    kind = lowest_kind(mask_);
    if (kind < 0) {
      mask_ |= kind_bit(kKindVolka);
      kind = kKindVolka;
    }
  }
  current_ = start_ = kind;
  // For example, a start kind of 6 stores the serial port kind in the record.
  record.port_kind = static_cast<std::int16_t>(port_kind_of_kind(kind));
  // Kind 10 has no dialog of its own: the run starts as the modem kind
  // and finds no dialog for the kind shown.
  if (kind == kKindModemNoDialog) start_ = kKindModem;
}

// The fixed-serial tool always lists kind 9 under the RS232C label, then modem and Ethernet only
// if allowed. Other tools list every allowed kind except 10, in ascending order.
BoxFill NetworkTypeBox::fill() const {
  BoxFill fill;
  if (tool_kind(tool_) == kToolFixedSerial) {
    fill.entries.push_back({kKindFixedSerial, kStrLabelRs232c});
    if (has_kind(mask_, kKindModem)) fill.entries.push_back({kKindModem, kStrLabelModem});
    if (has_kind(mask_, kKindEthernet)) fill.entries.push_back({kKindEthernet, kStrLabelEthernet});
  } else {
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (kind != kKindModemNoDialog && has_kind(mask_, kind)) {
        fill.entries.push_back({kind, label_of_kind(kind)});
      }
    }
  }
  for (std::size_t i = 0; i < fill.entries.size(); ++i) {
    if (fill.entries[i].kind == current_) {
      fill.selection = static_cast<int>(i);
      break;
    }
  }
  // If the current kind is not listed, a Volka entry is appended but selection stays -1. enabled
  // needs at least two entries.
  if (fill.selection < 0) fill.entries.push_back({kKindVolka, kStrLabelVolka});
  fill.enabled = fill.entries.size() > 1;
  return fill;
}

// An out-of-range selection such as -1 keeps the current kind. A missing place keeps the earlier
// one.
void NetworkTypeBox::detach(const BoxFill& fill, int selection, std::optional<WindowPlace> place) {
  if (selection >= 0 && selection < static_cast<int>(fill.entries.size())) {
    current_ = fill.entries[static_cast<std::size_t>(selection)].kind;
  }
  if (place) place_ = place;
}

}  // namespace commsetup
