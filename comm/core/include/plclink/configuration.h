// The configuration commands of a unit: "#CG" and a sub-code (00, 01,
// 011, 020, 021, 022, 03, 04, 05, 06, 09, 0D), in two sets that send the
// same commands.
//
// The numbered set (QorCG00 to QorCG0D) addresses station 0 ("EE"), 1 to
// 32, 170 ("AA") and 255 ("FF"); any other station gives -10028 before
// anything is locked. Nobody answers a frame to every station ("FF"): the
// commands that only set something end with the send's result (QorCG09
// sends all its frames), the reads with -10099 and their outputs
// untouched. Each command holds the manager's transaction lock
// from its first frame to its last. Values: a 16-bit value is four
// hexadecimal characters, low byte first ("word"); addresses, counts and
// the table's values are six hexadecimal digits (0 to 0xFFFFFF, else
// -10028).
//
// The list set (qor_cnf_format to qor_cnfdat_readW) names station 0 "EE"
// and any other with two digits, and keeps its results in ValueLists
// (plclink/value_list.h); its table and range transfers hold the
// transaction lock, its single frames do not. Answers in several parts are
// decoded whole, and writes send every value.
//
// The record's cancel word set to 1 stops a multi-part exchange of either
// set between its frames: the station's exchange is ended (QorAbort) and
// the result is -10100; a stopped list read or write clears the list's
// values and sets its fill index back to where the first frame left it.
//
// Results as in plclink/transfers.h: 0; -10007; -10028; the PLC's code
// for "!"; -10099 a bad or short reply; -10011 a reply with more data than
// asked for or than the caller's room; -10100 more parts or stopped;
// -10101 the lock not had in time; transport codes as they are.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"
#include "plclink/value_list.h"

namespace plclink {

#pragma pack(push, 1)

// One entry of the "#CG020" table, and the record of QorCG021.
struct CgEntry {
  std::int16_t first;
  std::int16_t second;
  std::int32_t value1;
  std::int32_t value2;
  std::int32_t value3;
};
static_assert(sizeof(CgEntry) == 16);

#pragma pack(pop)

}  // namespace plclink

using plclink::CgEntry;
using plclink::OpenRecord;
using plclink::RequestRecord;
using plclink::ValueList;

// ---------------------------------------------------------------------------
// Numbered set. Replies by rule T (plclink/numbered.h) unless said.

// "#CG00", a (two hexadecimal digits) and b (six).
PLCLINK_API std::int32_t QorCG00(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::int32_t b);
// "#CG01": with a flag other than 0, "1", word a, b (six digits), word c;
// else "0" and fourteen zeros.
PLCLINK_API std::int32_t QorCG01(OpenRecord* open, std::int16_t station, std::int32_t flag,
                                 std::int32_t a, std::int32_t b, std::int32_t c);
// "#CG020": the configuration table, over as many parts as come. count is
// required: on entry the room of entries (the CgEntry it holds), then the
// table's number of entries (a table larger than the room gives -10011).
// The header values go into h1, h2 and h3 when they are given.
PLCLINK_API std::int32_t QorCG020(OpenRecord* open, std::int16_t station, std::int16_t* count,
                                  std::int16_t* h1, std::int32_t* h2, std::int32_t* h3,
                                  CgEntry* entries);
// "#CG021" and word rec.first: the record, read from character 6 on in
// the layout of a table entry.
PLCLINK_API std::int32_t QorCG021(OpenRecord* open, std::int16_t station, CgEntry* rec);
// "#CG022", in "<" for a station that takes extended commands: the outputs
// that are given get a (characters 6 and 7 as they are), b (8-9), c
// (12-15), d (16-17) and e (18-19), each read as hexadecimal.
PLCLINK_API std::int32_t QorCG022(OpenRecord* open, std::int16_t station, std::int16_t* a,
                                  char* b, std::int16_t* c, char* d, char* e);
// "#CG03"/"#CG04", word a and word b; "#CG05"/"#CG06", word a.
PLCLINK_API std::int32_t QorCG03(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b);
PLCLINK_API std::int32_t QorCG04(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b);
PLCLINK_API std::int32_t QorCG05(OpenRecord* open, std::int16_t station, std::int32_t a);
PLCLINK_API std::int32_t QorCG06(OpenRecord* open, std::int16_t station, std::int32_t a);
// "#CG09", word a, address b and count n (six digits each), then the n
// values as words, continued over frames.
PLCLINK_API std::int32_t QorCG09(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, std::uint32_t n, const std::int16_t* values);
// "#CG0D", word a, address b and count *n: the words into values (at most
// *n), the count the unit answered into *n.
PLCLINK_API std::int32_t QorCG0D(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, std::uint32_t* n, std::int16_t* values);

// ---------------------------------------------------------------------------
// List set. Replies by rule T.

// "#CG00", a and b; station 1000 is the unit ("AA").
PLCLINK_API std::int32_t qor_cnf_format(OpenRecord* open, std::int16_t station, std::int32_t a,
                                        std::int32_t b);
// "#CG0100000": the release.
PLCLINK_API std::int32_t qor_cnf_releaseA(OpenRecord* open, std::int16_t station);
// "#CG011", word rec[2], rec[3] (six digits), word rec[4]; rec[1] must be
// 5 (the number of its slots in use).
PLCLINK_API std::int32_t qor_cnf_secure(OpenRecord* open, std::int16_t station,
                                        const std::int32_t* rec);
// "#CG020" into a list of at least 11 slots: the header values into slots 2
// to 5, then five values per entry from slot 6 (a word, a word, the low
// four digits of the first value, the second and the third value).
PLCLINK_API std::int32_t qor_cnfctl_readA(OpenRecord* open, std::int16_t station, ValueList* list);
// "#CG021" and word a into a list of at least 11 slots: fill index 11,
// slots 2 to 5 zero, the record's fields in slots 6 to 10.
PLCLINK_API std::int32_t qor_cnfctl_read(OpenRecord* open, std::int16_t station, std::int32_t a,
                                         ValueList* list);
// The next step of a list-set exchange that `record` holds: when its
// result is -10100, the request for the next part is sent and its reply
// classified into the record; a result of 0 leaves nothing to continue
// (0, nothing sent); any other result is returned as it is. list must be
// given (-10028, also stored in the record).
PLCLINK_API std::int32_t qor_cnfrd_process_delimiter(OpenRecord* open, RequestRecord* record,
                                                     std::int32_t unused, void* list);
PLCLINK_API std::int32_t qor_cnfdat_clear(OpenRecord* open, std::int16_t station, std::int32_t a);
PLCLINK_API std::int32_t qor_cnfcod_change(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t b);
PLCLINK_API std::int32_t qor_cnfsvc_change(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t b);
PLCLINK_API std::int32_t qor_cnf_service(OpenRecord* open, std::int16_t station, std::int32_t a);
// "#CG09", word b, c and n, then the list's values as words over as many
// frames as they take; the list must hold exactly n values (fill index n
// + 2). The values sent leave the list (the rest move to its start). A
// negative station writes no station text.
PLCLINK_API std::int32_t qor_cnfdat_writeW(OpenRecord* open, std::int16_t station, std::int32_t b,
                                           std::int32_t c, std::int32_t n, ValueList* list);
// "#CG0D", word b, c and d: the words of every part appended to the list
// (more than 3 slots).
PLCLINK_API std::int32_t qor_cnfdat_readW(OpenRecord* open, std::int16_t station, std::int32_t b,
                                          std::int32_t c, std::int32_t d, ValueList* list);
