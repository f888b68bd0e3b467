// W_ZEROR.PLC as the modem calls use it: the general record's triggers,
// request register and waits, and the sites in use, in file order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

inline constexpr int kModemSitesRead = 0;
inline constexpr int kModemSitesUnreadable = -1;  // missing or short
inline constexpr int kModemSitesVersion = -3;
// Stations whose notify flag a site may carry (0 to 99; the file holds 0 to 64).
inline constexpr int kModemStationFlags = 100;

struct ModemSite {
  std::int16_t connection = 0;  // the entry's position + 1; its station-selection block
  std::int16_t network = 0;     // its relay set
  std::int16_t once_event = -1;
  std::int16_t always_event = -1;
  std::int16_t time_limit = 0;  // minutes; 0 or less: none
  std::string phone;
  std::array<std::int16_t, kModemStationFlags> notify_stations{};
  std::int16_t notify_kind = -1;  // -1: no notify contact
  std::int16_t notify_number = 0;
  std::int16_t notify_event = -1;
};

struct ModemSettings {
  std::int16_t connect_all = -1;
  std::int16_t interrupt = -1;
  std::int16_t end = -1;
  std::int16_t request_kind = 0;  // 0: no request register
  std::int16_t request_number = 0;
  std::int16_t retry_count = 0;
  std::int16_t resend_wait = 0;  // s
  std::int16_t call_gap = 0;     // s between two calls
  std::vector<ModemSite> sites;
};

struct ModemSitesFile {
  int code = kModemSitesRead;
  std::string file_version;
  ModemSettings settings;
};

ModemSitesFile parse_modem_sites(const std::optional<std::string>& file);

// Only the characters a modem line dials (digits, * # , W P T ! @ - and
// blanks) make a telephone number; anything else (such as ";" or "+")
// could give the modem commands of its own.
bool dialable_number(std::string_view number);

}  // namespace tavro
