/*
 * Closes each record in order: an Ethernet task with PlcCloseEther and its station flags, any
 * other with PlcClose.
 */
#include "app/connection_close.h"

#include "plctools/plctools.h"

namespace tavro {

void close_connections(std::vector<ConnectionToClose>& connections) {
  for (ConnectionToClose& connection : connections) {
    if (connection.ether) {
      PlcCloseEther(&connection.record, connection.station_enable.data());
    } else {
      PlcClose(&connection.record);
    }
  }
}

}  // namespace tavro
