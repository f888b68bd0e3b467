// The keys of the communication settings file with their defaults and
// ranges. The readers take them from here and the writers correct a
// record with the same ranges, so that what is saved reads back unchanged.
#pragma once

#include "tasks/settings_source.h"

namespace plclink::settings_keys {

// The value when it lies in the key's range, else the key's fallback.
inline constexpr int in_range(const IntKey& key, int value) {
  return value >= key.low && value <= key.high ? value : key.otherwise;
}

// Serial ports [COMn] and [POS_COMn].
inline constexpr IntKey kComRate{"RATE", 3, 0, 8, 3};
inline constexpr IntKey kPosRate{"RATE", 4, 0, 7, 4};
inline constexpr IntKey kData{"DATA", 8, 7, 8, 8};
inline constexpr IntKey kComParity{"PARITY", 1, 0, 3, 1};
inline constexpr IntKey kLegacyComParity{"PARITY", 1, 0, 2, 1};
inline constexpr IntKey kStop{"STOP", 1, 1, 2, 1};
inline constexpr IntKey kTimeout{"TIMEOUT", 5, 1, 60, 5};
inline constexpr int kPosData = 8;
inline constexpr int kPosParity = 1;
inline constexpr int kPosStop = 1;

// Auto entry: [AUTOSET_<key>] first (-1 there means "not set"), then [AUTOSET].
inline constexpr std::string_view kAutoEntryName = "AUTOENTRY";
inline constexpr int kAutoEntryUnset = -1;
inline constexpr int kAutoEntryDefault = 15;
inline constexpr int kAutoEntryMax = 15;
inline constexpr int auto_entry_in_range(int value) {
  return value >= 0 && value <= kAutoEntryMax ? value : kAutoEntryMax;
}

// Modems [MODEMn].
inline constexpr IntKey kModemRate{"RATE", 3, 0, 7, 3};
inline constexpr IntKey kModemParity{"PARITY", 1, 0, 2, 1};
inline constexpr IntKey kLegacyModemParity{"PARITY", 1, 0, 3, 1};
inline constexpr IntKey kDialMode{"DIALMODE", 1, 0, 2, 1};
inline constexpr IntKey kPlcOut{"PLCOUT", 10, 1, 60, 5};
inline constexpr IntKey kModemOut{"MODEMOUT", 60, 1, 180, 60};
inline constexpr IntKey kRtsControl = any_word("RTSCTL", 1);
inline constexpr std::string_view kAtInitName = "ATINIT";
inline constexpr std::string_view kAtEndName = "ATEND";
inline constexpr std::string_view kAtOthersName = "ATOTHERS";
inline constexpr std::string_view kAtInitDefault = "";
inline constexpr std::string_view kLegacyAtInitDefault = "ATV1E0S0=1S2=43";
inline constexpr std::string_view kAtOthersDefault = "AT";
inline constexpr std::string_view kDialNumberName = "DIALNO";

// Boards [H0] and [P0]. The board number of [H0] falls back to the board
// of the port code; [P0] takes 0 for every value out of range.
inline constexpr std::string_view kBoardNumberName = "BNO";
inline constexpr IntKey kBoardNumberP{"BNO", 0, 0, 3, 0};
inline constexpr IntKey kBoardAddress{"ADDR", 8, 0, 42, 8};
inline constexpr IntKey kBoardAddressP{"ADDR", 8, 0, 42, 0};
inline constexpr IntKey kBoardInterrupt{"INTNO", 10, 0, 15, 10};
inline constexpr IntKey kBoardInterruptP{"INTNO", 10, 0, 15, 0};
inline constexpr IntKey board_number_h(int board_of_code) {
  return {"BNO", board_of_code, 0, 3, board_of_code};
}

// Ethernet [IPUNIT_<key>].
inline constexpr std::string_view kTitleName = "ET_SETTING_TITLE";
inline constexpr std::string_view kTitleDefault = "Default";
inline constexpr std::string_view kUnitAddressName = "PLC_IP";
inline constexpr std::string_view kUnitAddressDefault = "0.0.0.0";
inline constexpr std::string_view kOwnAddressName = "COMP_IP";
inline constexpr std::string_view kOwnAddressDefault = "Default";
inline constexpr IntKey kIpAuto{"IPAUTO", 1, 0, 1, 1};
// Ports 1 to 1024 (and anything that is no port) mean "any port": 0.
inline constexpr IntKey kOwnPort{"COMP_PORT", 1, 0, 65535, 0};
inline constexpr int kOwnPortReservedLast = 1024;
inline constexpr int own_port_in_range(int value) {
  return value > kOwnPortReservedLast && value <= 65535 ? value : 0;
}
inline constexpr IntKey kOwnStation{"COMP_STATION", 64, 1, 64, 64};
inline constexpr IntKey kUnitPort{"PLC_PORT", 1025, 1, 32767, 1025, true};
inline constexpr IntKey kUnitStation{"PLC_STATION", 1, 1, 64, 1};
inline constexpr IntKey kHeader{"HEADER", 1, 1, 2, 1};
inline constexpr IntKey kUseQornet{"USE_QORNET", 0, 0, 1, 0};
inline constexpr IntKey kEtherTimeout{"IPUNIT_TIMEOUT", 15, 1, 999, 15};
inline constexpr IntKey kConnectTime{"CONTIME", 60, 1, 180, 60};
inline constexpr IntKey kThread{"THREAD", 0, 0, 65535, 0};
inline constexpr int kThreadWhenWanted = 16;  // own-thread tasks that name no count
inline constexpr std::size_t kTitleChars = 39;
inline constexpr std::size_t kAddressChars = 19;

// Routes [THROUGH_RS232C_<key>] and [THROUGH_ETHERNET_<key>].
inline constexpr IntKey kTargetPort{"TARGETPORTNO", 0, 0, 65535, 0};
inline constexpr IntKey kRoutingRoute{"ROUTINGROUTNO", 0, 0, 255, 0};
inline constexpr IntKey kRoutingUnit{"ROUTINGUNITNO", -1, -32768, 32767, -1};
inline constexpr IntKey kDestRoute{"DESTROUTNO", 0, 0, 255, 0};
inline constexpr IntKey kDestUnit{"DESTUNITNO", -1, -32768, 32767, -1};
inline constexpr int kUnitNotSet = -1;

// [INTERVAL]
inline constexpr IntKey kStationPause{"ITRTIME", 20, 0, 65535, 20};

// Port code 0: no port, and the line words a record without one carries.
inline constexpr int kNoPortLineWords[4] = {4, 8, 1, 1};
inline constexpr int kNoPortTimeout = 5;

}  // namespace plclink::settings_keys
