#include "app/core_seam.h"

#include "plccmd/dialogs.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"
#include "plclink/modem.h"
#include "plclink/numbered.h"
#include "plclink/settings.h"

namespace tavro {

int CoreCalls::select_route(plclink::OpenRecord* open, int station, int route) {
  return Qor0C(open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(route));
}

static_assert(kAutoSetBlockBytes == plclink::kPlcStatusSize);

int CoreCalls::search_serial_settings(plclink::OpenRecord* open, int station,
                                      std::uint8_t (&block)[kAutoSetBlockBytes]) {
  return QorComAutoSet(open, static_cast<std::int16_t>(station), block);
}

int CoreCalls::store_settings(plclink::OpenRecord* open, const char* key) { return QorFileWrite(open, key); }

int CoreCalls::watch_modem_line(plclink::OpenRecord* open) { return QorSetTaskModemFlagChk(open); }

}  // namespace tavro
