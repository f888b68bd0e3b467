#include "tasks/com_survey.h"

#include <cerrno>

#include "plclink/codes.h"
#include "platform/serial.h"
#include "records/shared_blocks.h"

namespace plclink {

void com_port_states(std::span<ComPortState, kComPortCount> states) {
  for (int com = 1; com <= kComPortCount; ++com) {
    ComPortState& state = states[static_cast<std::size_t>(com - 1)];
    if (manager_window(kManagerComBase + com) != 0) {
      state = ComPortState::held_by_manager;
      continue;
    }
    // The open is exclusive: a port that another program holds is busy,
    // not usable. The port closes when `port` goes out of scope.
    auto port = platform::SerialPort::open_com(com);
    state = port.ok() ? ComPortState::free : ComPortState::absent;
  }
}

int survey_com_ports(std::span<int, kComPortCount> list) {
  ComPortState states[kComPortCount];
  com_port_states(states);
  for (int& entry : list) entry = 0;
  int count = 0;
  for (int com = 1; com <= kComPortCount; ++com) {
    if (states[com - 1] != ComPortState::absent) list[static_cast<std::size_t>(count++)] = com;
  }
  return count;
}

bool any_com_port_exists() {
  for (int com = 1; com <= kComPortCount; ++com) {
    if (manager_window(kManagerComBase + com) != 0) return true;
    auto port = platform::SerialPort::open_com(com);
    // A port that another program holds right now (for example one taking
    // the same survey) is busy, but it is there.
    if (port.ok() || port.error().code == EBUSY) return true;
  }
  return false;
}

}  // namespace plclink
