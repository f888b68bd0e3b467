/*
 * Fills an OpenRecord's open data from the settings file for one checked port code.
 * read_port_settings opens a SettingsSource and rejects an unreadable file. It then runs a
 * PortSettingsReader, whose read() maps the code to a port kind and number and hands off to one
 * reader per kind; each reader takes its keys and ranges from settings_keys. The dialect decides
 * the parity ranges, some defaults, the Ethernet section, and whether routes and THREAD are read.
 * A read failure the source meets along the way makes the result kErrSettingsFile, even though the
 * fields were filled.
 */
#include "tasks/settings_reader.h"

#include "tasks/com_survey.h"
#include "records/fixed_text.h"
#include "plclink/codes.h"
#include "platform/socket.h"
#include "tasks/port_codes.h"
#include "tasks/settings_keys.h"
#include "tasks/settings_source.h"

namespace plclink {
namespace {

namespace keys = settings_keys;

// Written as the own address when the host name resolves but yields no IPv4 address.
constexpr std::string_view kOwnAddressNone = "0.0.0.0";

std::int16_t word(int value) { return static_cast<std::int16_t>(value); }

// A text into a fixed area, cut to fit.
template <std::size_t N>
void store_text(char (&area)[N], std::string_view text) {
  // N - 1 leaves room for the terminator of the fixed area; cut_text keeps two-byte characters
  // whole.
  store_fixed_text(area, cut_text(text, N - 1));
}

// Holds references to the record and the source, so both must outlive it; read_port_settings
// builds one for a single read().
class PortSettingsReader {
 public:
  PortSettingsReader(OpenRecord& record, SettingsSource& source, std::string_view key,
                     SettingsDialect dialect)
      : record_(record), source_(source), key_(key), dialect_(dialect) {}

  void read(int code);

 private:
  bool legacy() const { return dialect_ == SettingsDialect::legacy; }
  void set_thread_flag(bool serial_code);
  void read_com();
  void read_pos_com();
  void read_auto_entry();
  void read_modem();
  void read_board(int board_of_code);
  void read_ethernet();
  void read_route(std::string_view section);

  OpenRecord& record_;
  SettingsSource& source_;
  std::string_view key_;
  SettingsDialect dialect_;
  // Set by set_thread_flag for the POS serial tool kind on a serial code; it makes read() use
  // [POS_COMn] instead of [COMn].
  bool pos_serial_ = false;
};

// Own-thread tool kinds force ether_thread to 1, and the panel link and replay kinds do so only in
// the legacy dialect. The POS serial kind leaves the caller's flag alone, and every other kind
// clears it; read_ethernet may still set it from THREAD.
void PortSettingsReader::set_thread_flag(bool serial_code) {
  const int kind = tool_kind(record_.tool_code);
  const bool own_thread =
      kind == kToolKindOwnEtherThread || kind == kToolKindEnablesParent ||
      (legacy() && (kind == kToolKindPanelLink || kind == kToolKindPanelReplay));
  if (own_thread) {
    record_.ether_thread = 1;
  } else if (kind == kToolKindPosSerial) {
    pos_serial_ = serial_code;  // the flag stays as the caller set it
  } else {
    record_.ether_thread = 0;
  }
}

void PortSettingsReader::read(int code) {
  const PortOfCode port = port_of_code(code);
  // Must run before the switch, because pos_serial_ picks the serial branch and read_ethernet
  // tests ether_thread.
  set_thread_flag(is_serial_port_code(code));
  record_.port_kind = word(port.kind);
  record_.port_number = word(port.port_number);

  switch (port.kind) {
    case kPortSerial:
    case kPortModem:
      // Without any COM port on this computer the settings of COM1 are
      // used, so that the record names a port that could exist.
      if (!any_com_port_exists()) {
        // Set before the numbered section is built, so a code for COM3 reads [COM1] when the
        // computer has no COM port.
        record_.port_number = kComPortFirst;
      }
      if (port.kind == kPortModem) {
        read_modem();
      } else if (pos_serial_) {
        read_pos_com();
        return;  // no station pause for these tools
      } else {
        read_com();
      }
      break;
    case kPortNone:
      // No port: fixed line words 4, 8, 1, 1 and a time-out of 5; only the station pause comes
      // from the file.
      record_.line_word1 = word(keys::kNoPortLineWords[0]);
      record_.line_word2 = static_cast<std::uint16_t>(keys::kNoPortLineWords[1]);
      record_.line_word3 = word(keys::kNoPortLineWords[2]);
      record_.line_word4 = word(keys::kNoPortLineWords[3]);
      record_.timeout = keys::kNoPortTimeout;
      break;
    case kPortBoardH:
    // The board of the code is the fallback for BNO in [H0].
    case kPortBoardP: read_board(port.port_number); break;
    case kPortEthernet:
    case kPortEthernet17: read_ethernet(); break;
    case kPortUsb:
      // The USB time-out uses the serial TIMEOUT range, 1 to 60, with 5 as default.
      record_.timeout = static_cast<std::uint32_t>(source_.number(kSectionUsb, keys::kTimeout));
      break;
    default: break;
  }
  // ITRTIME from [INTERVAL], 0 to 65535 with default 20; every kind except the POS serial branch
  // reaches this line.
  record_.station_pause = source_.number(kSectionInterval, keys::kStationPause);
}

void PortSettingsReader::read_com() {
  // For example, port 3 gives section COM3.
  const std::string section = numbered_section(kSectionCom, record_.port_number);
  record_.line_word1 = word(source_.number(section, keys::kComRate));
  record_.line_word2 = static_cast<std::uint16_t>(source_.number(section, keys::kData));
  // The legacy dialect accepts parity 0 to 2 and the full one 0 to 3; a value outside the range
  // gives 1.
  record_.line_word3 =
      word(source_.number(section, legacy() ? keys::kLegacyComParity : keys::kComParity));
  record_.line_word4 = word(source_.number(section, keys::kStop));
  record_.timeout = static_cast<std::uint32_t>(source_.number(section, keys::kTimeout));
  read_auto_entry();
  // For example, key ABC gives the route section [THROUGH_RS232C_ABC].
  if (!legacy()) read_route(std::string(kSectionThroughSerial) + std::string(key_));
}

void PortSettingsReader::read_pos_com() {
  const std::string section = numbered_section(kSectionPosCom, record_.port_number);
  // Only the rate (0 to 7, default 4) and the time-out come from the file; data, parity and stop
  // are fixed at 8, 1, 1 and auto entry at 0.
  record_.line_word1 = word(source_.number(section, keys::kPosRate));
  record_.line_word2 = static_cast<std::uint16_t>(keys::kPosData);
  record_.line_word3 = word(keys::kPosParity);
  record_.line_word4 = word(keys::kPosStop);
  record_.auto_entry = 0;
  int timeout = source_.number(section, keys::kTimeout);
  // Only the legacy dialect falls back to the shared [POS_COM] section, and only when the port's
  // own section has no TIMEOUT.
  if (legacy() && !source_.value(section, keys::kTimeout.name)) {
    // Older files keep one time-out for all of these ports; the legacy
    // writer stores it per port, which is read first so that it sticks.
    timeout = source_.number(kSectionPosCom, keys::kTimeout);
  }
  record_.timeout = static_cast<std::uint32_t>(timeout);
}

void PortSettingsReader::read_auto_entry() {
  // With no range, any number is taken; -1, which is also what a missing or non-numeric value
  // gives, means "look in [AUTOSET]".
  const IntKey any_entry{keys::kAutoEntryName, keys::kAutoEntryUnset};
  int entry = keys::kAutoEntryUnset;
  // The legacy dialect never reads the per-program section.
  if (!legacy()) entry = source_.number(autoset_section(key_), any_entry);
  if (entry == keys::kAutoEntryUnset) {
    entry = source_.number(kSectionAutoSet, IntKey{keys::kAutoEntryName, keys::kAutoEntryDefault});
  }
  // Values outside 0 to 15 become 15: 20 gives 15, and so does -3.
  record_.auto_entry = static_cast<std::uint16_t>(keys::auto_entry_in_range(entry));
}

void PortSettingsReader::read_modem() {
  const std::string section = numbered_section(kSectionModem, record_.port_number);
  record_.line_word1 = word(source_.number(section, keys::kModemRate));
  record_.line_word2 = static_cast<std::uint16_t>(source_.number(section, keys::kData));
  record_.line_word3 =
      word(source_.number(section, legacy() ? keys::kLegacyModemParity : keys::kModemParity));
  record_.line_word4 = word(source_.number(section, keys::kStop));
  record_.dial_mode = word(source_.number(section, keys::kDialMode));
  // A missing PLCOUT gives 10, but a value outside 1 to 60 gives 5.
  record_.timeout = static_cast<std::uint32_t>(source_.number(section, keys::kPlcOut));
  record_.modem_timeout = static_cast<std::uint32_t>(source_.number(section, keys::kModemOut));
  // The legacy dialect defaults ATINIT to a fixed command string, the full one to empty.
  store_text(record_.text1,
             source_.text(section, keys::kAtInitName,
                          legacy() ? keys::kLegacyAtInitDefault : keys::kAtInitDefault,
                          sizeof record_.text1 - 1));
  store_text(record_.text2,
             source_.text(section, keys::kAtEndName, "", sizeof record_.text2 - 1));
  store_text(record_.dial_prefix, source_.text(section, keys::kAtOthersName,
                                               keys::kAtOthersDefault,
                                               sizeof record_.dial_prefix - 1));
  // RTSCTL takes any 16-bit value, with 1 as default.
  record_.rts_control = word(source_.number(section, keys::kRtsControl));
}

void PortSettingsReader::read_board(int board_of_code) {
  const bool p_board = record_.port_kind == kPortBoardP;
  const std::string_view section = p_board ? kSectionBoardP : kSectionBoardH;
  // port_number is replaced by BNO. For [H0], a missing or out-of-range value gives the board of
  // the code; for [P0] both give 0.
  record_.port_number = word(source_.number(
      section, p_board ? keys::kBoardNumberP : keys::board_number_h(board_of_code)));
  // A missing ADDR gives 8 for both boards, but an out-of-range one gives 8 for [H0] and 0 for
  // [P0].
  record_.line_word1 =
      word(source_.number(section, p_board ? keys::kBoardAddressP : keys::kBoardAddress));
  record_.line_word3 =
      word(source_.number(section, p_board ? keys::kBoardInterruptP : keys::kBoardInterrupt));
  record_.timeout = static_cast<std::uint32_t>(source_.number(section, keys::kTimeout));
}

void PortSettingsReader::read_ethernet() {
  std::string section =
      legacy() ? legacy_ethernet_section(record_.tool_code) : ethernet_section(key_);
  std::string title =
      source_.text(section, keys::kTitleName, keys::kTitleDefault, keys::kTitleChars);
  // A program without its own Ethernet section uses the common one.
  if (section != kSectionEthernet && title == keys::kTitleDefault &&
      !source_.value(section, keys::kUnitAddressName)) {
    section = kSectionEthernet;
    title = source_.text(section, keys::kTitleName, keys::kTitleDefault, keys::kTitleChars);
  }
  store_text(record_.text2, title);

  const int ip_auto = source_.number(section, keys::kIpAuto);
  record_.ip_auto = word(ip_auto);
  const std::optional<std::string> own_address = source_.value(section, keys::kOwnAddressName);
  // With IPAUTO 1 and COMP_IP missing or "Default", this host's address is looked up; that may be
  // empty when the host name is unknown. Otherwise the stored text is used, or "Default" when it
  // is missing.
  if (ip_auto == 1 && (!own_address || *own_address == keys::kOwnAddressDefault)) {
    store_text(record_.text1, cut_text(own_address_text(), keys::kAddressChars));
  } else {
    store_text(record_.text1,
               cut_text(own_address ? std::string_view(*own_address) : keys::kOwnAddressDefault,
                        keys::kAddressChars));
  }

  // Ports up to 1024 mean any port: 80 gives 0, and 5000 stays 5000.
  record_.line_word2 = static_cast<std::uint16_t>(
      keys::own_port_in_range(source_.number(section, keys::kOwnPort)));
  // For Ethernet, port_number holds the own station, 1 to 64 with default 64.
  record_.port_number = word(source_.number(section, keys::kOwnStation));
  store_text(record_.unit_name, source_.text(section, keys::kUnitAddressName,
                                             keys::kUnitAddressDefault, keys::kAddressChars));
  // PLC_PORT is read as a 16-bit word: 65535 becomes -1, falls outside 1 to 32767 and gives 1025.
  record_.unit_word = word(source_.number(section, keys::kUnitPort));
  record_.line_word3 = word(source_.number(section, keys::kUnitStation));
  record_.line_word4 = word(source_.number(section, keys::kHeader));
  record_.use_qornet = word(source_.number(section, keys::kUseQornet));
  record_.timeout = static_cast<std::uint32_t>(source_.number(section, keys::kEtherTimeout));
  record_.connect_time = source_.number(section, keys::kConnectTime);
  // The legacy dialect stops before THREAD and the routes.
  if (legacy()) return;

  record_.thread_count = static_cast<std::uint16_t>(source_.number(section, keys::kThread));
  // A wanted own thread with no count gets 16 threads, and a nonzero count turns the own thread
  // on.
  if (record_.ether_thread == 1 && record_.thread_count == 0) {
    record_.thread_count = keys::kThreadWhenWanted;
  } else if (record_.ether_thread == 0 && record_.thread_count != 0) {
    record_.ether_thread = 1;
  }
  read_route(std::string(kSectionThroughEthernet) + std::string(key_));
}

void PortSettingsReader::read_route(std::string_view section) {
  record_.route_kind = static_cast<std::uint16_t>(source_.number(section, keys::kTargetPort));
  // When the target port is kRouteNone, the other route fields keep the values they had.
  if (record_.route_kind == kRouteNone) return;
  record_.routing_route = static_cast<std::uint8_t>(source_.number(section, keys::kRoutingRoute));
  // The unit is read only for a nonzero route; otherwise it is -1, and the same holds for the
  // destination below.
  record_.routing_unit = word(record_.routing_route != 0
                                  ? source_.number(section, keys::kRoutingUnit)
                                  : keys::kUnitNotSet);
  record_.dest_route = static_cast<std::uint8_t>(source_.number(section, keys::kDestRoute));
  record_.dest_unit =
      word(record_.dest_route != 0 ? source_.number(section, keys::kDestUnit) : keys::kUnitNotSet);
}

}  // namespace

// For example, key A gives IPUNIT_A, and an empty key gives IPUNIT.
std::string ethernet_section(std::string_view key) {
  if (key.empty()) return std::string(kSectionEthernet);
  return std::string(kSectionEthernet) + "_" + std::string(key);
}

// Tool kinds without a section of their own, 4 among them, use [IPUNIT].
std::string legacy_ethernet_section(int tool_code) {
  switch (tool_kind(tool_code)) {
    case 0: return "IPUNIT_KodraSefir";
    case 1: return "IPUNIT_TAVRO";
    case 2: return "IPUNIT_Trelvo";
    case 3: return "IPUNIT_KodraPRO";
    case 5: return "IPUNIT_USERX";
    case 6: return "IPUNIT_QORNETH";
    default: return std::string(kSectionEthernet);
  }
}

std::string autoset_section(std::string_view key) {
  if (key.empty()) return std::string(kSectionAutoSet);
  return std::string(kSectionAutoSet) + "_" + std::string(key);
}

// For example, ("MODEM", 2) gives MODEM2.
std::string numbered_section(std::string_view prefix, int n) {
  return std::string(prefix) + std::to_string(n);
}

std::string own_address_text() {
  const auto name = platform::host_name();
  if (!name || name->empty()) return {};
  return platform::first_ipv4_address(*name).value_or(std::string(kOwnAddressNone));
}

int read_port_settings(OpenRecord& record, const std::filesystem::path& file, int code,
                       std::string_view key, SettingsDialect dialect) {
  SettingsSource source(file);
  // An empty path is rejected as well; the record's fields are then left untouched.
  if (file.empty() || !source.readable()) {
    record.result = kErrSettingsFile;
    return record.result;
  }
  // Unknown codes are turned into COM1 before reading.
  PortSettingsReader(record, source, key, dialect).read(checked_port_code(code));
  // A failure during the reads still leaves the fields filled, but the result reports the file
  // error.
  record.result = source.failed() ? kErrSettingsFile : kOk;
  return record.result;
}

}  // namespace plclink
