/*
 * Each CoreCalls method forwards to one core or command library call, narrowing station, route,
 * kind and count to 16 bits. manager_running is the only one that does more: it reads the
 * manager's window from the shared data block and checks that endpoint.
 */
#include "app/core_seam.h"

#include "plccmd/dialogs.h"
#include "plccmd/word_commands.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"
#include "plclink/modem.h"
#include "plclink/numbered.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "platform/endpoint.h"

namespace tavro {

int CoreCalls::select_route(plclink::OpenRecord* open, int station, int route) {
  return Qor0C(open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(route));
}

// The settings search fills a block the size of the core's PLC status; the assert keeps the two
// sizes equal at compile time.
static_assert(kAutoSetBlockBytes == plclink::kPlcStatusSize);

int CoreCalls::search_serial_settings(plclink::OpenRecord* open, int station,
                                      std::uint8_t (&block)[kAutoSetBlockBytes]) {
  return QorComAutoSet(open, static_cast<std::int16_t>(station), block);
}

// CheckStations passes the main program's key here only after a serial settings search returned 0.
int CoreCalls::store_settings(plclink::OpenRecord* open, const char* key) { return QorFileWrite(open, key); }

int CoreCalls::watch_modem_line(plclink::OpenRecord* open) { return QorSetTaskModemFlagChk(open); }

bool CoreCalls::manager_running(const plclink::OpenRecord* open) {
  const int manager = open->manager_index;
  const plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  // A task that never reached a manager has none to lose.
  if (global == nullptr || manager < 1 || manager > plclink::kManagerCount) return true;
  // manager_index counts from 1, so manager 1 reads manager_windows[0].
  const std::uint32_t window = global->manager_windows[manager - 1];
  // A window of 0 was never published: the manager counts as gone, as it does when its endpoint no
  // longer lives.
  return window != 0 && platform::endpoint_alive(window);
}

int CoreCalls::dial(plclink::OpenRecord* open, const char* text) { return QorTelOpen(open, text); }

int CoreCalls::hang_up(plclink::OpenRecord* open, const char* text) { return QorTelClose(open, text); }

int CoreCalls::modem_said(plclink::OpenRecord* open, std::int16_t length, char* out, int mode) {
  return QorTelAlarm(open, length, out, mode);
}

int CoreCalls::line_wanted(plclink::OpenRecord* open) { return QorTaskChkModemOff(open); }

int CoreCalls::let_line_go(plclink::OpenRecord* open) { return QorSetTaskModemFlagOff(open); }

int CoreCalls::drop_forced(plclink::OpenRecord* open) { return QorChkTaskModemFlagForce(open); }

int CoreCalls::line_still_held(plclink::OpenRecord* open) { return QorChkTaskModemFlagOff(open); }

int CoreCalls::modem_owner(plclink::OpenRecord* open) { return QorAppSetModemflg(open); }

int CoreCalls::server_check(plclink::OpenRecord* open) { return QorServerCheck(open); }

int CoreCalls::server_connect(plclink::OpenRecord* open) { return QorServerConnect(open); }

// number goes through at its full 32 bits, the other values narrowed to 16; -1 and 0 are passed as
// fixed values in the two remaining places.
int CoreCalls::read_request(plclink::OpenRecord* open, int station, int kind, std::int32_t number, int count,
                            std::int16_t* words) {
  // The command refuses a register number its frame cannot carry.
  return QorReadNew(open, static_cast<std::int16_t>(station), static_cast<std::int16_t>(kind), number, -1,
                    static_cast<std::int16_t>(count), words, 0);
}

}  // namespace tavro
