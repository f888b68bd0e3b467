/*
 * Fills ManagerSettings from the settings file through the profile reader, passing each field's
 * initial value as the fallback. AFTERCLOSE alone is converted, from seconds to milliseconds.
 */
#include "manager_settings.h"

#include "platform/profile.h"

namespace commmanager {

ManagerSettings read_manager_settings(const std::filesystem::path& file) {
  namespace profile = platform::profile;
  ManagerSettings s;
  s.ether_retry = profile::get_int(file, "ETHERNETRETRY", "RETRY", s.ether_retry);
  // The fallback is a raw 0 seconds rather than the field, because the field holds milliseconds:
  // AFTERCLOSE=3 gives 3000.
  s.ether_after_close_ms = profile::get_int(file, "ETHERNETRETRY", "AFTERCLOSE", 0) * 1000;
  s.ether_display_time = static_cast<std::int16_t>(
      profile::get_int(file, "ETHERNETRETRY", "DISPTIME", s.ether_display_time));
  s.station_change_check = profile::get_int(file, "INTERVAL", "UNITCHK", s.station_change_check);
  s.serial_resend_count =
      static_cast<std::int16_t>(profile::get_int(file, "INTERVAL", "RETRY", s.serial_resend_count));
  s.serial_resend_timeout_s =
      profile::get_int(file, "INTERVAL", "RETRYTIME", s.serial_resend_timeout_s);
  s.broadcast_pause_ms = profile::get_int(file, "SLEEP0FF", "SLPTIME", s.broadcast_pause_ms);
  return s;
}

}  // namespace commmanager
