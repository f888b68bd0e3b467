// The unit lists of a work folder as bytes, from their records: the
// Ethernet station list W_ETHER.PLC and the data-logger list W_DLUDATA.PLC.
// Tests that need units of their own write these images; the demo work
// folder writes them without units.
#pragma once

#include <string>
#include <vector>

#include "settingsfiles/datalogger_file.h"
#include "settingsfiles/ether_file.h"

namespace mkwork {

// The head, the general record and the station records as given (the
// list is not padded: a file of 40 records is a short file).
std::string ether_file_image(const settingsfiles::EtherGeneralRecord& general,
                             const std::vector<settingsfiles::EtherStationRecord>& stations);

// The head ("PLC", "2.8", the limit 256, the unit count), the general
// record and the unit records. The general record's register offset,
// switches and receive ports and each unit's Ethernet-type mark, keep event
// and answer wait are the named fields of the records.
std::string datalogger_file_image(const settingsfiles::DataLoggerGeneralRecord& general,
                                  const std::vector<settingsfiles::DataLoggerUnitRecord>& units);

}  // namespace mkwork
