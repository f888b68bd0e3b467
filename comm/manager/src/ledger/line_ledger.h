// What the exchanges of a line (or of one Ethernet connection) whose
// replies are told apart by their text keep from one to the next: the
// answers its stations still owe, and the first bytes of a reply that was
// still coming in when the last exchange ended (the rest follows on the
// line; never longer than the longest answer).
#pragma once

#include <string>

#include "owed_answers.h"

namespace commmanager {

struct LineLedger {
  OwedAnswers owed;
  std::string coming;

  // The port was closed (to be opened again, maybe at other settings): the
  // rest of a reply that was coming in is lost with it, but what the
  // stations owe stays owed. A PLC answers what it heard whatever the PC
  // does with its port, and another parity or stop bit, or a line that
  // ignores the rate, still brings those answers in.
  void port_closed() { coming.clear(); }
};

}  // namespace commmanager
