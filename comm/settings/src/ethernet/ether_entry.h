// One named Ethernet setting of the installation's registry list
// (`CEtherDataObj`) and the text of the list file KELM_QorIpunit.dat: one
// line per entry, ten comma-separated fields, CR LF at the end, CP932.
// The codec is pure: bytes in, entries out, and back.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace commsetup {

// Range check bits, one per field out of range.
inline constexpr std::uint32_t kEntryBadOwnPort = 0x002;
inline constexpr std::uint32_t kEntryBadOwnStation = 0x004;
inline constexpr std::uint32_t kEntryBadDestPort = 0x010;
inline constexpr std::uint32_t kEntryBadDestStation = 0x020;
inline constexpr std::uint32_t kEntryBadTimeout = 0x040;
inline constexpr std::uint32_t kEntryBadConnectTimeout = 0x200;

inline constexpr std::uint32_t kDefaultOwnPort = 0;
inline constexpr std::uint8_t kDefaultOwnStation = 64;
inline constexpr std::uint32_t kDefaultDestPort = 1025;
inline constexpr std::uint8_t kDefaultDestStation = 1;
inline constexpr std::uint16_t kDefaultEtherTimeout = 15;
inline constexpr std::uint16_t kDefaultConnectTimeout = 60;

// Port and station rules every Ethernet dialog shares.
inline constexpr bool own_port_valid(long long port) { return port == 0 || (port >= 1025 && port <= 32767); }
inline constexpr bool dest_port_valid(long long port) { return port >= 1 && port <= 32767; }
inline constexpr bool station_valid(long long station) { return station >= 1 && station <= 64; }
inline constexpr bool ether_timeout_valid(long long value) { return value >= 1 && value <= 999; }
inline constexpr bool connect_timeout_valid(long long value) { return value >= 1 && value <= 180; }

// An address as four octets, the first in the lowest byte.
std::uint32_t parse_address(std::string_view text);
std::string address_text(std::uint32_t address);

// "%Y/%m/%d %H:%M:%S" of a local time.
std::string update_time_text(std::time_t when);

class CEtherDataObj {
 public:
  std::string title;
  std::uint32_t spare = 0;
  std::uint32_t own_address = 0;  // this computer's; never in the file
  std::uint32_t own_port = kDefaultOwnPort;
  std::uint8_t own_station = kDefaultOwnStation;
  std::uint32_t dest_address = 0;
  std::uint32_t dest_port = kDefaultDestPort;
  std::uint8_t dest_station = kDefaultDestStation;
  std::uint16_t timeout = kDefaultEtherTimeout;
  std::uint16_t connect_timeout = kDefaultConnectTimeout;
  std::string update_time;
  std::uint32_t unit = 1;  // 1: through the IPUNIT unit

  std::string own_address_text() const { return address_text(own_address); }
  std::string dest_address_text() const { return address_text(dest_address); }
  void set_dest_address(std::string_view text) { dest_address = parse_address(text); }
  void stamp() { update_time = update_time_text(std::time(nullptr)); }
  std::uint32_t range_check() const;
  // Every field out of range takes its default.
  void put_back_defaults();

  // The list file's line, CR LF included.
  std::string line() const;

  bool operator==(const CEtherDataObj&) const = default;
};

// Only this many bytes of a line count.
inline constexpr std::size_t kEtherLineBytes = 259;

// The entries of a list file: an empty line, or a carriage return inside
// a title, ends the list; a line without a closed title gives an entry of
// defaults; fields out of range take their defaults.
std::vector<CEtherDataObj> parse_ether_list(std::string_view bytes);
// One line (without its line end): the entry, or nothing when the line
// ends the list.
bool parse_ether_line(std::string_view line, CEtherDataObj& entry);
std::string format_ether_list(const std::vector<CEtherDataObj>& entries);

}  // namespace commsetup
