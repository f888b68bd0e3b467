/*
 * Builds and reads the frames of two kinds of PLC access as pure functions that share no state.
 * For monitor reads, build_monitor_slots writes text registration slots (each holding "%", the
 * station, a command and device names) into a 1440-byte area, word slots first and contact slots
 * after. parse_monitor_reply then decodes the "#MG" reply's hexadecimal contact bytes and words;
 * monitor_values_fit must confirm that the lengths match the page before store_monitor_values
 * copies the values into the items. For random access, build_random_read and build_random_write
 * produce a binary request (lead byte, operation, item count, then each item's kind, address and,
 * for writes, value), and the reply's status byte and little-endian value words are read back.
 */
#include "monitor/monitor_frames.h"

#include <algorithm>
#include <cstring>

#include "commands/command_template.h"
#include "devices/device_names.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

// For example, 13 contacts are registered as 16 names, so the reply carries 2 full bytes of
// contact bits.
constexpr int kContactPadding = 8;  // contacts go 8 to a byte of the reply
constexpr std::size_t kReplyLengthChars = 2;
constexpr std::size_t kContactLengthAt = 4;  // "$" and three characters first
constexpr std::size_t kWordChars = 4;

// Rounds up for positive `b`: for example, (13 + 8 - 1) / 8 = 2.
int ceil_div(int a, int b) { return (a + b - 1) / b; }

// Appends `text` to the slot; false when it would not leave room for the
// slot's NUL.
bool append(char* slot, std::size_t& used, std::string_view text) {
  // Using `>=` keeps one byte free, and build_monitor_slots has zeroed the area, so the slot's
  // text always ends with a NUL.
  if (used + text.size() >= kMonitorSlotSize) return false;
  std::memcpy(slot + used, text.data(), text.size());
  used += text.size();
  return true;
}

// Fails when the device has no frame name or when the name would overflow the slot.
bool append_name(char* slot, std::size_t& used, const MonitorItem& item, bool long_form) {
  DeviceText name;
  // Long names are all eight characters: a word without a bank is bank 0.
  const int bank = long_form ? std::max(item.bank, 0) : item.bank;
  if (!device_frame_name(item.kind, item.number, bank, long_form, name)) return false;
  return append(slot, used, name.view());
}

bool build_list(char* first_slot, int station, std::string_view command,
                std::span<const MonitorItem> items, int per_slot, int padded_count,
                bool long_form) {
  // Indices past the real items take this padding item, which is registered as an R0000 name.
  const MonitorItem padding{kDeviceR, 0, 0, -1};
  // For example, 112 contacts at 20 a slot need 6 slots and fit, while 63 words in the long form
  // need ceil(63 / 12) = 6 slots. Needing more than 6 fails the page.
  const int slots = ceil_div(padded_count, per_slot);
  if (slots > kMonitorSlotsPerList) return false;
  for (int s = 0; s < slots; ++s) {
    char* slot = first_slot + static_cast<std::size_t>(s) * kMonitorSlotSize;
    std::size_t used = 0;
    if (!append(slot, used, "%") || !append(slot, used, station_text(station).c_str()) ||
        !append(slot, used, command)) {
      return false;
    }
    // The last slot stops at the padded count: with 16 padded contacts, slot 0 holds indices 0 to
    // 15.
    const int end = std::min(padded_count, (s + 1) * per_slot);
    for (int i = s * per_slot; i < end; ++i) {
      const bool real = i < static_cast<int>(items.size());
      if (!append_name(slot, used, real ? items[static_cast<std::size_t>(i)] : padding,
                       long_form)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int monitor_page_count(int contacts, int words, const MonitorPage& page) {
  // The page count is whichever list needs more pages, with negative counts treated as 0. For
  // example, 100 contacts and 10 words on the small page (80, 16) give max(2, 1) = 2 pages, and
  // two empty lists give 0.
  return std::max(ceil_div(std::max(contacts, 0), page.contacts),
                  ceil_div(std::max(words, 0), page.words));
}

bool monitor_needs_long_names(std::span<const MonitorItem> words) {
  return std::any_of(words.begin(), words.end(),
                     [](const MonitorItem& w) { return w.kind == kDeviceFL && w.bank > 0; });
}

bool build_monitor_slots(std::span<char> area, int station, std::span<const MonitorItem> contacts,
                         std::span<const MonitorItem> words, bool long_names) {
  if (area.size() < kMonitorSlotBytes) return false;
  // Clearing the area first makes unused slots begin with NUL and terminates each slot's text.
  std::fill(area.begin(), area.end(), '\0');
  bool built = true;
  if (!words.empty()) {
    built = build_list(area.data(), station, long_names ? "#EX00MD00" : "#MD", words,
                       long_names ? kLongWordsPerSlot : kWordsPerSlot,
                       static_cast<int>(words.size()), long_names);
  }
  if (built && !contacts.empty()) {
    // The contact count is rounded up to a multiple of 8, so the padding names are registered too.
    const int padded = ceil_div(static_cast<int>(contacts.size()), kContactPadding) * kContactPadding;
    built = build_list(area.data() + kMonitorContactSlotsAt, station, "#MC", contacts,
                       kContactsPerSlot, padded, false);
  }
  // A failure part-way clears the area, so no partial slots are left to be sent.
  if (!built) std::fill(area.begin(), area.end(), '\0');
  return built;
}

int parse_monitor_reply(std::string_view reply, MonitorValues& values) {
  values = MonitorValues{};
  // The two hexadecimal characters at offset 4 give the length of the contact data in characters.
  const auto contact_chars = hex_field(reply, kContactLengthAt, kReplyLengthChars);
  if (!contact_chars) return kErrBadReply;
  // The limit of 28 characters keeps the decoding within the 14 bytes of `contact_bytes`.
  if (*contact_chars > kMonitorContactCharsMost) return kErrMonitorContactData;
  values.contact_chars = *contact_chars;
  std::size_t at = kContactLengthAt + kReplyLengthChars;
  for (std::size_t i = 0; i < values.contact_chars / 2; ++i) {
    const auto byte = hex_field(reply, at + 2 * i, 2);
    if (!byte) return kErrBadReply;
    values.contact_bytes[i] = static_cast<std::uint8_t>(*byte);
  }
  at += values.contact_chars;
  // The word length field follows directly after the contact data.
  const auto word_chars = hex_field(reply, at, kReplyLengthChars);
  if (!word_chars) return kErrBadReply;
  if (*word_chars > kMonitorWordCharsMost) return kErrMonitorWordData;
  values.word_chars = *word_chars;
  at += kReplyLengthChars;
  // Each word takes four characters, so a word_chars of 252 gives the 63 words that fill `words`.
  for (std::size_t i = 0; i < values.word_chars / kWordChars; ++i) {
    const auto word = low_first_word_field(reply, at + kWordChars * i);
    if (!word) return kErrBadReply;
    values.words[i] = static_cast<std::int16_t>(*word);
  }
  return kOk;
}

bool monitor_values_fit(const MonitorValues& values, std::size_t contacts, std::size_t words) {
  const auto padding = static_cast<std::size_t>(kContactPadding);
  const std::size_t contact_bytes = (contacts + padding - 1) / padding;
  // For example, 13 contacts and 3 words fit only a reply with contact_chars 4 (2 bytes) and
  // word_chars 12.
  return values.contact_chars == 2 * contact_bytes && values.word_chars == kWordChars * words;
}

void store_monitor_values(const MonitorValues& values, std::span<MonitorItem> contacts,
                          std::span<MonitorItem> words) {
  // Contact i is bit i % 8 of byte i / 8: contact 10, for example, is bit 2 of byte 1. Padding
  // bits beyond the real contacts are ignored.
  const std::size_t bits = values.contact_chars / 2 * 8;
  for (std::size_t i = 0; i < contacts.size() && i < bits; ++i) {
    contacts[i].value = (values.contact_bytes[i / 8] >> (i % 8)) & 1;
  }
  const std::size_t count = values.word_chars / kWordChars;
  for (std::size_t i = 0; i < words.size() && i < count; ++i) words[i].value = values.words[i];
}

bool random_bit_kind(int kind) {
  return (kind >= kDeviceL && kind <= kDeviceX) || kind == kDeviceSpecialR;
}

RandomItems take_random_items(const MonitorItem* items, int list_count, int default_count) {
  RandomItems taken;
  // `items` must be readable up to `most` entries, or up to the end marker if one comes first.
  const int most = list_count > 0 ? list_count : default_count;
  while (taken.count < most) {
    // The end marker itself is not counted among the items taken.
    if (items[taken.count].kind == kMonitorListEnd) {
      taken.ends_with_marker = true;
      break;
    }
    ++taken.count;
  }
  return taken;
}

namespace {

void put_u16(std::uint8_t* at, std::uint16_t value) {
  // Stores the value little-endian, low byte first.
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::size_t build_random(std::span<std::uint8_t> out, std::span<const MonitorItem> items,
                         std::uint8_t operation, std::size_t item_bytes) {
  // For example, 3 items make a read of 4 + 3 × 3 = 13 bytes or a write of 4 + 5 × 3 = 19 bytes. A
  // result of 0 tells callers that the request did not fit.
  const std::size_t length = kRandomHeadBytes + item_bytes * items.size();
  if (length > out.size() || items.size() > 0xFFFF) return 0;
  out[0] = kRandomLead;
  out[1] = operation;
  put_u16(&out[2], static_cast<std::uint16_t>(items.size()));
  std::uint8_t* at = &out[kRandomHeadBytes];
  for (const MonitorItem& item : items) {
    at[0] = static_cast<std::uint8_t>(item.kind);
    const bool read = operation == kRandomRead;
    // A read of a bit device asks for the word that holds it: number 35 is sent as word 2, and
    // store_random_values later takes bit 35 % 16 = 3 from that word.
    const int address = read && random_bit_kind(item.kind) ? item.number / 16 : item.number;
    put_u16(at + 1, static_cast<std::uint16_t>(address));
    // Only writes carry the value, in bytes 3 and 4 of the item.
    if (!read) put_u16(at + 3, static_cast<std::uint16_t>(item.value));
    at += item_bytes;
  }
  return length;
}

}  // namespace

std::size_t build_random_read(std::span<std::uint8_t> out, std::span<const MonitorItem> items) {
  return build_random(out, items, kRandomRead, kRandomReadItemBytes);
}

std::size_t build_random_write(std::span<std::uint8_t> out, std::span<const MonitorItem> items) {
  return build_random(out, items, kRandomWrite, kRandomWriteItemBytes);
}

std::uint8_t random_status(std::span<const std::uint8_t> reply) {
  // A reply of two bytes or fewer yields 0, which is never kRandomSuccess.
  return reply.size() > 2 ? reply[2] : 0;
}

namespace {

constexpr std::size_t kRandomCountAt = 3;
constexpr std::size_t kRandomValuesAt = 5;

std::size_t announced_values(std::span<const std::uint8_t> reply) {
  // The count is little-endian in bytes 3 and 4, so the reply must hold at least 5 bytes; both
  // callers check this first.
  return reply[kRandomCountAt] | reply[kRandomCountAt + 1] << 8;
}

}  // namespace

bool random_values_fit(std::span<const std::uint8_t> reply, std::size_t items) {
  if (reply.size() < kRandomValuesAt) return false;
  // Both the announced count and the bytes actually present must cover every item.
  return announced_values(reply) == items && (reply.size() - kRandomValuesAt) / 2 >= items;
}

int store_random_values(std::span<const std::uint8_t> reply, std::span<MonitorItem> items) {
  constexpr std::size_t kValuesAt = kRandomValuesAt;
  if (reply.size() < kValuesAt) return 0;
  const std::size_t announced = announced_values(reply);
  const std::size_t count =
      std::min({announced, items.size(), (reply.size() - kValuesAt) / 2});
  for (std::size_t i = 0; i < count; ++i) {
    const auto word =
        static_cast<std::uint16_t>(reply[kValuesAt + 2 * i] | reply[kValuesAt + 2 * i + 1] << 8);
    MonitorItem& item = items[i];
    // Bit kinds keep only bit (number % 16) of their word, while other kinds store the word as a
    // signed 16-bit value.
    item.value = random_bit_kind(item.kind) ? (word >> (static_cast<unsigned>(item.number) % 16)) & 1
                                            : static_cast<std::int16_t>(word);
  }
  return static_cast<int>(count);
}

}  // namespace plclink
