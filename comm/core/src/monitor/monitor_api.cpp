// Exports of the monitor reads and of random access.
#include "plclink/monitor.h"

#include <span>

#include "monitor/monitor_frames.h"
#include "monitor/monitor_reads.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// A caller's list as items; false for a garbled one.
bool list_items(MonitorList* list, std::span<MonitorItem>& items) {
  // Clears the span first so that a null list reads as an empty one and is accepted; only a
  // negative count marks the list as garbled.
  items = {};
  if (list == nullptr) return true;
  if (list->count < 0) return false;
  // The span covers exactly `count` items from the list's first item, so a count of 0 gives an
  // empty span.
  items = {monitor_items(list), static_cast<std::size_t>(list->count)};
  return true;
}

// Plain arrays of `n` items are valid when n fits the wrapper's list and
// every array is there.
bool arrays_fit(std::int32_t n, int most, std::initializer_list<const void*> arrays) {
  // A count of 0 is valid even when the arrays are null, because nothing will be read from or
  // written to them.
  if (n < 0 || n > most) return false;
  if (n == 0) return true;
  for (const void* array : arrays) {
    if (array == nullptr) return false;
  }
  return true;
}

}  // namespace

// A null list means no items of that kind. A null record or a negative count gives kErrBadArgument
// before anything is sent.
PLCLINK_API std::int32_t QorMonitorRead(OpenRecord* open, std::int16_t station,
                                        MonitorList* contacts, MonitorList* words) {
  std::span<MonitorItem> contact_items;
  std::span<MonitorItem> word_items;
  if (open == nullptr || !list_items(contacts, contact_items) || !list_items(words, word_items)) {
    return kErrBadArgument;
  }
  return monitor_read(*open, station, contact_items, word_items);
}

PLCLINK_API std::int32_t QorVBMonitorRead(OpenRecord* open, std::int16_t station, std::int32_t nc,
                                          const std::int32_t* kinds, const std::int32_t* numbers,
                                          std::int16_t* values, std::int32_t nw,
                                          const std::int32_t* wkinds,
                                          const std::int32_t* wnumbers, std::int16_t* wvalues,
                                          const std::int32_t* wbanks) {
  if (open == nullptr || !arrays_fit(nc, kMonitorArrayMost, {kinds, numbers, values}) ||
      !arrays_fit(nw, kMonitorArrayMost, {wkinds, wnumbers, wvalues, wbanks})) {
    return kErrBadArgument;
  }
  // With nothing to read, returns kOk without building a request or touching the line.
  if (nc == 0 && nw == 0) return kOk;
  MonitorListOf<kMonitorArrayMost> contacts{};
  MonitorListOf<kMonitorArrayMost> words{};
  // Contacts carry no bank (-1), and each word takes its bank from `wbanks`. Values start at 0 and
  // are filled in by the read.
  for (int i = 0; i < nc; ++i) contacts.items[i] = {kinds[i], numbers[i], 0, -1};
  for (int i = 0; i < nw; ++i) words.items[i] = {wkinds[i], wnumbers[i], 0, wbanks[i]};
  const int result = monitor_read(*open, station, {contacts.items, static_cast<std::size_t>(nc)},
                                  {words.items, static_cast<std::size_t>(nw)});
  // On failure the caller's value arrays are left as they were.
  if (result != kOk) return result;
  // Each value is cut to 16 bits for the caller's short array.
  for (int i = 0; i < nc; ++i) values[i] = static_cast<std::int16_t>(contacts.items[i].value);
  for (int i = 0; i < nw; ++i) wvalues[i] = static_cast<std::int16_t>(words.items[i].value);
  return kOk;
}

PLCLINK_API std::int32_t QorRandamRead(OpenRecord* open, std::int16_t station,
                                       MonitorList* items) {
  if (open == nullptr || items == nullptr) return kErrBadArgument;
  // The list's count passes through unchanged: random_read treats 0 as the port's default number
  // (or up to an item of kind -1) and rejects a negative count.
  return random_read(*open, station, monitor_items(items), items->count);
}

PLCLINK_API std::int32_t QorVBRandamRead(OpenRecord* open, std::int16_t station, std::int32_t n,
                                         const std::int32_t* kinds, const std::int32_t* numbers,
                                         std::int16_t* values) {
  if (open == nullptr || !arrays_fit(n, kRandomArrayMost, {kinds, numbers, values})) {
    return kErrBadArgument;
  }
  if (n == 0) return kOk;
  MonitorListOf<kRandomArrayMost> list{};
  list.count = n;
  for (int i = 0; i < n; ++i) list.items[i] = {kinds[i], numbers[i], 0, -1};
  const int result = random_read(*open, station, list.items, n);
  if (result != kOk) return result;
  // Stops at the first item whose kind is the end marker. random_read took no items from there on,
  // so the values at and after that index are left untouched.
  for (int i = 0; i < n && list.items[i].kind != kMonitorListEnd; ++i) {
    values[i] = static_cast<std::int16_t>(list.items[i].value);
  }
  return kOk;
}

PLCLINK_API std::int32_t QorRandamWrite(OpenRecord* open, std::int16_t station,
                                        MonitorList* items) {
  if (open == nullptr || items == nullptr) return kErrBadArgument;
  return random_write(*open, station, monitor_items(items), items->count);
}

PLCLINK_API std::int32_t QorVBRandamWrite(OpenRecord* open, std::int16_t station, std::int32_t n,
                                          const std::int32_t* kinds, const std::int32_t* numbers,
                                          const std::uint16_t* values) {
  if (open == nullptr || !arrays_fit(n, kRandomArrayMost, {kinds, numbers, values})) {
    return kErrBadArgument;
  }
  if (n == 0) return kOk;
  MonitorListOf<kRandomArrayMost> list{};
  list.count = n;
  // Each caller's 16-bit value goes into the item, and build_random_write later writes it as two
  // little-endian bytes.
  for (int i = 0; i < n; ++i) list.items[i] = {kinds[i], numbers[i], values[i], -1};
  return random_write(*open, station, list.items, n);
}
