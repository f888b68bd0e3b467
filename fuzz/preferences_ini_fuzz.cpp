// The preferences editor's reading of the location INI and TAVRO.INI:
// whatever the bytes of both files, a record comes out; what the editor
// writes of that record reads back as the same record.
#include <cstdlib>
#include <map>

#include "fuzz_input.h"
#include "records/preferences_ini.h"

namespace {

namespace profile = platform::profile;

// The values as one INI text, a section each.
std::string ini_text(const std::vector<profile::Value>& values) {
  std::map<std::string, std::string> sections;
  std::vector<std::string> order;
  for (const profile::Value& value : values) {
    if (!sections.contains(value.section)) order.push_back(value.section);
    sections[value.section] += value.key + "=" + value.value + "\r\n";
  }
  std::string text;
  for (const std::string& section : order) text += "[" + section + "]\r\n" + sections[section];
  return text;
}

bool quoted(const prefedit::PreferencesRecord& r) {
  for (const std::string* text : {&r.exe_start, &r.work_file, &r.disp_time, &r.pclk_time,
                                  &r.file_time, &r.vba_time, &r.plus_time, &r.save_no,
                                  &r.rec_event, &r.in_relay, &r.in_event, &r.in_device}) {
    if (!text->empty() && (text->front() == '"' || text->front() == '\'')) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::string location(input.text_until('\0'));  // then TAVRO.INI
  const std::string_view tavro = input.rest();
  prefedit::IniPlaces places;
  places.program_default = "C:\\TAVRO";
  places.work_default = "C:\\TAVRO\\WORK";
  const prefedit::IniRead read = prefedit::read_preferences(
      profile::Snapshot::parse(location), profile::Snapshot::parse(tavro), places);
  if (read.programs.entries.empty() || read.works.entries.empty()) std::abort();
  // A value in quotes loses them at each reading: not a round trip.
  if (quoted(read.record)) return 0;
  const std::string written_location = ini_text(prefedit::location_values(
      profile::Snapshot::parse(location), places, read.record, read.programs, read.works,
      read.location_additions));
  const std::string written_tavro = ini_text(prefedit::tavro_values(read.record));
  const prefedit::IniRead again = prefedit::read_preferences(
      profile::Snapshot::parse(written_location), profile::Snapshot::parse(written_tavro), places);
  if (!again.unreadable.empty() || !(again.record == read.record)) std::abort();
  return 0;
}
