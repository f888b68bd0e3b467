#include "collection/collector.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "app/tavro_app.h"
#include "formularun/formularun.h"
#include "plclink/codes.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace {

constexpr std::int16_t kUnsignedBitLimit = 20;
constexpr int kBitsPerWord = 16;
constexpr int kReadDirection = 0;

}  // namespace

Collector::Collector(CTavroApp& app, CollectorMode mode, CollectionState& state, PlcTarget target,
                     ReadListCaches& caches)
    : app_(app), mode_(mode), s_(state), target_(target), caches_(caches) {}

std::size_t Collector::first_record() const {
  if (!mode_.thread_context) return 0;
  const std::int16_t base = app_.sheet.sections.base[static_cast<std::size_t>(target_.station)];
  return base < 0 ? 0 : static_cast<std::size_t>(base);
}

std::size_t Collector::record_room() const {
  const std::size_t table = app_.DisplayRecordTable().size();
  if (!mode_.thread_context) return table;
  const auto s = static_cast<std::size_t>(target_.station);
  if (app_.sheet.sections.base[s] < 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(app_.sheet.sections.size[s]), table - first_record());
}

bool Collector::station_answers(std::int16_t station) const {
  if (!valid_station(station)) return false;
  return target_.work->station_state[station] == plctools::kStationAnswers;
}

std::int16_t Collector::bit_limit(std::int16_t station) const {
  if (valid_station(station) && target_.work->link_type[station] == plctools::kLinkTypeUnsigned) {
    return kUnsignedBitLimit;
  }
  return std::max<std::int16_t>(app_.settings.read_limits[1], 1);
}

// A station is collected when it is enabled; a thread's station, and every
// station of the Ethernet ports, always.
bool Collector::station_enabled(std::int16_t station) const {
  const int port = app_.MainTask.port_kind;
  if (mode_.thread_context || ethernet_unit_port(port)) return true;
  return valid_station(station) && app_.StationEnable[static_cast<std::size_t>(station)] != 0;
}

bool Collector::has_items() const { return app_.sheet.counts.words > 0 || app_.sheet.counts.bits > 0; }

int Collector::Step() {
  const std::int16_t station = target_.station;
  if (mode_.thread_context) {
    if (!mode_.alarm_context && app_.alarm_held[static_cast<std::size_t>(station)].load() != 0) return 0;
    if (app_.sheet.sections.base[static_cast<std::size_t>(station)] < 0) return 1;
  }
  const CollectState collect = app_.collect_state();
  if (app_.channels[kDisplayChannel].idle() && collect.on == 1) {
    if (app_.operating.load() == 0) return 1;
    Pass();
    if (!has_items()) return 1;
    if (mode_.gather_stations) return s_.pass_complete.load() != 0 ? 1 : 0;
    return s_.cycle_published.load() != 0 ? 1 : 0;
  }
  if (collect.on == 0 && collect.stop_pending != 0 && s_.stop_reported.load() == 0) return stop_step();
  if (mode_.alarm_context) {
    // The kept caller's cycle goes on where it stopped; a release waiting
    // for its final cycle asks for it again.
    app_.alarm.final_cycle_wanted = 0;
    return 0;
  }
  if (!mode_.gather_stations) {
    // The cycle starts afresh once the display values can go again.
    s_.clear_cursors();
    s_.pass_complete = 1;
  }
  return 0;
}

// Collection was switched off with a stop hand-over asked for: the pass
// is finished with every record, the sheet's file requests are handed
// over, and the stop is reported once.
int Collector::stop_step() {
  s_.all_new = 1;
  std::atomic<std::int16_t>& done = mode_.gather_stations ? s_.pass_complete : s_.cycle_published;
  if (done.load() == 0) {
    // This publication goes with the stop report, not with the link kick.
    announce_ = false;
    Pass();
    announce_ = true;
    if (done.load() == 0) return 0;
  }
  if (app_.sheet.counts.files > 0) app_.HandOverFileDefinitions();
  if (s_.stop_reported.load() == 0) {
    if (!mode_.thread_context || mode_.alarm_context) {
      // Reported without waiting for the spreadsheet side to take it.
      SheetSetLinkState(sheetlink::kLinkCollectionStopped);
    } else if (record_room() > 0) {
      SheetSetLinkState(sheetlink::kLinkThreadStop);
      app_.WaitLinkStateTaken("CollectionStep");
    }
    app_.AnnounceStop();
    s_.stop_reported = 1;
    app_.ClearStopPending();
  }
  return 0;
}

std::int16_t Collector::Pass() {
  const SheetCounts& counts = app_.sheet.counts;
  if (counts.words == 0 && counts.bits == 0 && counts.others == 0) {
    s_.all_new = 1;
    s_.clear_cursors();
    return 0;
  }
  if (s_.restart.exchange(0) != 0) {
    s_.all_new = 1;
    s_.clear_cursors();
  }

  std::vector<DeviceReadItem> words;
  std::vector<DeviceReadItem> bits;
  std::vector<Taken> word_items;
  std::vector<Taken> bit_items;
  std::int16_t station = target_.station;
  if (mode_.gather_stations) {
    gather_stations(words, bits, word_items, bit_items);
    station = s_.station;
  } else {
    gather_words(station, words, word_items);
    gather_bits(station, bit_limit(station), bits, bit_items);
  }
  fill_state_records(station);

  std::optional<std::int16_t> code;
  if ((!words.empty() || !bits.empty()) && station_answers(station)) {
    code = read_lists(station, words, bits);
    if (code == 0) fill_list_records(words, bits, word_items, bit_items);
  }
  if (mode_.gather_stations && left_station(station)) {
    s_.station = static_cast<std::int16_t>(station >= kLastStation ? 0 : station + 1);
  }
  if (code && *code != 0) {
    app_.ReportCollectionError(*target_.work, *code, !mode_.thread_context);
    // The alarm reception's own work block and the application's both
    // show the caller as not answering.
    const std::int16_t node = target_.work->node;
    if (mode_.alarm_context && node >= 0 && node < plctools::kStations) {
      app_.work.station_state[node] = plctools::kStationSilent;
    }
  }
  if (at_end()) return publish();
  return 0;
}

// GatherStationItems: from the current station on, until a read list
// holds an entry or the words or bits counted reach their limits.
void Collector::gather_stations(std::vector<DeviceReadItem>& words, std::vector<DeviceReadItem>& bits,
                                std::vector<Taken>& word_items, std::vector<Taken>& bit_items) {
  const int word_limit = std::max<int>(app_.settings.read_limits[0], 1);
  int words_counted = 0;
  int bits_counted = 0;
  std::int16_t station = valid_station(s_.station) ? s_.station : std::int16_t{0};
  for (int n = 0; n < plctools::kStations; ++n) {
    s_.station = station;
    const int limit = bit_limit(station);
    words_counted += gather_words(station, words, word_items);
    bits_counted += gather_bits(station, std::max(limit - bits_counted, 0), bits, bit_items);
    if (!words.empty() || !bits.empty() || words_counted >= word_limit || bits_counted >= limit) return;
    if (station < kLastStation) {
      ++station;
    } else if (has_items()) {
      station = 0;
    } else {
      return;
    }
  }
}

bool Collector::left_station(std::int16_t station) const {
  const SheetCounts& counts = app_.sheet.counts;
  const bool words_left = s_.word_cursor >= counts.words ||
                          app_.sheet.word_items[static_cast<std::size_t>(s_.word_cursor)].station != station;
  const bool bits_left = s_.bit_cursor >= counts.bits ||
                         app_.sheet.bit_items[static_cast<std::size_t>(s_.bit_cursor)].station != station;
  return words_left && bits_left;
}

bool Collector::at_end() const {
  return s_.word_cursor >= app_.sheet.counts.words && s_.bit_cursor >= app_.sheet.counts.bits;
}

int Collector::gather_words(std::int16_t station, std::vector<DeviceReadItem>& words, std::vector<Taken>& taken) {
  const SheetCounts& counts = app_.sheet.counts;
  const bool answers = station_answers(station);
  const bool enabled = station_enabled(station);
  // The alarm reception reads the port's share of the words per pass, as
  // of the bits.
  const int limit = std::max<int>(app_.settings.read_limits[0], 1);
  int counted = 0;
  int listed = 0;
  while (s_.word_cursor < counts.words) {
    const SheetItem& item = app_.sheet.word_items[static_cast<std::size_t>(s_.word_cursor)];
    if (item.station != station) {
      if (mode_.gather_stations) break;
      ++s_.word_cursor;
      continue;
    }
    if (item.kind == kLinkWordKind) {
      ++s_.word_cursor;
      ++counted;
      if (!answers) continue;
      std::int16_t values[kRecordWordsMax] = {};
      for (int k = 0; k < item.word_count && k < kRecordWordsMax; ++k) {
        const int at = plctools::kLinkRegisterBase + item.number + k;
        if (at >= 0 && at < plctools::kRelayTableBase) values[k] = app_.link_table[static_cast<std::size_t>(at)];
      }
      fill_word_record(item, values);
      continue;
    }
    if (!enabled) {
      ++s_.word_cursor;
      continue;
    }
    // A read list holds what plctools takes (the alarm reception: its
    // share); the rest waits for the next step. An item alone always goes.
    if (mode_.alarm_context && listed > 0 && listed + item.word_count > limit) break;
    if (answers) {
      if (words.size() + static_cast<std::size_t>(item.word_count) > static_cast<std::size_t>(plctools::kReadListMax)) {
        break;
      }
      taken.push_back({&item, words.size()});
      for (int k = 0; k < item.word_count; ++k) words.push_back({item.kind, item.number + k, 0, 0});
    }
    ++s_.word_cursor;
    counted += item.word_count;
    listed += item.word_count;
  }
  return counted;
}

int Collector::gather_bits(std::int16_t station, int limit, std::vector<DeviceReadItem>& bits,
                           std::vector<Taken>& taken) {
  const SheetCounts& counts = app_.sheet.counts;
  const bool answers = station_answers(station);
  const bool enabled = station_enabled(station);
  int counted = 0;
  while (s_.bit_cursor < counts.bits) {
    const SheetItem& item = app_.sheet.bit_items[static_cast<std::size_t>(s_.bit_cursor)];
    if (item.kind == kEventKind) {
      ++s_.bit_cursor;
      const std::int16_t state = SheetGetEvent(item.number);
      fill_bit_record(item, state > 0 ? 1 : 0);
      continue;
    }
    if (item.kind == kLinkRelayKind) {
      ++s_.bit_cursor;
      // The station that owns the relay word, by the relay table's word counts.
      const std::int16_t* rows = app_.link_table.data() + plctools::kRelayTableBase;
      int need = (item.number / kBitsPerWord) + 1;
      std::int16_t owner = 0;
      for (int row = 0; row < plctools::kRelayRowsMax; ++row) {
        const std::int16_t row_words = rows[row * plctools::kRelayRowWords + 3];
        if (row_words >= need) {
          owner = rows[row * plctools::kRelayRowWords];
          break;
        }
        need -= row_words;
      }
      if (target_.work->relay_rows > 0 && station_answers(owner)) {
        const int own = std::clamp<int>(target_.work->own_station, 1, plctools::kLinkStations) - 1;
        const auto word = static_cast<std::uint16_t>(
            app_.link_table[static_cast<std::size_t>(own * plctools::kLinkWordsPerStation +
                                                     (item.number / kBitsPerWord) % plctools::kLinkWordsPerStation)]);
        fill_bit_record(item, static_cast<std::int16_t>((word >> (item.number % kBitsPerWord)) & 1));
      }
      continue;
    }
    if (item.station != station) {
      if (mode_.gather_stations) break;
      ++s_.bit_cursor;
      continue;
    }
    if (counted >= limit) break;
    ++s_.bit_cursor;
    if (!enabled) continue;
    if (answers) {
      taken.push_back({&item, bits.size()});
      bits.push_back({item.kind, item.number, 0, 0});
    }
    ++counted;
  }
  return counted;
}

void Collector::fill_state_records(std::int16_t station) {
  const SheetCounts& counts = app_.sheet.counts;
  while (s_.other_cursor < counts.others) {
    const SheetItem& item = app_.sheet.other_items[static_cast<std::size_t>(s_.other_cursor++)];
    if (!mode_.gather_stations && item.station != station) continue;
    DisplayRecord* record = next_record(item);
    if (record == nullptr) continue;
    const bool use_flag = item.record_type == record_type::kStationOnOff && mode_.use_flag_states;
    const bool in_use = valid_station(item.station) && app_.StationUse[static_cast<std::size_t>(item.station)] != 0;
    record->values[0] = use_flag ? (in_use ? 1 : 0) : (station_answers(item.station) ? 1 : 0);
  }
}

std::optional<std::int16_t> Collector::read_lists(std::int16_t station, std::vector<DeviceReadItem>& words,
                                                  std::vector<DeviceReadItem>& bits) {
  // Ports of these kinds read nothing.
  const int port = app_.MainTask.port_kind;
  if (port == plclink::kPortUnused || port == plclink::kPortModemNoDial) return std::nullopt;
  if (mode_.alarm_context) {
    // A kept caller: both lists in one exchange on the slot that took its
    // call, and only while the reception still holds it.
    if (app_.alarm_held[static_cast<std::size_t>(station)].load() == 0) return std::nullopt;
    ReadListBuffer bit_list(bits);
    ReadListBuffer word_list(words);
    const std::int16_t code = PlcReadList(target_.work, target_.open, station, bit_list.get(),
                                          word_list.get(), app_.settings.read_command != 1 ? 1 : 0);
    std::copy(bit_list.get()->items, bit_list.get()->items + bits.size(), bits.begin());
    std::copy(word_list.get()->items, word_list.get()->items + words.size(), words.begin());
    return code;
  }
  // The worker reaches a station through the connection that holds it (an
  // accepted alarm caller's slot); a thread through its own record.
  const PlcTarget target{
      target_.work, mode_.thread_context ? target_.open : app_.StationRecord(station), station};
  if (!board_port(port)) {
    ReadListSettings settings{app_.settings.succession, app_.settings.read_command};
    return ReadDeviceLists(words, bits, target, settings, caches_);
  }
  // A board reads one list at a time: the words, then the bits.
  for (std::vector<DeviceReadItem>* list : {&words, &bits}) {
    if (list->empty()) continue;
    ReadListBuffer buffer(*list);
    plctools::DeviceReadList* read = buffer.get();
    const std::int16_t code = PlcReadBoardList(target.open, target_.work, station, read);
    if (code != 0) return code;
    std::copy(read->items, read->items + read->count, list->begin());
  }
  return 0;
}

void Collector::fill_list_records(const std::vector<DeviceReadItem>& words, const std::vector<DeviceReadItem>& bits,
                                  const std::vector<Taken>& word_items, const std::vector<Taken>& bit_items) {
  for (const Taken& t : word_items) {
    std::int16_t values[kRecordWordsMax] = {};
    for (int k = 0; k < t.item->word_count && k < kRecordWordsMax; ++k) {
      values[k] = static_cast<std::int16_t>(words[t.first_entry + static_cast<std::size_t>(k)].value);
    }
    fill_word_record(*t.item, values);
  }
  for (const Taken& t : bit_items) fill_bit_record(*t.item, static_cast<std::int16_t>(bits[t.first_entry].value));
}

// The next display record of this pass, made afresh with the item's type,
// station, format, word count, definition and cell.
DisplayRecord* Collector::next_record(const SheetItem& item) {
  // One record stays for the end of the list.
  if (static_cast<std::size_t>(s_.display_cursor) + 1 >= record_room()) return nullptr;
  DisplayRecord* record = &app_.DisplayRecordTable()[first_record() + static_cast<std::size_t>(s_.display_cursor++)];
  const ItemCell cell = app_.sheet.cells[static_cast<std::size_t>(item.record_index)];
  *record = DisplayRecord{};
  record->type = item.record_type;
  record->station = item.station;
  record->format = item.format;
  record->word_count = item.word_count;
  record->definition = item.definition;
  record->cell[0] = cell.first;
  record->cell[1] = cell.second;
  return record;
}

void Collector::fill_word_record(const SheetItem& item, const std::int16_t* words) {
  DisplayRecord* record = next_record(item);
  if (record == nullptr) return;
  record->extra = item.spare;
  const int count = std::clamp<int>(item.word_count, 1, kRecordWordsMax);
  std::copy(words, words + count, record->values);
  if (!numeric_format(item.format)) return;
  const bool unsigned_words = valid_station(item.station) &&
                              target_.work->link_type[item.station] == plctools::kLinkTypeUnsigned;
  double value = word_record_value(std::span<const std::int16_t>(words, static_cast<std::size_t>(count)),
                                   item.format, unsigned_words);
  if (formula_format(item.format) && item.definition != 0 &&
      FormulaApply(target_.work, target_.open, item.station, item.definition, kReadDirection, &value) != 0) {
    value = 0.0;
  }
  record->value = value;
}

void Collector::fill_bit_record(const SheetItem& item, std::int16_t value) {
  DisplayRecord* record = next_record(item);
  if (record == nullptr) return;
  record->values[0] = value != 0 ? 1 : 0;
}

// PublishDisplayValues / PublishRound: the records of this pass that
// changed since their last publication (all of them after an all-new)
// go to sheetlink with their texts.
std::int16_t Collector::publish() {
  const std::size_t first = first_record();
  const auto n = static_cast<std::size_t>(s_.display_cursor);
  auto display = app_.DisplayRecordTable().subspan(first, record_room());
  if (n < display.size()) display[n].type = kRecordEnd;
  std::int16_t handed = 0;
  bool published = true;
  if (n > 0) {
    std::lock_guard lock(app_.publication_lock);
    auto snapshot = app_.SnapshotTable().subspan(first, display.size());
    const bool full = s_.all_new.load() != 0;
    // A hand-over replaces the last one: while it is still announced only a
    // hand-over of every record of the table may take its place.
    if (!app_.channels[kDisplayChannel].idle() && !(full && mode_.gather_stations)) {
      published = false;
    } else {
      std::span<DisplayRecord> changed = app_.ChangedTable();
      std::size_t count = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (full || differs_from(display[i], snapshot[i])) changed[count++] = display[i];
      }
      if (count < changed.size()) changed[count].type = kRecordEnd;
      std::span<DisplayText> texts = app_.DisplayTextTable();
      const TextRules rules{app_.settings.language, app_.settings.shift_jis_reverse};
      for (std::size_t i = 0; i < count; ++i) texts[i] = display_text(changed[i], rules);
      if (count > 0) {
        if (SheetPutDisplayValues(changed.data(), texts.data(), static_cast<std::int16_t>(count)) == sheetlink::kOk) {
          handed = static_cast<std::int16_t>(count);
          if (announce_) app_.channels[kDisplayChannel].announce();
        } else {
          published = false;
        }
      }
      if (published) {
        std::copy(display.begin(), display.begin() + static_cast<std::ptrdiff_t>(n), snapshot.begin());
        if (full) s_.all_new = 0;
      }
    }
  }
  s_.shown = static_cast<std::int16_t>(n);
  s_.clear_cursors();
  s_.pass_complete = 1;
  if (published) s_.cycle_published = 1;
  return handed;
}

}  // namespace tavro
