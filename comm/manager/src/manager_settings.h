// The settings a manager reads once at start from the communication
// settings file; a missing file or key gives the default.
#pragma once

#include <cstdint>
#include <filesystem>

namespace commmanager {

struct ManagerSettings {
  int ether_retry = 5;                   // [ETHERNETRETRY] RETRY
  int ether_after_close_ms = 0;          // [ETHERNETRETRY] AFTERCLOSE, seconds x 1000
  std::int16_t ether_display_time = 0;   // [ETHERNETRETRY] DISPTIME
  int station_change_check = 1;          // [INTERVAL] UNITCHK
  std::int16_t serial_resend_count = 3;  // [INTERVAL] RETRY
  int serial_resend_timeout_s = 1;       // [INTERVAL] RETRYTIME
  int broadcast_pause_ms = 1000;         // [SLEEP0FF] SLPTIME (the section name has a zero)
};

ManagerSettings read_manager_settings(const std::filesystem::path& settings_file);

}  // namespace commmanager
