// The lines of the manager program, by port kind. Port kind 4 needs none
// (nothing is ever sent on it); every other kind comes with its line.
#include "board/board_line.h"
#include "ethernet/ethernet_line.h"
#include "line.h"
#include "platform/clock.h"
#include "serial_line.h"
#include "usb/usb_line.h"

namespace commmanager {

LineCatalog built_lines() {
  LineCatalog catalog;
  // A COM port, and the COM port of a modem (dialled at start or not).
  for (const int kind : {plclink::kPortSerial, plclink::kPortModem, plclink::kPortModemNoDial}) {
    catalog.add(kind, [] { return std::make_unique<SerialLine>(); });
  }
  // One Ethernet line serves the clients and the server-mode tasks of a
  // manager alike.
  for (const int kind : {plclink::kPortEthernet, plclink::kPortEthernet17,
                         plclink::kPortEthernetServer}) {
    catalog.add(kind, [] { return std::make_unique<EthernetLine>(); });
  }
  catalog.add(plclink::kPortUsb, [] {
    return std::make_unique<UsbLine>(usbdriver::device_file_driver(), platform::tick_count,
                                     platform::sleep_ms);
  });
  // The network boards: each board named by the environment is served on
  // its socket; the network-H boards through the board library, the P
  // board through the driver's request block.
  for (const int kind : {plclink::kPortBoardH, plclink::kPortBoardP}) {
    catalog.add(kind, [] {
      return std::make_unique<BoardLine>(boarddriver::system_board, boarddriver::any_board_named(),
                                         BoardRoad::library);
    });
  }
  return catalog;
}

}  // namespace commmanager
