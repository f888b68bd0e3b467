// The tables the sheet definitions fill and the collection reads: the word,
// bit and station-state items, the cell of every definition record, the
// file-request definitions, their counts and, for the Ethernet-thread mode,
// each station's section of the display table. They live in the data areas
// of the application, so their records keep the byte layout of the areas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "commonlib/device_kind.h"
#include "plctools/records.h"

namespace tavro {

#pragma pack(push, 1)

// One display item of the sheet: nine 16-bit fields.
struct SheetItem {
  std::int16_t record_index;  // the definition record, which also names its cell
  std::int16_t record_type;
  std::int16_t station;
  std::int16_t kind;          // DeviceKind
  std::int16_t number;        // contacts and events: word x 16 + bit
  std::int16_t format;        // display format of a word item
  std::int16_t word_count;
  std::int16_t definition;    // bit text, formula or message
  std::int16_t spare;         // a word item's extra word
};

struct ItemCell {
  std::int16_t first;
  std::int16_t second;
};

// One file-request definition of the sheet (141 words). Its first 272
// bytes are the FileRequest handed to the spreadsheet side.
struct SheetFileDefinition {
  std::int16_t station;        // word 0: the user file (1-600)
  std::int16_t cell[2];        // words 1, 2
  char file_name[258];         // words 3-131: "<user file>.<extension>"
  std::int16_t number;         // word 132
  std::int16_t event_number;   // word 133
  std::int16_t event_value;    // word 134: the user file's record quantity
  std::int16_t variant;        // word 135 (set when handed over)
  std::int16_t pending;        // word 136: 0 as read; a request of mode 1 waiting (see below)
  std::int16_t mode;           // word 137: 1 takes the user file's second value
  std::int16_t file_number;    // word 138: the number text of the record
  std::int16_t second_value;   // word 139: with mode 1, the user file's display event
  std::int16_t variant_flag;   // word 140: 1 for record type 6
};

#pragma pack(pop)

// A request of mode 1 goes to the spreadsheet side when the display event
// of its user file is on: it is then pending until handed over, and handed
// over until the spreadsheet side answers; the answer switches the event off.
namespace sheet_file_pending {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kWaiting = 1;
inline constexpr std::int16_t kHandedOver = 2;
}  // namespace sheet_file_pending

static_assert(sizeof(SheetItem) == 18);
static_assert(sizeof(ItemCell) == 4);
static_assert(sizeof(SheetFileDefinition) == 282);
static_assert(offsetof(SheetFileDefinition, file_name) == 6);
static_assert(offsetof(SheetFileDefinition, number) == 2 * 132);
static_assert(offsetof(SheetFileDefinition, variant) == 2 * 135);
static_assert(offsetof(SheetFileDefinition, mode) == 2 * 137);
static_assert(offsetof(SheetFileDefinition, variant_flag) == 2 * 140);

inline constexpr int kItemMax = 8192;
// Display items (contacts, events, words, station states) a sheet may
// define; the last display record closes the list.
inline constexpr int kDisplayItemMax = 8191;
inline constexpr int kSheetFileMax = 600;
inline constexpr int kRecordWordsMax = 17;  // values of one display record

struct SheetCounts {
  std::int16_t records = 0;  // the head's count
  std::int16_t bits = 0;
  std::int16_t words = 0;
  std::int16_t others = 0;
  std::int16_t files = 0;
};

// The item kinds read from no station: the link area's words and relays,
// and the events.
inline constexpr std::int16_t kLinkWordKind = commonlib::device_kind::m;
inline constexpr std::int16_t kLinkRelayKind = commonlib::device_kind::M;
inline constexpr std::int16_t kEventKind = commonlib::device_kind::V;

inline constexpr int kLastStation = plctools::kStations - 1;

// A station number the tables can be indexed by (0 to 254).
inline bool valid_station(int station) { return station >= 0 && station <= kLastStation; }

// Each station's part of the tables in the Ethernet-thread mode: where its
// display records begin (-1: none), how many words its word items read
// (link words count one each) and how many bit items a cycle of it serves
// (its own contacts, every event and every link relay).
struct StationSections {
  std::array<std::int16_t, plctools::kStations> base{};
  std::array<std::int16_t, plctools::kStations> words{};
  std::array<std::int16_t, plctools::kStations> bits{};
  std::array<std::int16_t, plctools::kStations> size{};  // records, the closing one included
};

// The item tables over the application's data areas.
struct SheetTables {
  std::span<SheetItem> word_items;
  std::span<SheetItem> bit_items;
  std::span<SheetItem> other_items;
  std::span<ItemCell> cells;
  std::span<SheetFileDefinition> files;
  SheetCounts counts;
  StationSections sections;

  std::span<const SheetItem> words() const { return word_items.first(static_cast<std::size_t>(counts.words)); }
  std::span<const SheetItem> bits() const { return bit_items.first(static_cast<std::size_t>(counts.bits)); }
  std::span<const SheetItem> others() const { return other_items.first(static_cast<std::size_t>(counts.others)); }
  std::span<const SheetFileDefinition> file_definitions() const {
    return files.first(static_cast<std::size_t>(counts.files));
  }
  std::span<SheetFileDefinition> file_definitions() { return files.first(static_cast<std::size_t>(counts.files)); }
};

// Tables of the full sizes that hold their own records, for a reader
// outside the application (its tests and fuzz target).
struct OwnedSheetTables {
  std::vector<SheetItem> words = std::vector<SheetItem>(kItemMax);
  std::vector<SheetItem> bits = std::vector<SheetItem>(kItemMax);
  std::vector<SheetItem> others = std::vector<SheetItem>(kItemMax);
  std::vector<ItemCell> cells = std::vector<ItemCell>(kItemMax);
  std::vector<SheetFileDefinition> files = std::vector<SheetFileDefinition>(kSheetFileMax);
  SheetTables tables() {
    SheetTables t;
    t.word_items = words;
    t.bit_items = bits;
    t.other_items = others;
    t.cells = cells;
    t.files = files;
    return t;
  }
};

}  // namespace tavro
