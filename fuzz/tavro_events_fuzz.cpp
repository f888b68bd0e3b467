// The main program's readers of the event files: timers, event start-up,
// macros, sounds, application starts and file triggers. Whatever the
// bytes, a reader gives a known code and no more entries than the file
// holds; a process, its user file and index block give a row that ends
// its line.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "events/event_readers.h"
#include "events/file_rows.h"
#include "fuzz_input.h"

namespace {

// Holds for any reader's result that has a code and entries: the code must lie between
// kEventsVersion and kEventsRead inclusive, and the entries may not outnumber most, the size of
// that reader's table.
template <typename Read>
void check(const Read& read, std::size_t most) {
  if (read.code < tavro::kEventsVersion || read.code > tavro::kEventsRead) std::abort();
  if (read.entries.size() > most) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // The low three bits pick the reader through selector % 8, and bit 7 takes the file away; for
  // example, 0x83 runs the macro reader with no file at all.
  const std::uint8_t selector = input.byte();
  // Passed as the second argument of the readers that take one; in the default case it chooses 0
  // or 1 for both row formatting and row insertion.
  const bool flag = input.flag();
  std::optional<std::string> bytes(std::string(input.rest()));
  // An empty optional stands for a missing file, so each reader is also run on that path and must
  // still return a known code.
  if (selector & 0x80) bytes.reset();
  switch (selector % 8) {
    case 0:
      check(tavro::parse_weekly_timers(bytes), settingsfiles::kWeeklyCount);
      break;
    case 1:
      check(tavro::parse_interval_timers(bytes), settingsfiles::kIntervalCount);
      break;
    case 2: {
      const auto read = tavro::parse_event_triggers(bytes, flag);
      check(read, settingsfiles::kEventTriggerMax);
      for (const auto& entry : read.entries) {
        // Each trigger's word must lie between 0 and 4095, and its sheet name may be at most 31
        // bytes.
        if (entry.word < 0 || entry.word > 4095 || entry.sheet_name.size() > 31) std::abort();
      }
      break;
    }
    case 3:
      check(tavro::parse_macros(bytes, flag), settingsfiles::kMacroMax);
      break;
    case 4: {
      const auto read = tavro::parse_sounds(bytes, flag);
      check(read, settingsfiles::kSoundMax);
      for (const auto& entry : read.entries) {
        if (entry.path.size() > 256) std::abort();
      }
      break;
    }
    case 5: {
      const auto read = tavro::parse_app_starts(bytes, flag);
      check(read, settingsfiles::kAppStartCount);
      for (const auto& entry : read.entries) {
        if (entry.program.size() > 258 || entry.arguments.size() > 258) std::abort();
      }
      break;
    }
    case 6:
      check(tavro::parse_file_triggers(bytes, flag), settingsfiles::kFileTriggerCount);
      break;
    default: {
      // A process, its user file and its index block, and the row they make.
      const std::string all = bytes.value_or(std::string{});
      const auto process = tavro::parse_process(all);
      // The user file is read from the bytes after the seventh, so one input feeds two readers at
      // different offsets; any input of seven bytes or fewer gives it an empty view.
      const auto user = tavro::parse_user_file(all.size() > 7 ? std::string_view(all).substr(7)
                                                              : std::string_view{});
      const auto block = tavro::parse_index_block(all);
      if (process) {
        if (process->record.item_count < 0 ||
            process->record.item_count > settingsfiles::kProcessItems)
          std::abort();
        for (const auto& item : process->record.items) {
          if (item.word_count > tavro::kItemWordsMax) std::abort();
        }
      }
      if (block && (block->count < 0 || block->count > settingsfiles::kProcessItems)) std::abort();
      if (process && user) {
        std::vector<tavro::ItemValue> values;
        if (block) {
          // Builds one value per index block item, at that item's position, with a fixed 1.5 and
          // "x".
          for (int i = 0; i < block->count; ++i)
            values.push_back({block->items[i].position, 1.5, "x"});
        }
        const std::string row = tavro::FormatValueRow(*user, process->record, values,
                                                      {2026, 1, 2, 3, 4, 5}, flag ? 0 : 1);
        // However the inputs look, a formatted row must end with CRLF.
        if (row.size() < 2 || row.compare(row.size() - 2, 2, "\r\n") != 0) std::abort();
        // Inserts into at most the first 4096 bytes of the input, which keeps each run small.
        const std::string inserted =
            tavro::InsertRowWithLimit(all.substr(0, 4096), row, flag ? 0 : 1);
        // The result is discarded; the call only has to return without crashing.
        static_cast<void>(tavro::PrependFileLog(inserted, tavro::FileLogLine({}, row)));
      }
      break;
    }
  }
  return 0;
}
