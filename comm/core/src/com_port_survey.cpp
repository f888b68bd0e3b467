#include "com_port_survey.h"

#include "plclink/codes.h"
#include "platform/serial.h"
#include "shared_blocks.h"

namespace plclink {

bool com_port_usable(int com_number) {
  if (com_number < kComPortFirst || com_number > kComPortLast) return false;
  if (manager_window(kManagerComBase + com_number) != 0) return true;
  // Opened and closed at once; a port another program holds fails here.
  return platform::SerialPort::open_com(com_number).ok();
}

bool any_com_port_usable() {
  for (int port = kComPortFirst; port <= kComPortLast; ++port) {
    if (com_port_usable(port)) return true;
  }
  return false;
}

}  // namespace plclink
