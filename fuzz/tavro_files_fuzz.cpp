// The main program's readers of work-folder files: the sheet definitions,
// a user file's head, the station selection, the modem sites, the relay
// settings and the unit lists (Ethernet stations, data loggers).
// Whatever the bytes, a reader gives a code and tables within their sizes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alarm/unit_request.h"
#include "fuzz_input.h"
#include "modem/modem_sites.h"
#include "settings/station_files.h"
#include "sheet/sheet_definitions.h"
#include "sheet/user_file_head.h"
#include "units/unit_lists.h"

namespace {

// The tables are as large as the application's (some 640 KB): made once
// and cleared for each input, not allocated again.
tavro::OwnedSheetTables& cleared_tables() {
  // A function-local static is built on the first call only, and the fills below reset every table
  // to default items, so nothing from one input reaches the next.
  static tavro::OwnedSheetTables store;
  std::fill(store.words.begin(), store.words.end(), tavro::SheetItem{});
  std::fill(store.bits.begin(), store.bits.end(), tavro::SheetItem{});
  std::fill(store.others.begin(), store.others.end(), tavro::SheetItem{});
  std::fill(store.cells.begin(), store.cells.end(), tavro::ItemCell{});
  std::fill(store.files.begin(), store.files.end(), tavro::SheetFileDefinition{});
  return store;
}

void sheet_definitions(const std::string& bytes, bool word_devices) {
  tavro::SheetTables tables = cleared_tables().tables();
  tavro::SheetLookups lookups;
  // Kinds are found only when word_devices is set, as the first letter % 24; for example, 'D' (68)
  // gives 20.
  lookups.word_kind = [&](std::string_view letters) -> std::optional<std::int16_t> {
    if (!word_devices || letters.empty()) return std::nullopt;
    return static_cast<std::int16_t>(letters[0] % 24);
  };
  lookups.word_highest = [&](std::string_view letters) -> std::optional<std::int16_t> {
    // An odd first letter gives that letter times 100 and an even one gives nothing, so both the
    // found and the missing path are taken; for example, 'C' (67) gives 6700.
    if (letters.empty() || letters[0] % 2 == 0) return std::nullopt;
    return static_cast<std::int16_t>(letters[0] * 100);
  };
  int dropped = 0;
  // A dropped record must name its device, and each drop is counted for the check below.
  lookups.out_of_range = [&](int, const std::string& device) {
    if (device.empty()) std::abort();
    ++dropped;
  };
  lookups.user_file = [&](int number) {
    tavro::UserFileHead head{};
    // Numbers with remainder 1 mod 3 get a head parsed from the same bytes, and all others get a
    // zeroed head; for example, 4 gets a parsed head and 3 a zeroed one.
    if (number % 3 == 1) head = tavro::parse_user_file_head(bytes);
    return head;
  };
  const std::int16_t result = tavro::read_sheet_definitions(bytes, lookups, tables);
  if (result < tavro::kSheetRead || result > tavro::kSheetEmpty) std::abort();
  const tavro::SheetCounts& c = tables.counts;
  // A record is dropped once at most.
  if (dropped > std::max<int>(c.records, 0)) std::abort();
  if (c.bits < 0 || c.bits > tavro::kDisplayItemMax || c.words < 0 || c.words > tavro::kDisplayItemMax ||
      c.others < 0 || c.others > tavro::kDisplayItemMax || c.files < 0 || c.files > tavro::kSheetFileMax) {
    std::abort();
  }
  for (const tavro::SheetItem& item : tables.words()) {
    // Each word item's station must be 0 to 254, its word count 1 to kRecordWordsMax, and its
    // record index within kItemMax.
    if (item.station < 0 || item.station > 254 || item.word_count < 1 || item.word_count > tavro::kRecordWordsMax ||
        item.record_index < 0 || item.record_index >= tavro::kItemMax) {
      std::abort();
    }
  }
  int next = 0;
  for (std::size_t s = 0; s < tables.sections.base.size(); ++s) {
    // A negative base marks a section as unused; used sections must follow in order without
    // overlap, so base 0 with size 10 means the next base is at least 10, and no section may end
    // past kItemMax.
    if (tables.sections.base[s] < 0) continue;
    if (tables.sections.base[s] < next) std::abort();
    next = tables.sections.base[s] + tables.sections.size[s];
    if (next > tavro::kItemMax) std::abort();
  }
}

void modem_sites(const std::string& bytes) {
  const tavro::ModemSitesFile sites = tavro::parse_modem_sites(bytes);
  if (sites.settings.sites.size() > 64) std::abort();
  for (const tavro::ModemSite& site : sites.settings.sites) {
    if (site.phone.size() > 20 || site.connection < 1 || site.connection > 64) std::abort();
    (void)tavro::dialable_number(site.phone);
  }
}

void ether_list(const std::string& bytes) {
  const tavro::EtherList list = tavro::parse_ether_list(bytes);
  if (list.error < tavro::ether_error::kNone || list.error > tavro::ether_error::kVersion) std::abort();
  // When the reader reports an error, it must return no stations.
  if (list.error != tavro::ether_error::kNone && !list.stations.empty()) std::abort();
  if (list.stations.size() > static_cast<std::size_t>(settingsfiles::kEtherStationMax)) std::abort();
  // Stations must come out in nondecreasing order of their ip_sort_text.
  for (std::size_t i = 1; i < list.stations.size(); ++i) {
    if (tavro::ip_sort_text(list.stations[i]) < tavro::ip_sort_text(list.stations[i - 1])) std::abort();
  }
}

void datalogger_list(const std::string& bytes, int number) {
  const tavro::DataLoggerList list = tavro::parse_datalogger_list(bytes);
  if (list.error < tavro::datalogger_error::kNone || list.error > tavro::datalogger_error::kMissing) std::abort();
  for (const auto& unit : list.units) {
    if (unit.used != 1) std::abort();
  }
  const auto found = tavro::find_datalogger_unit(list, number);
  if (found && found->unit != number) std::abort();
  // Asking for the index one past the last unit must give a zeroed unit rather than reading beyond
  // the list.
  const auto beyond = tavro::datalogger_unit_at(list, static_cast<int>(list.units.size()));
  if (beyond.unit != 0 || beyond.used != 0) std::abort();
  // The server mode's units: stations 1-254, each once.
  const tavro::EtherList server = tavro::server_ether_list(list);
  std::set<int> stations;
  for (const auto& unit : server.stations) {
    // A set catches duplicates, because insert reports false for a station already seen.
    if (unit.station < 1 || unit.station > 254 || !stations.insert(unit.station).second) std::abort();
  }
}

// A calling unit's request words: whatever they hold, an event comes out
// only as an event relay, and the kind of call is one of the two.
void unit_request(const std::string& bytes, int mode) {
  // Each pair of bytes makes one word in host byte order, and an odd last byte is dropped.
  std::vector<std::int16_t> words(bytes.size() / 2);
  // An empty vector has no storage to copy into (its data() may be null).
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 2);
  const tavro::UnitRequest request = tavro::parse_unit_request(words, static_cast<std::int16_t>(mode));
  if (request.event && (*request.event < 0 || *request.event > tavro::kUnitRequestLastEvent)) std::abort();
  if (request.event && (request.word < 0 || request.word > tavro::kUnitRequestWordMax)) std::abort();
  if (request.kind != tavro::call_kind::kOneShot && request.kind != tavro::call_kind::kKept) std::abort();
  // Fewer than three request words must never yield an event.
  if (words.size() < 3 && request.event) std::abort();
  // Three fields come out of one mode value: mode % 3, bits 2-3 and bits 4-5; for example, 54
  // gives 0, 1 and 3.
  const std::int16_t from = tavro::alarm_reception_mode_of(mode % 3, (mode >> 2) & 3, (mode >> 4) & 3);
  if (from < tavro::reception_mode::kOff || from > tavro::reception_mode::kUnitDecides) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  // Gives each reader its parameter: bit 0 for the sheet definitions, % 70 for the station
  // selection and relay settings, the unit number for the data logger list, and the mode for the
  // unit request.
  const std::uint8_t argument = input.byte();
  const std::string bytes(input.rest());
  switch (selector % 8) {
    case 0: sheet_definitions(bytes, (argument & 1) != 0); break;
    case 1: {
      const tavro::UserFileHead head = tavro::parse_user_file_head(bytes);
      // However long the stored name is, the head's file name must end in a NUL byte.
      if (head.file_name[sizeof head.file_name - 1] != '\0') std::abort();
      break;
    }
    case 2: (void)tavro::parse_station_selection(bytes, argument % 70); break;
    case 3: (void)tavro::parse_relay_settings(bytes, argument % 70); break;
    case 4: ether_list(bytes); break;
    case 5: datalogger_list(bytes, argument); break;
    case 6: modem_sites(bytes); break;
    default: unit_request(bytes, argument); break;
  }
  return 0;
}
