// The switched devices of a connection page (an Ethernet station, a modem
// site): the once and the always trigger, the notify contact and the
// notify event, each with its switch, and the time limit the triggers run
// under. The record keeps the kinds and numbers, the page the texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settingsfiles/ether_file.h"

namespace editorshared {

// The four devices in switch order.
inline constexpr std::size_t kSwitchedDevices = 4;
// Their boxes, txtDevice(0..3), in that order.
inline constexpr const char* kSwitchedBoxes[kSwitchedDevices] = {"txtDevice0", "txtDevice1",
                                                                 "txtDevice2", "txtDevice3"};

// The texts of the four devices ("V1F", "R21"), which the file does not
// hold; a pair that names no device reads as V0 or R0.
struct SwitchedTexts {
  std::string once_text = "V0";
  std::string always_text = "V0";
  std::string contact_text = "R0";
  std::string event_text = "V0";
};

// The controls' values, in the code page.
struct SwitchedFields {
  std::array<bool, 2> trigger_on{};    // chkTrigger(0), chkTrigger(1)
  std::array<std::string, 2> trigger;  // txtDevice(0), txtDevice(1), without the "V"
  bool no_limit = false;               // chkTime
  std::string time_limit;              // the time-limit box
  bool contact_on = false;             // chkTrigger(2)
  int contact_device = 0;              // cmbDevice
  std::string contact_number;          // txtDevice(2)
  bool event_on = false;               // chkTrigger(3)
  std::string event_number;            // txtDevice(3)

  // By switch order: the switch and the device box's text.
  bool& switched(std::size_t device);
  bool switched(std::size_t device) const;
  std::string& device_text(std::size_t device);
  const std::string& device_text(std::size_t device) const;
};

// The record's four pairs with their switch flags, in switch order.
using SwitchedTriggers = std::array<settingsfiles::SettingTrigger*, kSwitchedDevices>;
using ShownTriggers = std::array<const settingsfiles::SettingTrigger*, kSwitchedDevices>;

// The record's switches, time limit and texts into the fields.
void show_switched(const ShownTriggers& triggers, std::int16_t time_limit,
                   const SwitchedTexts& texts, SwitchedFields& fields);
// The fields into the record's switches and time limit and into the texts
// (a blank device box becomes "0"); `devices` are the notify contact's
// device names, cmbDevice's items.
void take_switched(SwitchedFields& fields, const std::vector<std::string>& devices,
                   const SwitchedTriggers& triggers, std::int16_t& time_limit,
                   SwitchedTexts& texts);
// Every device must name one, switched on or not: their kinds and numbers
// into the record; the first that names none by switch order, or
// kSwitchedDevices when all do.
std::size_t check_switched(const SwitchedFields& fields, const SwitchedTexts& texts,
                           const SwitchedTriggers& triggers);
// chkTime: a ticked box sets no time limit.
void set_no_limit(SwitchedFields& fields, bool on);

}  // namespace editorshared
