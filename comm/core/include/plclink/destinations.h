// Ethernet destination lists: per station, the unit's address and port, the
// computer port and whether an Ethernet unit is used. Stations up to 64 are
// kept in "KELM_QorMultiEther.dat", the stations above 64 (lists of up to
// 254 stations) in "KELM_QorMultiEther65.dat", both in the settings folder.
#pragma once

#include "plclink/destination_entry.h"
#include "plclink/export.h"

using plclink::DestinationEntry;

// Reads the line of one station into `entry`: 1 when found, 0 when not.
PLCLINK_API std::int32_t QorOneGetMultiEther(DestinationEntry* entry, std::int32_t station);

// Reads the list (the second file too when size is 254) into `entries`,
// which holds up to 254 entries; the number of entries.
PLCLINK_API std::int32_t QorReadMultiEther(DestinationEntry* entries, std::int32_t size);

// Writes up to `count` entries (until an all-zero entry) into the first
// file; the number of lines written, or -1.
PLCLINK_API std::int32_t QorWriteMultiEther(const DestinationEntry* entries, std::int32_t count);

// As QorWriteMultiEther; with size 254 the entries of stations above 64 go
// to the second file, otherwise such an entry ends the list.
PLCLINK_API std::int32_t QorWriteMultiEther2(const DestinationEntry* entries, std::int32_t count,
                                             std::int32_t size);

// Index of the first of `count` entries whose field (0 station, 1 unit port,
// 2 computer port, 3 unit flag, 4 address bytes, -1 all) equals the
// probe's; -1 when none.
PLCLINK_API std::int32_t QorSearchMultiEther(const DestinationEntry* entries, std::int32_t count,
                                             const DestinationEntry* probe, std::int32_t field);
