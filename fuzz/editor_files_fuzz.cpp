// The settings files of the editors as users keep and exchange them:
// whatever the bytes, the reader gives whole records behind a head, and a
// rewrite of what it read reads back the same records; each sound record
// goes through its list line and back, and a second round trip changes
// nothing (the first trims the texts and cuts what is no character).
#include <cstdlib>

#include "editorshared/settings_file.h"
#include "fuzz_input.h"
#include "records/sound_codec.h"

namespace {

constexpr std::size_t kRecordsChecked = 40;

void settings_file(std::string_view bytes, std::size_t record_size) {
  const editorshared::ParsedSettings parsed = editorshared::parse_settings(bytes, record_size);
  if (parsed.records.size() != parsed.record_count * record_size) std::abort();
  if (editorshared::kHeadBytes + parsed.records.size() > bytes.size() && !parsed.records.empty())
    std::abort();
  const std::string again = editorshared::compose_settings(parsed.records, bytes);
  if (again.size() < bytes.size()) std::abort();  // the bytes behind the records stay
  const editorshared::ParsedSettings reread = editorshared::parse_settings(again, record_size);
  if (!reread.version_matches || reread.records.substr(0, parsed.records.size()) != parsed.records)
    std::abort();
}

void sound_lines(std::string_view bytes, int network_type) {
  const soundevents::SoundCodec codec([](std::string_view) { return false; });
  const editorshared::ParsedSettings parsed =
      editorshared::parse_settings(bytes, codec.record_size());
  for (std::size_t i = 0; i < parsed.record_count && i < kRecordsChecked; ++i) {
    const std::string_view record =
        parsed.records.substr(i * codec.record_size(), codec.record_size());
    const std::string line = codec.line_of(record, i, network_type);
    if (line.size() != soundevents::kLineBytes) std::abort();
    const bool enabled = codec.enabled(record);
    const std::string read = codec.record_of(line, enabled);
    if (read.size() != codec.record_size() || codec.enabled(read) != enabled) std::abort();
    // What was read once is what the file keeps: it survives the line.
    const std::string line_again = codec.line_of(read, i, network_type);
    if (codec.record_of(line_again, enabled) != read) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int network_type = in.flag() ? 4 : 2;
  const std::string_view bytes = in.rest();
  settings_file(bytes, sizeof(settingsfiles::SoundRecord));
  settings_file(bytes, 4);
  sound_lines(bytes, network_type);
  return 0;
}
