/*
 * Turns the main program's port kind into the network type number the settings editors show, with
 * the modem mode from TAVRO.INI in the work folder deciding whether a modem counts as serial.
 */
#include "network_type.h"

#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "plclink_seam.h"

namespace commonlib {
namespace {

constexpr const char* kWorkIniName = "TAVRO.INI";
constexpr const char* kModemSection = "MODEM65";
constexpr const char* kModemModeKey = "MODE";
constexpr int kModemAsSerial = 1;

enum NetworkType {
  kPBoardNetwork = 0,
  kHBoardNetwork = 1,
  kSerialNetwork = 2,
  kOtherNetwork = 3,
  kModemNetwork = 4,
  kEthernetNetwork = 5,
  kUsbNetwork = 6,
};

}  // namespace

int network_type(std::optional<int> port_kind, int modem_mode) {
  // No port kind, as when the settings cannot be loaded, gives 3.
  if (!port_kind) return kOtherNetwork;
  switch (*port_kind) {
    case port_kind::kSerial: return kSerialNetwork;
    case port_kind::kHBoard: return kHBoardNetwork;
    case port_kind::kPBoard: return kPBoardNetwork;
    case port_kind::kEthernet: return kEthernetNetwork;
    // Modem mode 1 gives 2, as for serial; any other mode gives 4.
    case port_kind::kModem: return modem_mode == kModemAsSerial ? kSerialNetwork : kModemNetwork;
    case port_kind::kUsb: return kUsbNetwork;
    default: return kOtherNetwork;
  }
}

int modem_mode_setting() {
  const std::string work = work_folder_setting();
  // Without a work folder setting the mode is 0, so a modem keeps type 4.
  if (work.empty()) return 0;
  return platform::profile::get_int(platform::resolve_file_ci(work, kWorkIniName), kModemSection,
                                    kModemModeKey, 0);
}

}  // namespace commonlib
