// The sheet definitions file <book>_<sheet>.DAT: a 32-byte head whose first
// word is the record count, then that many 32-byte records, one per linked
// cell or file-request definition. The reader fills the item tables from
// the file's bytes; it is pure but for the look-ups it is handed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sheet/sheet_tables.h"
#include "sheet/user_file_head.h"

namespace tavro {

// Results of LsExcelSheetRead.
inline constexpr std::int16_t kSheetRead = 0;
inline constexpr std::int16_t kSheetUnreadable = 1;
inline constexpr std::int16_t kSheetEmpty = 2;

// What a record names, resolved by the caller.
struct SheetLookups {
  // The DeviceKind of word device letters ("DT", "m"); nullopt when the
  // device table does not list them.
  std::function<std::optional<std::int16_t>(std::string_view letters)> word_kind;
  // The highest number of word device letters; nullopt (or no look-up):
  // not checked.
  std::function<std::optional<std::int16_t>(std::string_view letters)> word_highest;
  // The head of user file `number`.
  std::function<UserFileHead(int number)> user_file;
  // Told of each display record dropped because its device number, or the
  // last of its words, lies outside the device's range: its index (0-based)
  // and the device as "<letters> <number>" (", <n> words" when more than one).
  std::function<void(int index, const std::string& device)> out_of_range;
  // Told when a table could not be sorted (it keeps the order of the file).
  std::function<void()> sort_failed;
};

// Clears the tables and fills them from `file` (nullopt: it could not be
// opened). Records whose device cannot be parsed, display records of a
// station outside 0-254 or beyond the cell table, and display records
// whose device number (or last word) is outside the device's range, are
// dropped; the last are told to `out_of_range`, since reading them would
// fail every pass of their station.
std::int16_t read_sheet_definitions(const std::optional<std::string>& file, const SheetLookups& lookups,
                                    SheetTables& tables);

// The definitions name of a command: "<book>_<sheet>", or the sheet alone
// when the book is empty.
std::string definitions_name(std::string_view book, std::string_view sheet);

// LvExcelSheetDataSort: orders the items so that link words and link
// relays come first by station, then the others. An exchange sort whose
// rule is no strict order: kept as it is, since the collection's walk
// depends on the order it makes. False when the temporary copy could not
// be made (the table keeps its order).
bool LvExcelSheetDataSort(std::span<SheetItem> items);

// The Ethernet-thread mode's sections of the display table, from the tables.
void compute_station_sections(SheetTables& tables);

}  // namespace tavro
