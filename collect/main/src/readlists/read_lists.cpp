/*
 * Reads the values of PLC device items into the items themselves. Word and bit items become
 * sorted, duplicate-free read keys, which are built once per wanted item list and kept in
 * ReadListCaches. The keys are then read as blocks of consecutive numbers or as list exchanges of
 * at most 16 keys. Bit items whose whole 16-bit relay word is wanted are read as that word and
 * split back into bits, while the others go in one list read. A failed read leaves its items
 * untouched, and the first failing code is the result.
 */
#include "readlists/read_lists.h"

#include <algorithm>
#include <unordered_map>

#include "plclink/codes.h"
#include "plctools/plctools.h"

namespace tavro {

namespace {

constexpr int kListExchangeMax = 16;
constexpr int kBitsPerWord = 16;
constexpr int kRelayWordMask = 0xFFF;
constexpr std::uint16_t kWholeWord = 0xFFFF;
constexpr std::int16_t kNoBank = -1;

// The kind goes in the high 32 bits and the number in the low 32, so one list result reaches every
// item with that kind and number.
std::int64_t key_of(const DeviceReadItem& item) {
  return (static_cast<std::int64_t>(item.kind) << 32) | static_cast<std::uint32_t>(item.number);
}

// The relay kind of a word form (30 to 33), else the kind itself.
int bit_kind_of(int kind) {
  if (kind >= plclink::kDeviceWL && kind <= plclink::kDeviceWX) return kind - plclink::kDeviceWL;
  return kind;
}

// PlcReadList's `fewest_frames`: read command 1 asks for one exchange per
// device.
std::int16_t fewest_frames(std::int16_t read_command) { return read_command != 1 ? 1 : 0; }

// The code of a read made of several exchanges: the first failure stays,
// so that a later exchange that succeeds never hides it (the caller would
// take the items of the failed one as read).
void keep_failure(std::int16_t& kept, std::int16_t code) {
  if (kept == 0) kept = code;
}

// One exchange reads count consecutive words starting at first; the values reach the items only
// when the read returns 0.
std::int16_t read_block(const PlcTarget& t, std::span<DeviceReadItem> items, int kind, int first, int count,
                        bool bit_mode) {
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(count), 0);
  const std::int16_t code =
      PlcReadWords(t.work, t.open, t.station, static_cast<std::int16_t>(kind), static_cast<std::int16_t>(first),
                   kNoBank, static_cast<std::int16_t>(count), buffer.data());
  if (code == 0) AssignReadValues(items, buffer, kind, first, bit_mode);
  return code;
}

// One list exchange of at most 16 keys; each entry's value goes to the
// items it stands for.
std::int16_t read_key_list(const PlcTarget& t, std::span<DeviceReadItem> items, std::span<const ReadKey> keys,
                           std::int16_t read_command, bool bit_mode) {
  std::vector<DeviceReadItem> entries;
  entries.reserve(keys.size());
  for (const ReadKey& key : keys) {
    // Relay keys go into the list as their word kind and other keys as they are. This list fills
    // PlcReadList's second list argument, whereas the single-bit read in ReadDeviceLists fills its
    // first.
    const int word_kind = relay_word_kind(key.kind);
    entries.push_back({word_kind >= 0 ? word_kind : key.kind, key.number, 0, 0});
  }
  ReadListBuffer buffer(entries);
  plctools::DeviceReadList* list = buffer.get();
  const std::int16_t code = PlcReadList(t.work, t.open, t.station, nullptr, list, fewest_frames(read_command));
  if (code == 0) {
    for (std::int32_t i = 0; i < list->count; ++i) {
      // Each value is narrowed to 16 bits and assigned as a one-word block at the entry's kind and
      // number.
      const std::int16_t value = static_cast<std::int16_t>(list->items[i].value);
      AssignReadValues(items, {&value, 1}, list->items[i].kind, list->items[i].number, bit_mode);
    }
  }
  return code;
}

}  // namespace

// The int32 storage covers read_list_bytes for n items, so the list header and its items share one
// owned buffer.
ReadListBuffer::ReadListBuffer(std::span<const DeviceReadItem> items)
    : storage_(plctools::read_list_bytes(static_cast<std::int32_t>(items.size())) / sizeof(std::int32_t)) {
  plctools::DeviceReadList* list = get();
  list->count = static_cast<std::int32_t>(items.size());
  std::copy(items.begin(), items.end(), list->items);
}

int relay_word_kind(int kind) {
  // Relay kinds L to X get their word form by adding kDeviceWL, which bit_kind_of undoes.
  if (kind >= plclink::kDeviceL && kind <= plclink::kDeviceX) return kind + plclink::kDeviceWL;
  return -1;
}

void BuildReadKeys(std::span<const DeviceReadItem> items, KeyList& keys) {
  // Keeps each kind's keys in ascending order and drops repeats: L5, L3, X1, L5 give L3, L5, X1. A
  // new kind is appended, so the keys of one kind stay adjacent, which ReadWordKeys relies on to
  // find runs.
  for (const DeviceReadItem& item : items) {
    auto at = std::find_if(keys.begin(), keys.end(), [&](const ReadKey& k) { return k.kind == item.kind; });
    while (at != keys.end() && at->kind == item.kind && at->number < item.number) ++at;
    if (at != keys.end() && at->kind == item.kind && at->number == item.number) continue;
    keys.insert(at, ReadKey{item.kind, item.number});
  }
}

void AssignReadValues(std::span<DeviceReadItem> items, std::span<const std::int16_t> values, int kind,
                      int first, bool bit_mode) {
  const int count = static_cast<int>(values.size());
  if (!bit_mode) {
    for (DeviceReadItem& item : items) {
      // Every item of this kind inside the block takes its value, repeated items included.
      if (item.kind == kind && item.number >= first && item.number < first + count) {
        item.value = values[static_cast<std::size_t>(item.number - first)];
      }
    }
    return;
  }
  const int relay = bit_kind_of(kind);
  for (DeviceReadItem& item : items) {
    if (item.kind != relay) continue;
    // Bit numbers compare as 16-bit values, as the items carry them.
    const auto number = static_cast<std::uint16_t>(item.number);
    // Bit 37 is word 2, bit 5, so a block with first 2 gives it (values[0] >> 5) & 1.
    const int word = number / kBitsPerWord;
    if (word < first || word >= first + count) continue;
    const auto bits = static_cast<std::uint16_t>(values[static_cast<std::size_t>(word - first)]);
    item.value = (bits >> (number % kBitsPerWord)) & 1;
  }
}

std::int16_t ReadWordKeys(std::span<DeviceReadItem> items, const KeyList& keys, const PlcTarget& target,
                          const ReadListSettings& settings, bool bit_mode) {
  std::int16_t code = 0;
  KeyList singles;
  std::size_t last_run_length = 0;
  for (std::size_t start = 0; start < keys.size();) {
    std::size_t end = start + 1;
    while (end < keys.size() && keys[end].kind == keys[start].kind &&
           keys[end].number == keys[end - 1].number + 1) {
      ++end;
    }
    const std::size_t length = end - start;
    const bool last = end == keys.size();
    last_run_length = length;
    // Under read command 0, a run shorter than succession joins the singles; under any other
    // command every run is read as a block. With succession 3 and command 0, numbers 1-4, 10, 11
    // and 20 of one kind give one block 1-4 and one list exchange of 10, 11 and 20.
    if (length >= 2) {
      if (static_cast<std::int64_t>(length) >= settings.succession || settings.read_command != 0) {
        keep_failure(code, read_block(target, items, keys[start].kind, keys[start].number,
                                      static_cast<int>(length), bit_mode));
      } else {
        singles.insert(singles.end(), keys.begin() + static_cast<std::ptrdiff_t>(start),
                       keys.begin() + static_cast<std::ptrdiff_t>(end));
      }
    } else if (settings.read_command != 0 && !last) {
      keep_failure(code, read_block(target, items, keys[start].kind, keys[start].number, 1, bit_mode));
    } else {
      singles.push_back(keys[start]);
    }
    start = end;
  }
  if (last_run_length == 1 && singles.size() == 1) {
    keep_failure(code, read_block(target, items, singles[0].kind, singles[0].number, 1, bit_mode));
    return code;
  }
  for (std::size_t at = 0; at < singles.size(); at += kListExchangeMax) {
    const std::size_t n = std::min<std::size_t>(kListExchangeMax, singles.size() - at);
    keep_failure(code, read_key_list(target, items, std::span<const ReadKey>(singles).subspan(at, n),
                                     settings.read_command, bit_mode));
  }
  return code;
}

namespace {

// Item order and repeats are kept, so the same items in another order make a second cache entry.
KeyList wanted_of(std::span<const DeviceReadItem> items) {
  KeyList wanted;
  wanted.reserve(items.size());
  for (const DeviceReadItem& item : items) wanted.push_back({item.kind, item.number});
  return wanted;
}

// The bit keys grouped by relay word: a whole word of a relay kind becomes
// one word key, every other wanted bit a single entry.
ReadListCaches::BitKeys build_bit_keys(std::span<const DeviceReadItem> bits) {
  ReadListCaches::BitKeys cache;
  KeyList keys;
  BuildReadKeys(bits, keys);
  // Keys of one kind and one word gather into a mask. L16 to L31, all wanted, give mask 0xFFFF and
  // one word key (L's word kind, 1). L32 and L35 give bits 0 and 3 and come back as the singles 32
  // and 35.
  for (std::size_t i = 0; i < keys.size();) {
    const int kind = keys[i].kind;
    const int word = (keys[i].number >> 4) & kRelayWordMask;
    std::uint16_t mask = 0;
    for (; i < keys.size() && keys[i].kind == kind && ((keys[i].number >> 4) & kRelayWordMask) == word; ++i) {
      mask = static_cast<std::uint16_t>(mask | (1u << (keys[i].number % kBitsPerWord)));
    }
    // Timer and counter contacts are never read as words, and only the
    // relays have a word form a PLC reads.
    const int word_kind = relay_word_kind(kind);
    if (mask == kWholeWord && word_kind >= 0) {
      cache.word_keys.push_back({word_kind, word});
      continue;
    }
    for (int bit = 0; bit < kBitsPerWord; ++bit) {
      if ((mask >> bit) & 1) cache.single_bits.push_back({kind, word * kBitsPerWord + bit, 0, 0});
    }
  }
  return cache;
}

}  // namespace

std::int16_t ReadDeviceLists(std::span<DeviceReadItem> words, std::span<DeviceReadItem> bits,
                             const PlcTarget& target, const ReadListSettings& settings, ReadListCaches& caches) {
  if (!words.empty()) {
    KeyList wanted = wanted_of(words);
    // Keys are built only on the first read of a wanted list. A failed word read returns at once,
    // so no bit is read.
    auto found = caches.word_keys.find(wanted);
    if (found == caches.word_keys.end()) {
      KeyList keys;
      BuildReadKeys(words, keys);
      found = caches.word_keys.emplace(std::move(wanted), std::move(keys)).first;
    }
    const std::int16_t code = ReadWordKeys(words, found->second, target, settings, false);
    if (code != 0) return code;
  }
  if (bits.empty()) return 0;
  KeyList wanted = wanted_of(bits);
  auto found = caches.bit_keys.find(wanted);
  if (found == caches.bit_keys.end()) found = caches.bit_keys.emplace(std::move(wanted), build_bit_keys(bits)).first;
  const ReadListCaches::BitKeys& cache = found->second;
  std::int16_t code = 0;
  // Whole words are read in bit mode so their values split back into the bit items. A failure here
  // stays the result even if the single bits then read correctly.
  if (!cache.word_keys.empty()) code = ReadWordKeys(bits, cache.word_keys, target, settings, true);
  if (!cache.single_bits.empty()) {
    ReadListBuffer buffer(cache.single_bits);
    plctools::DeviceReadList* list = buffer.get();
    const std::int16_t list_code =
        PlcReadList(target.work, target.open, target.station, list, nullptr, fewest_frames(settings.read_command));
    keep_failure(code, list_code);
    if (list_code == 0) {
      std::unordered_map<std::int64_t, std::int32_t> read;
      // Results are indexed by kind and number, so each bit item, repeated ones too, takes the
      // value read for it; an item absent from the result keeps its old value.
      for (std::int32_t i = 0; i < list->count; ++i) read[key_of(list->items[i])] = list->items[i].value;
      for (DeviceReadItem& item : bits) {
        if (auto found = read.find(key_of(item)); found != read.end()) item.value = found->second;
      }
    }
  }
  return code;
}

}  // namespace tavro
