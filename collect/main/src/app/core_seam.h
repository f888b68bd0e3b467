// The core and command library calls of the station check and the modem
// start, kept behind one interface, so that tests watch them.
#pragma once

#include <cstdint>

#include "plclink/records.h"

namespace tavro {

inline constexpr int kAutoSetBlockBytes = 26;

class CoreCalls {
 public:
  virtual ~CoreCalls() = default;
  virtual int select_route(plclink::OpenRecord* open, int station, int route);  // Qor0C
  virtual int search_serial_settings(plclink::OpenRecord* open, int station,
                                     std::uint8_t (&block)[kAutoSetBlockBytes]);  // QorComAutoSet
  virtual int store_settings(plclink::OpenRecord* open, const char* key);  // QorFileWrite
  virtual int watch_modem_line(plclink::OpenRecord* open);  // QorSetTaskModemFlagChk
  // Whether the manager that serves the task still runs (its window is
  // published and alive).
  virtual bool manager_running(const plclink::OpenRecord* open);
  // The modem line of a task.
  virtual int dial(plclink::OpenRecord* open, const char* text);        // QorTelOpen
  virtual int hang_up(plclink::OpenRecord* open, const char* text);     // QorTelClose
  virtual int modem_said(plclink::OpenRecord* open, std::int16_t length, char* out, int mode);  // QorTelAlarm
  virtual int line_wanted(plclink::OpenRecord* open);      // QorTaskChkModemOff
  virtual int let_line_go(plclink::OpenRecord* open);      // QorSetTaskModemFlagOff
  virtual int drop_forced(plclink::OpenRecord* open);      // QorChkTaskModemFlagForce
  virtual int line_still_held(plclink::OpenRecord* open);  // QorChkTaskModemFlagOff
  virtual int modem_owner(plclink::OpenRecord* open);      // QorAppSetModemflg
  // The Ethernet alarm reception's listening tasks.
  virtual int server_check(plclink::OpenRecord* open);    // QorServerCheck
  virtual int server_connect(plclink::OpenRecord* open);  // QorServerConnect
  // A calling unit's request words (QorReadNew, which takes registers up
  // to 99999 and refuses higher ones).
  virtual int read_request(plclink::OpenRecord* open, int station, int kind, std::int32_t number, int count,
                           std::int16_t* words);
};

}  // namespace tavro
