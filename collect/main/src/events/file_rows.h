// The pure pieces of the file processes: a process record and its user
// file taken apart (counts clamped to what a record holds), the index of
// a process's device items, a value row as CSV text, and the rewrites of a
// value file and of W_FILE.LOG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "settingsfiles/file_process_file.h"
#include "settingsfiles/user_file_file.h"

namespace tavro {

inline constexpr int kItemWordsMax = 16;

// One indexed device item of a process (W_FSRITR.PLC).
#pragma pack(push, 1)
struct IndexItem {
  std::int16_t position;  // the item's place in the process record
  std::int16_t station;
  std::int16_t kind;
  std::int16_t number;
  std::int16_t word_count;
  std::int16_t data_type;
  std::int16_t conversion;
};
struct IndexBlock {
  std::int16_t count;
  IndexItem items[settingsfiles::kProcessItems];
};
#pragma pack(pop)
static_assert(sizeof(IndexItem) == 14);
static_assert(sizeof(IndexBlock) == 3586);
inline constexpr std::size_t kIndexFileSize = sizeof(IndexBlock) * settingsfiles::kFileProcessCount;

// A process record from its bytes (nullopt when short); `clamped` tells
// that an item count above 256 or a word count above 16 was cut.
struct ProcessView {
  settingsfiles::ProcessRecord record;
  bool clamped = false;
};
std::optional<ProcessView> parse_process(std::string_view bytes);

// A user-file definition from its bytes (nullopt when short); the column
// count is cut to the columns a definition holds.
std::optional<settingsfiles::UserFileDefinition> parse_user_file(std::string_view bytes);

// An index block from its bytes (nullopt when short), its count cut to the
// items a block holds.
std::optional<IndexBlock> parse_index_block(std::string_view bytes);

// The value of one device item of a run.
struct ItemValue {
  std::int16_t position = -1;
  double value = 0;
  std::string text;  // message or characters
};

// One CSV row: the columns of the user file filled from the process items
// and their values, ending in CR LF.
std::string FormatValueRow(const settingsfiles::UserFileDefinition& user,
                           const settingsfiles::ProcessRecord& process,
                           const std::vector<ItemValue>& values, const platform::LocalTime& now,
                           std::int16_t language);

// The characters of words: two a word, in the order the language and the
// ShiftJisReverse setting give, up to the first NUL.
std::string WordCharacters(const std::vector<std::int16_t>& words, std::int16_t language,
                           bool shift_jis_reverse);

// A value file with `row` (ending in CR LF) added at the limit: write order
// 0 puts it first and drops the last line, any other order drops the first
// line and puts it last.
std::string InsertRowWithLimit(std::string_view old, std::string_view row, std::int16_t order);
// The lines of a text (a last line without its end counts).
int CountLines(std::string_view text, int most);

inline constexpr std::size_t kFileLogLineBytes = 62;
inline constexpr int kFileLogLines = 1000;
// W_FILE.LOG with `line` (ending in CR LF) first and at most 1000 lines.
std::string PrependFileLog(std::string_view old, std::string_view line);
std::string FileLogLine(const platform::LocalTime& now, const std::string& text);

}  // namespace tavro
