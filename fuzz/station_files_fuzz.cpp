// The station files of the Ethernet and modem editors as users keep and
// exchange them: whatever the bytes, the reader gives a general record and
// whole records behind a head; each modem site goes through its list line
// and back, and a second round trip changes nothing (the first puts right
// what names no device, trims the texts and cuts what is no character).
#include <cstdlib>

#include "editorshared/settings_file.h"
#include "fuzz_input.h"
#include "records/ether_records.h"
#include "records/modem_codec.h"

namespace {

constexpr std::size_t kRecordsChecked = 64;

void modem_sites(std::string_view bytes, bool selected) {
  dialevents::NotifyStationTable table;
  const dialevents::ModemCodec codec(table, "\x96\xb3");  // "none" in the code page
  const editorshared::ParsedSettings parsed = editorshared::parse_settings(
      bytes, codec.record_size(), sizeof(dialevents::ModemGeneralRecord));
  if (!parsed.lead_complete) return;
  const std::string general = codec.general_as_read(parsed.lead);
  if (general.size() != sizeof(dialevents::ModemGeneralRecord) ||
      codec.general_as_read(general) != general) {
    std::abort();
  }
  for (std::size_t i = 0; i < parsed.record_count && i < kRecordsChecked; ++i) {
    std::string record(parsed.records.substr(i * codec.record_size(), codec.record_size()));
    codec.settle_read(record, i);
    const std::string line = codec.line_of(record, i, 0);
    if (line.size() != dialevents::kLineBytes) std::abort();
    const std::string read = codec.record_at(line, selected, i);
    if (read.size() != codec.record_size() || codec.enabled(read) != selected) std::abort();
    // What was read once is what the file keeps: it survives the line.
    std::string again = read;
    if (codec.settle_read(again, i)) std::abort();  // numbered by its position
    const std::string line_again = codec.line_of(read, i, 0);
    if (codec.record_at(line_again, selected, i) != read) std::abort();
  }
}

void ether_stations(std::string_view bytes, bool selected) {
  const lanevents::EtherCodec codec;
  const editorshared::ParsedSettings parsed = editorshared::parse_settings(
      bytes, codec.record_size(), sizeof(lanevents::EtherGeneralRecord));
  if (!parsed.lead_complete) return;
  const std::string general = codec.general_as_read(parsed.lead);
  if (general.size() != sizeof(lanevents::EtherGeneralRecord) ||
      codec.general_as_read(general) != general)
    std::abort();
  const lanevents::StateCaptions captions{"a", "b", "c", "d", "e", "f"};
  for (std::size_t i = 0; i < parsed.record_count && i < kRecordsChecked; ++i) {
    const std::string line =
        codec.line_of(parsed.records.substr(i * codec.record_size(), codec.record_size()), i, 0);
    const std::string read = codec.record_of(line, selected);
    if (read.size() != codec.record_size() || codec.enabled(read) != selected) std::abort();
    // Put right once, a station stays what it is.
    if (codec.record_of(codec.line_of(read, i, 0), selected) != read) std::abort();
    (void)lanevents::row_cells(lanevents::station_of(read), captions);
  }
}

}  // namespace

// The first byte: bit 0 selects the lines read back, bit 1 picks the file
// (0 the modem sites, 1 the Ethernet stations).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t first = in.byte();
  const bool selected = (first & 1) != 0;
  const std::string_view bytes = in.rest();
  if ((first & 2) == 0) {
    modem_sites(bytes, selected);
  } else {
    ether_stations(bytes, selected);
  }
  return 0;
}
