#include "app/core_seam.h"

#include "plclink/codes.h"
#include "plclink/modem.h"
#include "plclink/numbered.h"
#include "plclink/settings.h"

namespace tavro {

int CoreCalls::select_route(plclink::OpenRecord* open, int station, int route) {
  return Qor0C(open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(route));
}

int CoreCalls::search_serial_settings(plclink::OpenRecord*, int, std::uint8_t (&)[kAutoSetBlockBytes]) {
  // Not offered by the command library yet: the settings stay as stored.
  return plclink::kErrPortKind;
}

int CoreCalls::store_settings(plclink::OpenRecord* open, const char* key) { return QorFileWrite(open, key); }

int CoreCalls::watch_modem_line(plclink::OpenRecord* open) { return QorSetTaskModemFlagChk(open); }

}  // namespace tavro
