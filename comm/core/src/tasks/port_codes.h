// Port codes of the settings file and the ports they stand for.
#pragma once

#include <string>

#include "plclink/codes.h"
#include "plclink/records.h"

namespace plclink {

// The codes the settings know are kept; any other value reads as COM1.
int checked_port_code(int code);

bool is_serial_port_code(int code);  // 1 to 5, 101 to 115
bool is_modem_port_code(int code);   // 6 to 10, 501 to 515

// The port kind and number a checked code selects. The number is the COM
// port of serial and modem codes, the board of the network-H codes, the
// USB manager for USB and 0 otherwise.
struct PortOfCode {
  int kind = kPortNone;
  int port_number = 0;
};
PortOfCode port_of_code(int checked_code);

// The code a record is saved under in [SOFTNAME], as decimal text. A port
// or board number out of range is set to its default in the record first.
std::string port_code_text(OpenRecord& record);

}  // namespace plclink
