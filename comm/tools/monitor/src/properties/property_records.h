// The read-only property dialogs: a manager's port settings (serial, USB,
// board) from its open data, and a task's Ethernet connection from its
// manager's unit table. Each is a dialog id and the texts of its boxes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plclink/ipunit_entry.h"

namespace commmonitor {

inline constexpr int kSerialPropertyDialog = 130;
inline constexpr int kBoardPropertyDialog = 140;
inline constexpr int kEthernetPropertyDialog = 141;
inline constexpr int kUsbPropertyDialog = 143;

struct PropertyField {
  int control = 0;
  std::string label;
  std::string text;
};

struct PropertyRecord {
  int dialog = 0;
  std::vector<PropertyField> fields;

  // The text of a control; empty when the dialog has none for it.
  std::string text(int control) const;
};

// From the 200 bytes of a manager's open data: the serial dialog for port
// kinds 1, 6 and 7, the USB dialog for kind 10, the board dialog for any
// other kind.
PropertyRecord manager_properties(std::span<const std::uint8_t> open_data);

PropertyRecord ethernet_properties(const plclink::IpunitEntry& entry);

}  // namespace commmonitor
