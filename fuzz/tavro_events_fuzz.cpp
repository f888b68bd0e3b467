// The main program's readers of the event files: timers, event start-up,
// macros, sounds, application starts and file triggers. Whatever the
// bytes, a reader gives a known code and no more entries than the file
// holds.
#include <cstdlib>
#include <optional>
#include <string>

#include "events/event_readers.h"
#include "fuzz_input.h"

namespace {

template <typename Read>
void check(const Read& read, std::size_t most) {
  if (read.code < tavro::kEventsVersion || read.code > tavro::kEventsRead) std::abort();
  if (read.entries.size() > most) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  const bool flag = input.flag();
  std::optional<std::string> bytes(std::string(input.rest()));
  if (selector & 0x80) bytes.reset();
  switch (selector % 7) {
    case 0: check(tavro::parse_weekly_timers(bytes), settingsfiles::kWeeklyCount); break;
    case 1: check(tavro::parse_interval_timers(bytes), settingsfiles::kIntervalCount); break;
    case 2: {
      const auto read = tavro::parse_event_triggers(bytes, flag);
      check(read, settingsfiles::kEventTriggerMax);
      for (const auto& entry : read.entries) {
        if (entry.word < 0 || entry.word > 4095 || entry.sheet_name.size() > 31) std::abort();
      }
      break;
    }
    case 3: check(tavro::parse_macros(bytes, flag), settingsfiles::kMacroMax); break;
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
    default: check(tavro::parse_file_triggers(bytes, flag), settingsfiles::kFileTriggerCount); break;
  }
  return 0;
}
