/*
 * Turns the records of a sheet definitions file into the tables that drive a sheet. Reader takes
 * the records in file order, sends each by type to the bit, word, other or file table and stores
 * the cells of each display item. Device kinds, word ranges and user file heads come from the
 * optional SheetLookups callbacks: without word_kind no word item is taken, without word_highest
 * words are not range-checked, and a dropped item is reported only through out_of_range. After
 * reading, the bit and word items are sorted by LvExcelSheetDataSort, and compute_station_sections
 * lays out one section per station from the counts.
 */
#include "sheet/sheet_definitions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "commonlib/device_address.h"
#include "settingsfiles/sheet_definitions_file.h"

namespace tavro {

namespace {

using settingsfiles::SheetDefinitionRecord;
using settingsfiles::SheetDefinitionsHead;
namespace record = settingsfiles::sheet_record;

bool is_link_item(const SheetItem& item) { return item.kind == kLinkWordKind || item.kind == kLinkRelayKind; }

// The two bytes of a file request's number text, read as the C library
// reads a number, without running past the field.
std::int16_t two_byte_number(const char (&field)[2]) {
  // Example: " 7" gives 7, "-3" gives -3, "12" gives 12, "1a" gives 1 and "ab" gives 0.
  std::size_t i = 0;
  while (i < 2 && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < 2 && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int value = 0;
  for (; i < 2 && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return static_cast<std::int16_t>(negative ? -value : value);
}

// The device letters of a word record: up to two bytes; a colon stands for
// nothing ("m:" is m).
std::string word_letters(const char (&field)[2]) {
  std::string letters;
  // ":x" also gives "x"; a NUL ends the letters early.
  for (char c : field) {
    if (c == '\0') break;
    if (c != ':') letters += c;
  }
  return letters;
}

// The DeviceKind of a contact (or, for events, V) letter.
std::optional<std::int16_t> bit_kind(char letter, bool event) {
  // The letter with the number 0 lets the device parser find the kind; only the kind is kept, and
  // any nonzero code gives none.
  const char text[3] = {letter, '0', '\0'};
  std::int16_t kind = 0;
  std::int32_t number = 0;
  const std::int16_t code =
      event ? commonlib_K_Get_Fmr(text, &kind, &number) : commonlib_K_Get_Device(text, &kind, &number);
  if (code != 0) return std::nullopt;
  return kind;
}

// Whether a contact or event number lies in its device's range. The letter
// R names the special relays too, which have a kind of their own.
bool bit_number_in_range(std::int16_t kind, std::int16_t number) {
  char text[COMMONLIB_DEVICE_TEXT_SIZE] = {};
  // V is checked by the event formatter, every other kind by the device formatter, and R is
  // checked again as a special relay before it counts as out of range.
  if (kind == commonlib::device_kind::V) return commonlib_K_Put_Fmr(text, kind, number) == 0;
  if (commonlib_K_Put_Device(text, kind, number) == 0) return true;
  return kind == commonlib::device_kind::R &&
         commonlib_K_Put_Device(text, commonlib::device_kind::R_SPECIAL, number) == 0;
}

std::string device_text(const std::string& letters, std::int16_t number, int words) {
  std::string text = letters + " " + std::to_string(number);
  // Example: ("D", 100, 3) gives "D 100, 3 words"; a single word gives "D 100".
  if (words > 1) text += ", " + std::to_string(words) + " words";
  return text;
}

class Reader {
 public:
  Reader(const SheetLookups& lookups, SheetTables& tables) : lookups_(lookups), t_(tables) {}

  // Display records count toward kDisplayItemMax when they are inactive or later dropped too, so
  // the count follows the file's records and not the items taken. File requests have a limit of
  // their own.
  void take(const SheetDefinitionRecord& r, int index) {
    switch (r.type) {
      case record::kContact:
      case record::kEvent:
        if (display_full()) return;
        // The contact M on station 0 is skipped before it counts.
        if (r.type == record::kContact && r.station == 0 && r.device[0] == 'M') return;
        ++displayed_;
        if (r.inactive == record::kInactive) return;
        add_bit(r, index);
        return;
      case record::kWord:
        if (display_full()) return;
        ++displayed_;
        if (r.inactive == record::kInactive) return;
        add_word(r, index);
        return;
      case record::kFileRequest:
      case record::kFileRequestVariant:
        if (t_.counts.files >= kSheetFileMax) return;
        add_file(r);
        return;
      // An inactive station on/off record is skipped without counting; a station state record is
      // never checked for inactive.
      case record::kStationOnOff:
        if (r.inactive == record::kInactive) return;
        [[fallthrough]];
      case record::kStationState:
        if (display_full()) return;
        ++displayed_;
        add_other(r, index);
        return;
      default:
        return;
    }
  }

 private:
  bool display_full() const { return displayed_ >= kDisplayItemMax; }

  // Display items need their station and a place in the cell table.
  bool place(const SheetDefinitionRecord& r, int index) {
    // The cells are stored before the kind and range checks, so a dropped item still leaves its
    // cells at its index.
    if (!valid_station(r.station) || index >= static_cast<int>(t_.cells.size())) return false;
    t_.cells[static_cast<std::size_t>(index)] = {r.cell1, r.cell2};
    return true;
  }

  static SheetItem item_of(const SheetDefinitionRecord& r, int index, std::int16_t kind) {
    SheetItem item{};
    item.record_index = static_cast<std::int16_t>(index);
    item.record_type = r.type;
    item.station = r.station;
    item.kind = kind;
    item.number = r.number;
    item.format = r.format;
    item.word_count = r.word_count;
    item.definition = r.definition;
    return item;
  }

  void add_bit(const SheetDefinitionRecord& r, int index) {
    if (!place(r, index)) return;
    const auto kind = bit_kind(r.device[0], r.type == record::kEvent);
    if (!kind) return;
    if (!bit_number_in_range(*kind, r.number)) {
      // Only a range failure is reported; an unknown letter is skipped silently.
      drop(index, device_text(std::string(1, r.device[0]), r.number, 1));
      return;
    }
    t_.bit_items[static_cast<std::size_t>(t_.counts.bits++)] = item_of(r, index, *kind);
  }

  void add_word(const SheetDefinitionRecord& r, int index) {
    if (!place(r, index)) return;
    const auto kind = lookups_.word_kind ? lookups_.word_kind(word_letters(r.device)) : std::nullopt;
    if (!kind) return;
    SheetItem item = item_of(r, index, *kind);
    // A display record holds 17 words.
    item.word_count = std::clamp<std::int16_t>(item.word_count, 1, kRecordWordsMax);
    const std::string letters = word_letters(r.device);
    const auto highest = lookups_.word_highest ? lookups_.word_highest(letters) : std::nullopt;
    // Example: with highest 99, number 98 and 3 words the last word is 100, above 99, so the item
    // is dropped. Without a highest there is no check.
    if (highest && (item.number < 0 || item.number + item.word_count - 1 > *highest)) {
      drop(index, device_text(letters, item.number, item.word_count));
      return;
    }
    item.spare = r.extra;
    t_.word_items[static_cast<std::size_t>(t_.counts.words++)] = item;
  }

  void add_other(const SheetDefinitionRecord& r, int index) {
    if (!place(r, index)) return;
    SheetItem item{};
    item.record_index = static_cast<std::int16_t>(index);
    item.record_type = r.type;
    item.station = r.station;
    item.definition = r.definition;
    t_.other_items[static_cast<std::size_t>(t_.counts.others++)] = item;
  }

  void add_file(const SheetDefinitionRecord& r) {
    SheetFileDefinition f{};
    f.station = r.station;
    f.cell[0] = r.cell1;
    f.cell[1] = r.cell2;
    const UserFileHead head = lookups_.user_file ? lookups_.user_file(r.station) : UserFileHead{};
    if (head.file_name[0] != '\0') {
      // "<name>.<extension>", cut to the field as a longer name would be.
      std::string name = std::string(head.file_name) + "." + std::string(1, r.device[1]);
      name.resize(std::min(name.size(), sizeof f.file_name - 1));
      std::memcpy(f.file_name, name.data(), name.size());
    }
    f.number = r.number;
    f.event_number = r.word_count;
    f.event_value = head.record_quantity;
    f.mode = r.format;
    // The same device field read as a two-character number.
    f.file_number = two_byte_number(r.device);
    // Only mode 1 takes the display event as its second value.
    if (f.mode == 1) f.second_value = head.display_event;
    f.variant_flag = r.type == record::kFileRequestVariant ? 1 : 0;
    t_.files[static_cast<std::size_t>(t_.counts.files++)] = f;
  }

  void drop(int index, const std::string& device) {
    if (lookups_.out_of_range) lookups_.out_of_range(index, device);
  }

  const SheetLookups& lookups_;
  SheetTables& t_;
  int displayed_ = 0;
};

}  // namespace

std::int16_t read_sheet_definitions(const std::optional<std::string>& file, const SheetLookups& lookups,
                                    SheetTables& tables) {
  // Everything is cleared first, so each return below leaves the tables in a known state; a base
  // of -1 means a station has no section.
  std::fill(tables.word_items.begin(), tables.word_items.end(), SheetItem{});
  std::fill(tables.bit_items.begin(), tables.bit_items.end(), SheetItem{});
  std::fill(tables.other_items.begin(), tables.other_items.end(), SheetItem{});
  std::fill(tables.cells.begin(), tables.cells.end(), ItemCell{});
  std::fill(tables.files.begin(), tables.files.end(), SheetFileDefinition{});
  tables.counts = {};
  tables.sections = {};
  tables.sections.base.fill(-1);

  // A missing file or one shorter than its head is unreadable; a count of 0 returns empty, with
  // records at 0.
  if (!file || file->size() < sizeof(SheetDefinitionsHead)) return kSheetUnreadable;
  SheetDefinitionsHead head{};
  std::memcpy(&head, file->data(), sizeof head);
  tables.counts.records = head.count;
  if (head.count == 0) return kSheetEmpty;

  Reader reader(lookups, tables);
  const std::size_t max_items =
      std::min({tables.word_items.size(), tables.bit_items.size(), tables.other_items.size()});
  for (int i = 0; i < head.count; ++i) {
    const std::size_t at = sizeof head + static_cast<std::size_t>(i) * sizeof(SheetDefinitionRecord);
    // A record past the end of the file returns at once, leaving the tables partly filled,
    // unsorted and without sections.
    if (at + sizeof(SheetDefinitionRecord) > file->size()) return kSheetUnreadable;
    SheetDefinitionRecord r{};
    std::memcpy(&r, file->data() + at, sizeof r);
    // Tables smaller than a sheet may define (a test's) take what fits.
    if (static_cast<std::size_t>(std::max({tables.counts.bits, tables.counts.words, tables.counts.others})) >=
        max_items) {
      break;
    }
    reader.take(r, i);
  }
  for (auto items : {tables.bit_items.first(static_cast<std::size_t>(tables.counts.bits)),
                     tables.word_items.first(static_cast<std::size_t>(tables.counts.words))}) {
    // A failed sort is reported through the callback and reading goes on with those items
    // unsorted.
    if (!LvExcelSheetDataSort(items) && lookups.sort_failed) lookups.sort_failed();
  }
  compute_station_sections(tables);
  return kSheetRead;
}

std::string definitions_name(std::string_view book, std::string_view sheet) {
  if (book.empty()) return std::string(sheet);
  return std::string(book) + "_" + std::string(sheet);
}

// Orders an index array by exchanges, then copies the items into their new places. Returns false
// only when the copy cannot be allocated, and then the items are left as they were.
bool LvExcelSheetDataSort(std::span<SheetItem> items) {
  const std::size_t n = items.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // b goes before a: when a is a link item, only a link item of a lower station; otherwise any
  // link item, any lower station or any event. Link items thus end up ahead of the rest.
  auto comes_first = [](const SheetItem& b, const SheetItem& a) {
    if (is_link_item(a)) return is_link_item(b) && b.station < a.station;
    return is_link_item(b) || b.station < a.station || b.kind == kEventKind;
  };
  for (std::size_t p = 0; p + 1 < n; ++p) {
    for (std::size_t q = p + 1; q < n; ++q) {
      // Only the indexes move here; the items move once, after the copy.
      if (comes_first(items[order[q]], items[order[p]])) std::swap(order[p], order[q]);
    }
  }
  std::vector<SheetItem> copy;
  try {
    copy.assign(items.begin(), items.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) items[i] = copy[order[i]];
  return true;
}

void compute_station_sections(SheetTables& t) {
  StationSections& s = t.sections;
  s = {};
  s.base.fill(-1);
  std::array<int, plctools::kStations> words{}, word_items{}, contacts{}, states{};
  int shared_bits = 0;  // link relays and events: every station's cycle serves them
  for (const SheetItem& item : t.words()) {
    if (!valid_station(item.station)) continue;
    const auto i = static_cast<std::size_t>(item.station);
    ++word_items[i];
    // A link word takes one word whatever its word_count.
    words[i] += item.kind == kLinkWordKind ? 1 : item.word_count;
  }
  for (const SheetItem& item : t.bits()) {
    if (item.kind == kLinkRelayKind || item.kind == kEventKind) {
      ++shared_bits;
    } else if (valid_station(item.station)) {
      ++contacts[static_cast<std::size_t>(item.station)];
    }
  }
  for (const SheetItem& item : t.others()) {
    if (valid_station(item.station)) ++states[static_cast<std::size_t>(item.station)];
  }
  int next = 0;
  for (std::size_t i = 0; i < s.base.size(); ++i) {
    // A station with no items of its own gets no section, even when shared bits exist.
    if (word_items[i] + contacts[i] + states[i] == 0) continue;
    // Its own records, the shared ones and the record that closes the list.
    const int size = word_items[i] + contacts[i] + shared_bits + states[i] + 1;
    // A station that does not fit is skipped, and a later, smaller one can still fit.
    if (next + size > kItemMax) continue;
    s.base[i] = static_cast<std::int16_t>(next);
    s.size[i] = static_cast<std::int16_t>(size);
    // The word total is clamped to the largest int16.
    s.words[i] = static_cast<std::int16_t>(std::min(words[i], 0x7FFF));
    s.bits[i] = static_cast<std::int16_t>(contacts[i] + shared_bits);
    next += size;
  }
}

}  // namespace tavro
