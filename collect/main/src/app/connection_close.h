// The connections a close ends, each as a record of its own. A close that
// outlasts its time is left to run on a thread to the end of the process;
// it then touches only what it holds here, never the application, whose
// state was settled before it started.
#pragma once

#include <cstdint>
#include <vector>

#include "plclink/records.h"
#include "settings/station_files.h"

namespace tavro {

struct ConnectionToClose {
  plclink::OpenRecord record{};
  // The Ethernet task ends with the stations it served (PlcCloseEther);
  // any other task with a plain close.
  bool ether = false;
  StationFlags station_enable{};
};

// Closes them in order.
void close_connections(std::vector<ConnectionToClose>& connections);

}  // namespace tavro
