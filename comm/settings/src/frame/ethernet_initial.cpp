/*
 * Resets an open record's port data to the Ethernet defaults. The port block is zeroed first, so
 * any field not set afterwards reads 0; each default is then written.
 */
#include "frame/ethernet_initial.h"

#include <cstring>

#include "dialogs/dialog_values.h"
#include "plclink/codes.h"

namespace commsetup {
namespace {

constexpr const char* kDefaultTitle = "Default";
constexpr const char* kDefaultUnitAddress = "192.168.0.2";
constexpr std::int16_t kDefaultUnitPort = 8600;
constexpr std::int16_t kDefaultUnitStation = 1;
constexpr std::int16_t kDefaultOwnStation = 64;
constexpr std::uint16_t kOwnPortAutomatic = 0;
constexpr std::uint32_t kDefaultTimeoutSeconds = 15;
constexpr std::int32_t kDefaultConnectSeconds = 60;
constexpr std::int16_t kOwnAddressAutomatic = 1;
constexpr std::int16_t kWithoutUnitHeader = 0;

}  // namespace

void set_ethernet_defaults(plclink::OpenRecord& record) {
  std::memset(reinterpret_cast<char*>(&record) + plclink::kOpenDataOffset, 0, plclink::kOpenDataSize);
  record.port_kind = plclink::kPortEthernet;
  set_field(record.text2, kDefaultTitle);           // ET_SETTING_TITLE
  set_field(record.unit_name, kDefaultUnitAddress);  // PLC_IP
  record.unit_word = kDefaultUnitPort;               // PLC_PORT
  record.line_word3 = kDefaultUnitStation;           // PLC_STATION
  record.port_number = kDefaultOwnStation;           // COMP_STATION
  // Own first port 0, which the multi-destination dialog counts as computer port 0 for every
  // station.
  record.line_word2 = kOwnPortAutomatic;             // COMP_PORT
  record.timeout = kDefaultTimeoutSeconds;           // IPUNIT_TIMEOUT
  record.connect_time = kDefaultConnectSeconds;      // CONTIME
  record.ip_auto = kOwnAddressAutomatic;             // IPAUTO
  // Header 0: the multi-destination dialog treats any header but 1 as without the unit.
  record.line_word4 = kWithoutUnitHeader;            // HEADER
  record.use_qornet = 0;                             // USE_QORNET
}

}  // namespace commsetup
