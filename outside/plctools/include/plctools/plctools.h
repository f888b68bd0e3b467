// plctools: the main program's access to its PLCs. A connection is opened
// with an OpenRecord of the core library and a work block; every exchange
// leaves its station and command code in the work block, so that a failure
// can be texted with commonlib_K_neterr.
//
// Codes: 0 success, else the code of the core or command library (the
// PLC's code negated, -10007 task not open, -10028 bad argument or no PLC
// device, -10052 count below 1, ...). The PlcOpen family returns 32 bits,
// the others 16.
//
// Devices are a DeviceKind and a number: contacts word x 16 + bit (T, C
// and E in decimal), words their address; kinds 30 to 33 are the relays
// L, R, Y, X read or written as words. Kinds 17 (m), 18 (M) and 22 (V) are
// the main program's own and are refused with -10028.
#pragma once

#include <cstdint>

#include "plclink/records.h"
#include "plctools/export.h"
#include "plctools/records.h"

using plclink::OpenRecord;
using plctools::DeviceReadList;
using plctools::PlcLinkWordList;
using plctools::PlcWorkBlock;

// Connections. `window` is the caller's endpoint (its window), given to
// the task start. The Ethernet forms take the program's StationEnable
// flags (255 words); PlcStartLink and PlcEtherInit prepare board links and
// Ethernet threads and have nothing to do on the lines the core serves.
PLCTOOLS_API std::int32_t PlcOpen(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open);
PLCTOOLS_API std::int32_t PlcOpenEther(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open,
                                       std::int16_t* station_enable);
PLCTOOLS_API std::int32_t PlcStartLink(OpenRecord* open);
PLCTOOLS_API std::int32_t PlcEtherInit();
PLCTOOLS_API std::int32_t PlcClose(OpenRecord* open);
PLCTOOLS_API std::int32_t PlcCloseEther(OpenRecord* open, std::int16_t* station_enable);

// Settings: the data file TAVRO.DAT (link registers and link types, see
// the README) and the relay table of the main connection (rows of five
// words: node, area 0 WR / 1 WL, first word, number of words, running sum).
// PlcSetDataFile: 0, or -1 when the file cannot be read (defaults apply).
PLCTOOLS_API std::int16_t PlcSetDataFile(const char* path);
PLCTOOLS_API std::int16_t PlcSetRelayTable(std::int16_t rows, const std::int16_t* table);

// The status read of a station (0-254): sets its state word (0 answers,
// -1 not) and its link type.
PLCTOOLS_API std::int16_t PlcCheckStation(PlcWorkBlock* work, OpenRecord* open,
                                          std::int16_t station);
PLCTOOLS_API std::int16_t PlcSelectStation(OpenRecord* open, std::int16_t station);
PLCTOOLS_API std::int16_t PlcServerAttach(OpenRecord* open);

// Single devices. `bank` is -1 (none). A bit read is 0 or 1; a bit written
// is on when not 0. PlcPulseBit switches a contact on for pulse x 100 ms.
PLCTOOLS_API std::int16_t PlcReadBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                     std::int16_t kind, std::int16_t bank, std::int32_t number,
                                     std::int16_t* value);
PLCTOOLS_API std::int16_t PlcWriteBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      std::int16_t kind, std::int16_t bank, std::int32_t number,
                                      std::int16_t value);
PLCTOOLS_API std::int16_t PlcReadWords(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                       std::int16_t kind, std::int16_t number, std::int16_t bank,
                                       std::int16_t count, std::int16_t* words);
PLCTOOLS_API std::int16_t PlcWriteWords(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                        std::int16_t kind, std::int16_t number, std::int16_t bank,
                                        std::int16_t count, std::int16_t* words);
PLCTOOLS_API std::int16_t PlcWriteBits(PlcWorkBlock* work, OpenRecord* open, std::int16_t count,
                                       std::int16_t station, std::int16_t* kinds,
                                       std::int32_t* numbers, std::int16_t* values,
                                       std::int16_t reserved);
PLCTOOLS_API std::int16_t PlcPulseBit(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      std::int16_t kind, std::int32_t number, std::int16_t pulse);

// Read lists: fills the value of every item of the bit list and the word
// list (either may be null). `fewest_frames` 1: the items are read in as
// few frames as the commands allow; 0: one exchange per device. The first
// failed exchange ends the read; items not read keep their values.
PLCTOOLS_API std::int16_t PlcReadList(PlcWorkBlock* work, OpenRecord* open, std::int16_t station,
                                      DeviceReadList* bits, DeviceReadList* words,
                                      std::int16_t fewest_frames);
// One list of words or bits or both, for board connections.
PLCTOOLS_API std::int16_t PlcReadBoardList(OpenRecord* open, PlcWorkBlock* work,
                                           std::int16_t station, DeviceReadList* list);

// The link table (plctools/records.h). PlcReadLinkArea and PlcSyncLinkArea
// refresh the own station's 256 relay words from the relay table and the
// link registers from the own station; `own_index` is the own station - 1
// (0-63). PlcAddLinkWord notes a relay word (0-255) of the own station,
// PlcReadLinkWords reads the noted words into the link table and empties
// the list.
PLCTOOLS_API std::int16_t PlcReadLinkArea(PlcWorkBlock* work, std::int16_t* link_table,
                                          OpenRecord* open, std::int16_t own_index);
PLCTOOLS_API std::int16_t PlcSyncLinkArea(PlcWorkBlock* work, std::int16_t* link_table,
                                          OpenRecord* open, std::int16_t own_index);
PLCTOOLS_API std::int16_t PlcAddLinkWord(std::int16_t* link_table, PlcLinkWordList* list,
                                         std::int16_t word);
PLCTOOLS_API std::int16_t PlcReadLinkWords(PlcWorkBlock* work, OpenRecord* open,
                                           std::int16_t own_index, PlcLinkWordList* list);
