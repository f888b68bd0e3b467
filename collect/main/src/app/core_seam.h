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
};

}  // namespace tavro
