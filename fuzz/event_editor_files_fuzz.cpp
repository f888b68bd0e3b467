// The event editors' settings files as users keep and exchange them (file
// triggers, macros, weekly and interval timers, event start-up): each
// record of a file goes through its list line and back (the reading puts
// right what names no device, trims the texts and cuts what is no
// character), and what was read once survives a second round trip
// unchanged: the file an editor saves is the file it reads again.
#include <cstdlib>
#include <string>

#include "editorshared/settings_file.h"
#include "editorshared/trigger_form.h"
#include "fuzz_input.h"
#include "records/filetrig_codec.h"
#include "records/interval_codec.h"
#include "records/macro_codec.h"
#include "records/trigger_codec.h"
#include "records/weekly_codec.h"

namespace {

constexpr std::size_t kRecordsChecked = 40;

// Every record through its line twice; `line_bytes` is the line's size (0:
// any).
void round_trips(const editorshared::LineCodec& codec, std::string_view bytes, int network_type,
                 std::size_t line_bytes) {
  const editorshared::ParsedSettings parsed =
      editorshared::parse_settings(bytes, codec.record_size());
  for (std::size_t i = 0; i < parsed.record_count && i < kRecordsChecked; ++i) {
    const std::string_view record =
        parsed.records.substr(i * codec.record_size(), codec.record_size());
    const std::string line = codec.line_of(record, i, network_type);
    if (line_bytes != 0 && line.size() != line_bytes) std::abort();
    const bool enabled = codec.enabled(record);
    const std::string read = codec.record_of(line, enabled);
    if (read.size() != codec.record_size() || codec.enabled(read) != enabled) std::abort();
    const std::string line_again = codec.line_of(read, i, network_type);
    if (codec.record_of(line_again, enabled) != read) std::abort();
    // The export form holds the record's fields (velmo's is 2 bytes longer).
    if (codec.export_record(read).size() < codec.record_size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t which = in.byte();
  const int network_type = in.flag() ? 4 : 2;
  const std::string_view bytes = in.rest();
  switch (which % 5) {
    case 0:
      round_trips(evfiletrig::FileTriggerCodec(), bytes, network_type,
                  editorshared::kTriggerLineBytes);
      break;
    case 1:
      round_trips(macroevents::MacroCodec(), bytes, network_type, editorshared::kTriggerLineBytes);
      break;
    case 2:
      round_trips(weektimer::WeeklyCodec(
                      {{"P", "LEVEL"}, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}}),
                  bytes, network_type, weektimer::kLineBytes);
      break;
    case 3:
      round_trips(velmo::IntervalCodec({"P", "L"}), bytes, network_type, 0);
      break;
    default:
      round_trips(trigevents::TriggerCodec({"OFF -> ON ", "ON  -> OFF", ""}), bytes, network_type,
                  trigevents::kLineBytes);
      break;
  }
  return 0;
}
