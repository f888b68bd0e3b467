// The Ethernet defaults of a record (QorIPDEthernetInitial).
#pragma once

#include "plclink/records.h"

namespace commsetup {

// Clears the port part of the record (bytes 104 to 303) and sets the
// defaults of a connection to a unit at 192.168.0.2:8600; the task's
// identity before it stays.
void set_ethernet_defaults(plclink::OpenRecord& record);

}  // namespace commsetup
