// The frames and replies of the monitor reads and of random access, as pure
// functions: the registration slots of one page, the reading of the "#MG"
// reply, the binary random-access request and the reading of its reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "plclink/monitor.h"

namespace plclink {

// ---------------------------------------------------------------------------
// Monitor reads.

// The request's data area: six word slots, then six contact slots, 120
// bytes each (an empty slot begins with NUL).
inline constexpr std::size_t kMonitorSlotSize = 120;
inline constexpr int kMonitorSlotsPerList = 6;
inline constexpr std::size_t kMonitorContactSlotsAt = kMonitorSlotSize * kMonitorSlotsPerList;
inline constexpr std::size_t kMonitorSlotBytes = 2 * kMonitorContactSlotsAt;  // 1440

// Names per slot: 20 contacts; 16 words in the short form, 12 in the long.
inline constexpr int kContactsPerSlot = 20;
inline constexpr int kWordsPerSlot = 16;
inline constexpr int kLongWordsPerSlot = 12;

// Page sizes: what one request registers and reads.
struct MonitorPage {
  int contacts;
  int words;
};
inline constexpr MonitorPage kSmallMonitorPage{80, 16};
inline constexpr MonitorPage kLargeMonitorPage{112, 63};

// The most data a "#MG" reply carries: 28 characters of contacts (14 bytes,
// 112 contacts) and 252 of words (63).
inline constexpr std::size_t kMonitorContactCharsMost = 28;
inline constexpr std::size_t kMonitorWordCharsMost = 252;

// The number of pages of two lists.
int monitor_page_count(int contacts, int words, const MonitorPage& page);

// True when the word list names any bank above 0 of kind 10 (FL): every
// word slot then uses "#EX00MD00" and the long names.
bool monitor_needs_long_names(std::span<const MonitorItem> words);

// Writes the slots of one page into `area` (kMonitorSlotBytes, cleared
// first): the word slots of `words` and the contact slots of `contacts`
// (padded with R0000 to a multiple of 8). False, with the area cleared,
// when an item has no frame name or a slot would overflow.
bool build_monitor_slots(std::span<char> area, int station, std::span<const MonitorItem> contacts,
                         std::span<const MonitorItem> words, bool long_names);

// What a "#MG" reply holds.
struct MonitorValues {
  std::size_t contact_chars = 0;  // L1
  std::size_t word_chars = 0;     // L2
  std::uint8_t contact_bytes[kMonitorContactCharsMost / 2] = {};
  std::int16_t words[kMonitorWordCharsMost / 4] = {};
  bool empty() const { return contact_chars == 0 && word_chars == 0; }
};

// Reads a "$" reply (as the reply area holds it): 0, -10025 / -10026 for a
// length over its most, -10099 for a reply that is shorter than its
// lengths say or holds characters that are not hexadecimal.
int parse_monitor_reply(std::string_view reply, MonitorValues& values);

// True when the values are those of a page of `contacts` contacts and
// `words` words as build_monitor_slots registers it: the contacts padded to
// a multiple of 8, two characters a byte, and four characters a word. The
// answer to another page (or another station's registration) has other
// lengths.
bool monitor_values_fit(const MonitorValues& values, std::size_t contacts, std::size_t words);

// Sets the page's contacts (8 per byte, lowest bit first) and words from
// the values, as far as both go.
void store_monitor_values(const MonitorValues& values, std::span<MonitorItem> contacts,
                          std::span<MonitorItem> words);

// ---------------------------------------------------------------------------
// Random access.

inline constexpr std::uint8_t kRandomLead = 0x80;
inline constexpr std::uint8_t kRandomRead = 0x54;   // "T"
inline constexpr std::uint8_t kRandomWrite = 0x56;  // "V"
inline constexpr std::uint8_t kRandomSuccess = 0xFF;
inline constexpr std::size_t kRandomHeadBytes = 4;
inline constexpr std::size_t kRandomReadItemBytes = 3;
inline constexpr std::size_t kRandomWriteItemBytes = 5;
// What a board frame carries, the request's data and the reply read alike.
inline constexpr std::size_t kRandomFrameBytes = 2050;
inline constexpr int kRandomKindLast = 10;

// Item counts when the list's count is 0.
inline constexpr int kRandomReadDefaultBoardP = 38;
inline constexpr int kRandomReadDefaultBoardH = 125;
inline constexpr int kRandomWriteDefaultBoardP = 22;
inline constexpr int kRandomWriteDefaultBoardH = 408;

// Bit devices are read by the word that holds them.
bool random_bit_kind(int kind);

// The items a random access takes: up to `count` (when above 0) or
// `default_count`, stopping at an item of kind -1. `ends_with_marker` says
// whether an item of kind -1 stopped it.
struct RandomItems {
  int count = 0;
  bool ends_with_marker = false;
};
RandomItems take_random_items(const MonitorItem* items, int list_count, int default_count);

// The request data; its length, or 0 when it does not fit `out`.
std::size_t build_random_read(std::span<std::uint8_t> out, std::span<const MonitorItem> items);
std::size_t build_random_write(std::span<std::uint8_t> out, std::span<const MonitorItem> items);

// The status byte of a reply.
std::uint8_t random_status(std::span<const std::uint8_t> reply);

// True when a read's reply carries exactly `items` values, as many as its
// request asked for: an answer with another count is another request's.
bool random_values_fit(std::span<const std::uint8_t> reply, std::size_t items);

// A read's reply with the success status: sets the items' values (bit
// (number % 16) of the word for bit kinds, else the word as a signed
// value); the number of values taken (never more than the items, nor more
// than the reply holds).
int store_random_values(std::span<const std::uint8_t> reply, std::span<MonitorItem> items);

}  // namespace plclink
