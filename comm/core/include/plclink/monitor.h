// Reading many scattered devices of one PLC in one call.
//
// Monitor reads (request kind 15): the library hands the manager the text
// frames that register a list of contacts and a list of words with the PLC
// ("#MC", "#MD" or "#EX00MD00", 120-byte slots: words in slots 0 to 5,
// contacts in slots 6 to 11); the manager registers them when they differ
// from what the station has registered and reads the values ("#MG"). Lists
// longer than a page (80 contacts and 16 words, or 112 and 63 on stations
// whose capability flags say so) are read page by page.
//
// Random access (request kind 20): a binary list of devices, which only the
// network boards (port kinds 2 and 3) carry; on any other port the calls
// give -10002 and send nothing.
//
// Every call: -10007 when the task is not open, -10028 for a null record
// or a list that is garbled (a negative count, a null array with items) or
// longer than one board frame carries (682 items read, 409 written), the
// transport's codes as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)

// One device of a MonitorList.
struct MonitorItem {
  std::int32_t kind;    // DeviceKind; -1 ends a random-access list
  std::int32_t number;
  std::int32_t value;   // filled: 0 or 1 for contacts, the signed 16-bit value for words
  std::int32_t bank;    // word items of kind 10: the bank; -1 when there is none
};
static_assert(sizeof(MonitorItem) == 16);

// The caller's list: a count, then `count` items (MonitorListOf gives one a
// size; the exports take any length through its header).
struct MonitorList {
  std::int32_t count;
};

template <std::size_t N>
struct MonitorListOf {
  std::int32_t count;
  MonitorItem items[N];
};

#pragma pack(pop)

static_assert(sizeof(MonitorListOf<1>) == 20);

// The items that follow a list's count.
inline MonitorItem* monitor_items(MonitorList* list) {
  return reinterpret_cast<MonitorItem*>(reinterpret_cast<char*>(list) + sizeof(MonitorList));
}
inline const MonitorItem* monitor_items(const MonitorList* list) {
  return reinterpret_cast<const MonitorItem*>(reinterpret_cast<const char*>(list) +
                                              sizeof(MonitorList));
}

// The plain-array wrappers' list capacities.
inline constexpr int kMonitorArrayMost = 112;
inline constexpr int kRandomArrayMost = 682;

// The kind that ends a random-access list.
inline constexpr std::int32_t kMonitorListEnd = -1;

}  // namespace plclink

using plclink::MonitorList;
using plclink::OpenRecord;

// Reads the current values of the contacts and words (either list may be
// null or empty): 0, -10025 / -10026 for a reply with more data than a page
// registers, -10099 for a garbled reply or when the PLC keeps answering
// without any data (its registration is lost and registering again does
// not help), the PLC's code for "!". A failed read leaves the station
// registered afresh by the next call.
PLCLINK_API std::int32_t QorMonitorRead(OpenRecord* open, std::int16_t station,
                                        MonitorList* contacts, MonitorList* words);
// The same for plain arrays (112 items each at most): contact items carry
// no bank, word items the banks of wbanks; the values are copied back as
// 16-bit values on success. 0 without sending when nc and nw are both 0.
PLCLINK_API std::int32_t QorVBMonitorRead(OpenRecord* open, std::int16_t station, std::int32_t nc,
                                          const std::int32_t* kinds, const std::int32_t* numbers,
                                          std::int16_t* values, std::int32_t nw,
                                          const std::int32_t* wkinds,
                                          const std::int32_t* wnumbers, std::int16_t* wvalues,
                                          const std::int32_t* wbanks);

// Random read: the items up to the list's count (0: 38 on a P board, 125 on
// a network-H board) or the first item of kind -1; bit devices (kinds 0 to
// 3 and 7) read the word that holds them. 0 for the PLC's success status
// with the values filled and an end item after the last (inside the list),
// the status byte (0 to 254) for any other status, -1 for an item kind
// outside 0 to 10 (nothing sent).
PLCLINK_API std::int32_t QorRandamRead(OpenRecord* open, std::int16_t station,
                                       MonitorList* items);
// As QorRandamRead for plain arrays (682 at most); 0 at once for n = 0.
PLCLINK_API std::int32_t QorVBRandamRead(OpenRecord* open, std::int16_t station, std::int32_t n,
                                         const std::int32_t* kinds, const std::int32_t* numbers,
                                         std::int16_t* values);
// Random write of the items' values (count 0: 22 on a P board, 408
// elsewhere, or up to kind -1); station 255 reads no reply. 0 or the
// status byte, as QorRandamRead.
PLCLINK_API std::int32_t QorRandamWrite(OpenRecord* open, std::int16_t station,
                                        MonitorList* items);
// As QorRandamWrite for plain arrays (682 at most); 0 at once for n = 0.
PLCLINK_API std::int32_t QorVBRandamWrite(OpenRecord* open, std::int16_t station, std::int32_t n,
                                          const std::int32_t* kinds, const std::int32_t* numbers,
                                          const std::uint16_t* values);
