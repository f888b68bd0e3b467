/*
 * Turns raw manager open data, or an IP unit table entry, into a PropertyRecord: a dialog id plus
 * labelled texts keyed by control id. manager_properties copies the bytes into an OpenRecord and
 * dispatches on the port kind to the serial, USB or board builder; ethernet_properties reads the
 * entry directly. Numbers become decimal text, and table indexes become entries of the baud-rate
 * and parity tables.
 */
#include "properties/property_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "plclink/codes.h"
#include "plclink/records.h"

namespace commmonitor {
namespace {

using namespace plclink;

// Controls of the property dialogs.
constexpr int kNetworkType = 1001;
// Control ids belong to one dialog, so the same number names different boxes in different dialogs:
// 1002 is the port, the USB type or the board number depending on the dialog.
constexpr int kPort = 1002;
constexpr int kUsbType = 1002;
constexpr int kBoardNumber = 1002;
constexpr int kBaudRate = 1003;
constexpr int kSegment = 1003;
constexpr int kTimeout = 1004;
constexpr int kDataBits = 1004;  // the serial dialog's time-out is 1008
constexpr int kParity = 1005;
constexpr int kInterrupt = 1005;
constexpr int kStopBits = 1006;
constexpr int kSerialTimeout = 1008;
constexpr int kSourcePort = 1009;
constexpr int kSourceStation = 1010;
constexpr int kUnitUsed = 1011;
constexpr int kDestinationAddress = 1012;
constexpr int kDestinationPort = 1013;
constexpr int kDestinationStation = 1014;
constexpr int kSourceAddress = 1015;

constexpr const char* kTimeoutLabel = "Time-out (s)";

constexpr std::array<std::string_view, 8> kBaudRates = {"1200",  "2400",  "4800",  "9600",
                                                        "19200", "38400", "57600", "115200"};
constexpr std::array<std::string_view, 3> kParities = {"NON", "ODD", "EVEN"};

template <std::size_t N>
std::string entry_of(const std::array<std::string_view, N>& table, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return {};
  return std::string(table[static_cast<std::size_t>(index)]);
}

template <std::size_t N>
std::string text_field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

std::string number(long long value) {
  return std::to_string(value);
}

// At most kOpenDataSize bytes are copied, starting at kOpenDataOffset inside a zeroed OpenRecord,
// so short input leaves the remaining fields zero.
OpenRecord record_of(std::span<const std::uint8_t> open_data) {
  OpenRecord record{};
  std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + kOpenDataOffset, open_data.data(),
              std::min(open_data.size(), kOpenDataSize));
  return record;
}

PropertyRecord serial(const OpenRecord& r) {
  std::string type;
  // A port kind other than these three leaves the type text empty.
  switch (r.port_kind) {
    case kPortSerial:
      type = "VOLKA(RS232C)";
      break;
    case kPortModem:
      type = "Modem";
      break;
    case kPortModemNoDial:
      type = "Modem & Alarm";
      break;
    default:
      break;
  }
  return {kSerialPropertyDialog,
          {{kNetworkType, "Network type", type},
           {kPort, "Port", "COM" + number(r.port_number)},
           {kBaudRate, "Baud rate", entry_of(kBaudRates, r.line_word1)},
           {kDataBits, "Data bits", number(r.line_word2)},
           {kParity, "Parity", entry_of(kParities, r.line_word3)},
           {kStopBits, "Stop bits", number(r.line_word4)},
           {kSerialTimeout, kTimeoutLabel, number(r.timeout)}}};
}

PropertyRecord usb(const OpenRecord& r) {
  std::string series;
  if (r.port_number == kManagerUsb) {
    const std::string_view name = route_name(kManagerUsb);
    // The series is the route name after its first '-'. Without a '-', find returns npos and npos
    // + 1 wraps to 0, so the whole name is kept. Any other port number leaves the type empty.
    series = std::string(name.substr(name.find('-') + 1));
  }
  return {kUsbPropertyDialog,
          {{kNetworkType, "Network type", "USB"},
           {kUsbType, "Type", series},
           {kTimeout, kTimeoutLabel, number(r.timeout)}}};
}

PropertyRecord board_with_numbers(const OpenRecord& r, std::string type) {
  return {kBoardPropertyDialog,
          {{kNetworkType, "Network type", std::move(type)},
           {kBoardNumber, "Board number", number(r.port_number)},
           {kSegment, "Segment number", number(r.line_word1)},
           {kInterrupt, "Interrupt number", number(r.line_word3)},
           {kTimeout, kTimeoutLabel, number(r.timeout)}}};
}

PropertyRecord board(const OpenRecord& r) {
  switch (r.port_kind) {
    case kPortBoardH:
      return board_with_numbers(r, "Zirada-R");
    case kPortBoardP:
      return board_with_numbers(r, "Vivevu-V");
    default:
      break;
  }
  // Ethernet port kinds get a dialog holding only the network type; any other kind falls through
  // to the board fields with an empty type.
  if (is_ethernet_port(r.port_kind)) {
    return {kBoardPropertyDialog, {{kNetworkType, "Network type", "Ethernet"}}};
  }
  return board_with_numbers(r, "");
}

}  // namespace

std::string PropertyRecord::text(int control) const {
  // The first field with that control wins.
  for (const PropertyField& field : fields) {
    if (field.control == control) return field.text;
  }
  return {};
}

PropertyRecord manager_properties(std::span<const std::uint8_t> open_data) {
  const OpenRecord record = record_of(open_data);
  // The order of these checks matters: serial is tried first, USB second, and board takes
  // everything else.
  if (is_com_port(record.port_kind)) return serial(record);
  if (record.port_kind == kPortUsb) return usb(record);
  return board(record);
}

PropertyRecord ethernet_properties(const IpunitEntry& e) {
  constexpr std::int16_t kThroughUnit = 1;
  // A header of 1 means the connection goes through the unit. Only then are the station numbers
  // shown; otherwise both show 0 and the IPUNIT unit box shows No.
  const bool unit = e.header == kThroughUnit;
  return {kEthernetPropertyDialog,
          {{kNetworkType, "Network type", "Ethernet"},
           {kSourceAddress, "Source IP address", text_field(e.computer_address)},
           {kSourcePort, "Source port", number(e.computer_port)},
           {kSourceStation, "Source station", number(unit ? e.computer_station : 0)},
           {kDestinationAddress, "Destination IP address", text_field(e.unit_address)},
           {kDestinationPort, "Destination port", number(e.unit_port)},
           {kDestinationStation, "Destination station", number(unit ? e.unit_station : 0)},
           {kTimeout, kTimeoutLabel, number(e.timeout)},
           {kUnitUsed, "IPUNIT unit", unit ? "Yes" : "No"}}};
}

}  // namespace commmonitor
