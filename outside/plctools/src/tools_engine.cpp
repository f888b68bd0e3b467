/*
 * ToolsEngine carries out the plctools calls on top of a DeviceAccess back end. Each call checks
 * its station and device arguments and records the station and command in the work block. It then
 * returns the back end's scripted result for that call kind, if one is set, or performs the real
 * exchange. The data file settings and the relay table are kept under a mutex and copied out by
 * the accessors, so the link-area reads work on a consistent snapshot. Read lists go through
 * plan_list_read, and ItemIndex carries each value read back to every list item with the same kind
 * and number. The link-area calls turn the relay table's rows into reads of other stations and
 * place the results in the own station's block of the caller's link table.
 */
#include <algorithm>
#include <map>

#include "data_file.h"
#include "device_kinds.h"
#include "list_plan.h"
#include "plclink/codes.h"
#include "plctools/engine.h"

namespace plctools {

namespace {

// A pulse is counted in units of 100 ms: pulse_bit with a pulse of 3 asks the sleeper for 300 ms,
// as the recorder test expects.
constexpr int kPulseUnitMs = 100;
// valid_station accepts 0 through this value; the recorder test shows station 255 writing to every
// station.
constexpr int kEveryStation = 255;

bool valid_station(int station) { return station >= 0 && station <= kEveryStation; }
// Callers of the single-device calls answer kErrNotAPlcDevice when either the kind or the number
// range fails.
bool valid_contact(int kind, std::int32_t number) {
  return is_contact_kind(kind) && number >= 0 && number <= kContactNumberMax;
}
// read_board_list tries this check before valid_contact, so an item that passes both is read as a
// word.
bool valid_word(int kind, int number) {
  return is_word_kind(kind) && number >= 0 && number <= kWordNumberMax;
}

// Every exchange leaves its station and command in the work block, so that
// the caller can name the node and command of a failure.
void note_exchange(PlcWorkBlock& work, int station, std::int16_t command) {
  // The narrowing is harmless for callers, whose stations are already checked against 0..255 or
  // derived from a checked own_index.
  work.node = static_cast<std::int16_t>(station);
  work.command = command;
}

ContactRef contact(int kind, std::int32_t number) {
  // Every caller runs valid_contact on kind and number before building the reference.
  return {static_cast<std::int16_t>(kind), static_cast<std::int16_t>(number)};
}

// The items of a read list waiting for a value, by (kind, number).
class ItemIndex {
 public:
  // Only pointers to the items are stored, so the span's storage must outlive the index. Items
  // sharing one key are collected together.
  void add(std::span<DeviceReadItem> items) {
    for (DeviceReadItem& item : items) index_[{item.kind, item.number}].push_back(&item);
  }
  // Every item with the key gets the value. Keys that are not in the list are ignored, so words
  // read only to fill a gap in a block are dropped.
  void assign(int kind, int number, std::int32_t value) {
    const auto found = index_.find({kind, number});
    if (found == index_.end()) return;
    for (DeviceReadItem* item : found->second) item->value = value;
  }

 private:
  std::map<DeviceKey, std::vector<DeviceReadItem*>> index_;
};

// Order and duplicates are kept; plan_list_read reads a duplicated device only once.
std::vector<DeviceKey> keys_of(std::span<const DeviceReadItem> items) {
  std::vector<DeviceKey> keys;
  keys.reserve(items.size());
  for (const DeviceReadItem& item : items) keys.push_back({item.kind, item.number});
  return keys;
}

}  // namespace

// The engine owns the back end. The sleeper is used only for the pause of pulse_bit.
ToolsEngine::ToolsEngine(std::unique_ptr<DeviceAccess> access, Sleeper sleeper)
    : access_(std::move(access)), sleeper_(std::move(sleeper)) {}

ToolsEngine::~ToolsEngine() = default;

// --- connections -----------------------------------------------------------

int ToolsEngine::open(std::uint32_t window, PlcWorkBlock* /*work*/, OpenRecord* open) {
  // A scripted result takes the place of the real open; the work block is never touched.
  if (auto scripted = access_->scripted_result(CallKind::open)) return *scripted;
  return access_->open(window, *open);
}

int ToolsEngine::open_ether(std::uint32_t window, PlcWorkBlock* /*work*/, OpenRecord* open,
                            std::int16_t* /*station_enable*/) {
  if (auto scripted = access_->scripted_result(CallKind::open_ether)) return *scripted;
  // Opens the same way as open; the station-enable argument is ignored.
  return access_->open(window, *open);
}

int ToolsEngine::start_link(OpenRecord* /*open*/) {
  // No exchange is made: the result is the scripted code, or kOk.
  return access_->scripted_result(CallKind::start_link).value_or(kOk);
}

int ToolsEngine::ether_init() {
  return access_->scripted_result(CallKind::ether_init).value_or(kOk);
}

int ToolsEngine::close(OpenRecord* open) {
  if (auto scripted = access_->scripted_result(CallKind::close)) return *scripted;
  return access_->close(*open);
}

int ToolsEngine::close_ether(OpenRecord* open, std::int16_t* /*station_enable*/) {
  if (auto scripted = access_->scripted_result(CallKind::close_ether)) return *scripted;
  return access_->close(*open);
}

// --- settings ----------------------------------------------------------------

int ToolsEngine::set_data_file(const char* path) {
  // The file is read outside the lock. On failure the settings are reset to the defaults and -1 is
  // returned, so a missing file also clears earlier settings.
  auto settings = read_data_file(path);
  std::lock_guard lock(mutex_);
  data_file_ = settings.value_or(DataFileSettings{});
  return settings ? kOk : -1;
}

int ToolsEngine::set_relay_table(int rows, const std::int16_t* table) {
  // A null table is allowed only when there are zero rows. Each row copies kRelayRowWords words.
  if (rows < 0 || rows > kRelayRowsMax || (rows > 0 && table == nullptr)) return kErrBadArgument;
  std::lock_guard lock(mutex_);
  relay_table_.assign(table, table + rows * kRelayRowWords);
  return kOk;
}

DataFileSettings ToolsEngine::data_file() const {
  // The settings are copied under the lock, so callers read a snapshot without holding the mutex.
  std::lock_guard lock(mutex_);
  return data_file_;
}

std::vector<std::int16_t> ToolsEngine::relay_table() const {
  std::lock_guard lock(mutex_);
  return relay_table_;
}

// --- stations ------------------------------------------------------------------

int ToolsEngine::check_station(PlcWorkBlock* work, OpenRecord* open, int station) {
  // Unlike the other station calls, this one is bounded by kStations rather than by 255.
  if (station < 0 || station >= kStations) return kErrBadArgument;
  note_exchange(*work, station, command::kReadStatus);
  std::uint8_t model = 0;
  // A scripted code stands in for the status read itself, so a scripted failure also marks the
  // station silent, as the recorder test checks.
  int code = access_->scripted_result(CallKind::check_station).value_or(kOk);
  if (code == kOk) code = access_->read_status(*open, station, model);
  work->station_state[station] = code == kOk ? kStationAnswers : kStationSilent;
  if (code == kOk) {
    // The link type comes from the data file's table for the station's model code. The data file
    // test shows that a code missing from the table gives type 1.
    work->link_type[station] = static_cast<std::int16_t>(link_type_of(data_file(), model));
  }
  return code;
}

// Every exchange names its station, and the core's task is bound to its
// line already: selecting and attaching have nothing left to do.
int ToolsEngine::select_station(OpenRecord* /*open*/, int station) {
  // The station is only range-checked. Nothing is sent to it.
  if (!valid_station(station)) return kErrBadArgument;
  return access_->scripted_result(CallKind::select_station).value_or(kOk);
}

int ToolsEngine::server_attach(OpenRecord* /*open*/) {
  return access_->scripted_result(CallKind::server_attach).value_or(kOk);
}

// --- single devices --------------------------------------------------------------

int ToolsEngine::read_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                          std::int32_t number, std::int16_t* value) {
  // A bad station also gives kErrNotAPlcDevice here, not kErrBadArgument.
  if (!valid_station(station) || !valid_contact(kind, number)) return kErrNotAPlcDevice;
  note_exchange(*work, station, command::kReadContacts);
  // The exchange is noted before the scripted check, so even a scripted failure names its node and
  // command.
  if (auto scripted = access_->scripted_result(CallKind::read_bit)) return *scripted;
  const ContactRef ref = contact(kind, number);
  std::int16_t read = 0;
  const int code = access_->read_contacts(*open, station, {&ref, 1}, &read);
  // The caller's value is written only on success, and any nonzero contact reads as 1.
  if (code == kOk) *value = read != 0 ? 1 : 0;
  return code;
}

int ToolsEngine::write_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                           std::int32_t number, std::int16_t value) {
  if (!valid_station(station) || !valid_contact(kind, number)) return kErrNotAPlcDevice;
  note_exchange(*work, station, command::kWriteContacts);
  if (auto scripted = access_->scripted_result(CallKind::write_bit)) return *scripted;
  const ContactRef ref = contact(kind, number);
  // Any nonzero value switches the contact on.
  const std::int16_t on = value != 0 ? 1 : 0;
  return access_->write_contacts(*open, station, {&ref, 1}, &on);
}

int ToolsEngine::read_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                            int number, int count, std::int16_t* words) {
  if (!valid_station(station) || !valid_word(kind, number)) return kErrNotAPlcDevice;
  if (count < 1) return kErrCountBelowOne;
  // The whole block must end at or below kWordNumberMax. The recorder test's 5 words from 32764
  // would end at 32768 and are refused.
  if (number + count - 1 > kWordNumberMax) return kErrBadArgument;
  // The command depends on the word kind and on the direction, read or write.
  note_exchange(*work, station, word_command(kind, false));
  if (auto scripted = access_->scripted_result(CallKind::read_words)) return *scripted;
  return access_->read_words(*open, station, kind, number, count, words);
}

int ToolsEngine::write_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                             int number, int count, const std::int16_t* words) {
  if (!valid_station(station) || !valid_word(kind, number)) return kErrNotAPlcDevice;
  if (count < 1) return kErrCountBelowOne;
  if (number + count - 1 > kWordNumberMax) return kErrBadArgument;
  note_exchange(*work, station, word_command(kind, true));
  if (auto scripted = access_->scripted_result(CallKind::write_words)) return *scripted;
  return access_->write_words(*open, station, kind, number, count, words);
}

int ToolsEngine::write_bits(PlcWorkBlock* work, OpenRecord* open, int count, int station,
                            const std::int16_t* kinds, const std::int32_t* numbers,
                            const std::int16_t* values) {
  // If any item is invalid, the whole call is refused before anything is written.
  if (!valid_station(station)) return kErrBadArgument;
  if (count < 1) return kErrCountBelowOne;
  std::vector<ContactRef> refs;
  std::vector<std::int16_t> on;
  for (int i = 0; i < count; ++i) {
    if (!valid_contact(kinds[i], numbers[i])) return kErrNotAPlcDevice;
    refs.push_back(contact(kinds[i], numbers[i]));
    on.push_back(values[i] != 0 ? 1 : 0);
  }
  // All the contacts go out in one write_contacts exchange.
  note_exchange(*work, station, command::kWriteContacts);
  if (auto scripted = access_->scripted_result(CallKind::write_bits)) return *scripted;
  return access_->write_contacts(*open, station, refs, on.data());
}

int ToolsEngine::pulse_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                           std::int32_t number, int pulse) {
  if (!valid_station(station) || !valid_contact(kind, number)) return kErrNotAPlcDevice;
  // A pulse of 0 is accepted and switches the contact on and straight off again.
  if (pulse < 0) return kErrBadArgument;
  note_exchange(*work, station, command::kWriteContacts);
  if (auto scripted = access_->scripted_result(CallKind::pulse_bit)) return *scripted;
  const ContactRef ref = contact(kind, number);
  const std::int16_t on = 1;
  const std::int16_t off = 0;
  // If the on-write fails, the off-write is not sent.
  int code = access_->write_contacts(*open, station, {&ref, 1}, &on);
  if (code != kOk) return code;
  // The pulse is widened to unsigned before it is multiplied, e.g. 3 × 100 = 300 ms.
  sleeper_(static_cast<std::uint32_t>(pulse) * kPulseUnitMs);
  note_exchange(*work, station, command::kWriteContacts);
  return access_->write_contacts(*open, station, {&ref, 1}, &off);
}

// --- read lists --------------------------------------------------------------------

int ToolsEngine::read_list(PlcWorkBlock* work, OpenRecord* open, int station,
                           DeviceReadList* bits, DeviceReadList* words, bool fewest_frames) {
  // Either list may be null. Counts are checked before the spans are built from them.
  for (const DeviceReadList* list : {bits, words}) {
    if (list != nullptr && (list->count < 0 || list->count > kReadListMax)) {
      return kErrBadArgument;
    }
  }
  std::span<DeviceReadItem> bit_items;
  std::span<DeviceReadItem> word_items;
  if (bits != nullptr) bit_items = {bits->items, static_cast<std::size_t>(bits->count)};
  if (words != nullptr) word_items = {words->items, static_cast<std::size_t>(words->count)};
  // Every item is validated before any exchange; the station is checked later, in read_lists.
  for (const DeviceReadItem& item : bit_items) {
    if (!valid_contact(item.kind, item.number)) return kErrNotAPlcDevice;
  }
  for (const DeviceReadItem& item : word_items) {
    if (!valid_word(item.kind, item.number)) return kErrNotAPlcDevice;
  }
  return read_lists(*work, *open, station, bit_items, word_items, fewest_frames,
                    CallKind::read_list);
}

int ToolsEngine::read_board_list(OpenRecord* open, PlcWorkBlock* work, int station,
                                 DeviceReadList* list) {
  // Unlike read_list, this call needs a non-null list.
  if (list->count < 0 || list->count > kReadListMax) return kErrBadArgument;
  // One list of either: words first, then contacts, each kept in its order.
  std::span<DeviceReadItem> items{list->items, static_cast<std::size_t>(list->count)};
  // The items are split into copies because read_lists fills in the copies; the values are carried
  // back to the caller's list below.
  std::vector<DeviceReadItem> word_items;
  std::vector<DeviceReadItem> bit_items;
  for (const DeviceReadItem& item : items) {
    if (valid_word(item.kind, item.number)) {
      word_items.push_back(item);
    } else if (valid_contact(item.kind, item.number)) {
      bit_items.push_back(item);
    } else {
      return kErrNotAPlcDevice;
    }
  }
  // Board lists are always read in the fewest frames.
  const int code =
      read_lists(*work, *open, station, bit_items, word_items, true, CallKind::read_board_list);
  // The copy-back runs even after a failure. Items that were never read get back the value they
  // were copied with.
  ItemIndex index;
  index.add(items);
  for (const auto* part : {&word_items, &bit_items}) {
    for (const DeviceReadItem& item : *part) index.assign(item.kind, item.number, item.value);
  }
  return code;
}

int ToolsEngine::read_lists(PlcWorkBlock& work, OpenRecord& open, int station,
                            std::span<DeviceReadItem> bit_items,
                            std::span<DeviceReadItem> word_items, bool fewest_frames,
                            CallKind call) {
  // This is the only station check on the list paths.
  if (!valid_station(station)) return kErrBadArgument;
  const std::vector<DeviceKey> word_keys = keys_of(word_items);
  const std::vector<DeviceKey> bit_keys = keys_of(bit_items);
  const std::vector<PlannedRead> plan = plan_list_read(word_keys, bit_keys, fewest_frames);
  // An empty plan returns kOk with no exchange and without asking for a scripted result.
  if (plan.empty()) return kOk;
  if (auto scripted = access_->scripted_result(call)) {
    // A scripted result notes the command that the first planned read would have used.
    note_exchange(work, station, plan.front().contacts ? command::kReadContacts
                                                       : word_command(plan.front().kind, false));
    return *scripted;
  }

  // Words and contacts have separate indexes because a relay word read fills contact items as well
  // as word items.
  ItemIndex words;
  words.add(word_items);
  ItemIndex bits;
  bits.add(bit_items);
  std::vector<std::int16_t> buffer;
  for (const PlannedRead& read : plan) {
    if (read.contacts) {
      note_exchange(work, station, command::kReadContacts);
      buffer.assign(read.refs.size(), 0);
      const int code = access_->read_contacts(open, station, read.refs, buffer.data());
      if (code != kOk) return code;
      for (std::size_t i = 0; i < read.refs.size(); ++i) {
        // Contact values are normalised to 0 or 1.
        bits.assign(read.refs[i].kind, read.refs[i].number, buffer[i] != 0 ? 1 : 0);
      }
      continue;
    }
    note_exchange(work, station, word_command(read.kind, false));
    buffer.assign(static_cast<std::size_t>(read.count), 0);
    const int code = access_->read_words(open, station, read.kind, read.first, read.count,
                                         buffer.data());
    if (code != kOk) return code;
    // This subtraction undoes word_form for a contact kind. The check then confirms that the
    // read's kind really is the word form of that kind. Other word kinds, such as DT, fill no
    // contact items.
    const int relay_kind = read.kind - word_form(0);
    const bool relay_words = word_form(relay_kind) == read.kind;
    for (int i = 0; i < read.count; ++i) {
      const std::int16_t word = buffer[static_cast<std::size_t>(i)];
      words.assign(read.kind, read.first + i, word);
      if (!relay_words) continue;
      for (int bit = 0; bit < 16; ++bit) {
        // Bit b of word w is contact w×16+b. For example, word 23 bit 0 is contact 368, the Y
        // 23*16 of the plan test.
        bits.assign(relay_kind, (read.first + i) * 16 + bit, (word >> bit) & 1);
      }
    }
  }
  return kOk;
}

// --- link area -------------------------------------------------------------------------

namespace {

// RelayRow is one usable row of the relay table: which station and relay words to read, and where
// they go in the own station's block.
struct RelayRow {
  int node;
  int kind;    // relay word form
  int first;
  int words;
  int offset;  // first relay word of the row in the own station's block
};

// Each row has kRelayRowWords entries: node, area, first word and word count. Offsets add up: rows
// of 4 and 6 words land at offsets 0 and 4. Rows with no words are skipped without moving the
// offset, and the scan stops once the offset reaches the block size.
std::vector<RelayRow> relay_rows(const std::vector<std::int16_t>& table) {
  std::vector<RelayRow> rows;
  int offset = 0;
  for (std::size_t r = 0; r + kRelayRowWords <= table.size(); r += kRelayRowWords) {
    const int words = table[r + 3];
    if (table[r] < 0) break;  // the end mark of a short table
    if (words <= 0) continue;
    // Only the WL area code maps to WL; any other area code maps to WR.
    const int kind = table[r + 1] == kRelayAreaWL ? plclink::kDeviceWL : plclink::kDeviceWR;
    rows.push_back({table[r], kind, table[r + 2], words, offset});
    offset += words;
    if (offset >= kLinkWordsPerStation) break;
  }
  return rows;
}

}  // namespace

int ToolsEngine::read_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                                int own_index) {
  // This and sync_link_area differ only in the call kind used for scripted results.
  return refresh_link_area(*work, link_table, *open, own_index, CallKind::read_link_area);
}

int ToolsEngine::sync_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                                int own_index) {
  return refresh_link_area(*work, link_table, *open, own_index, CallKind::sync_link_area);
}

int ToolsEngine::refresh_link_area(PlcWorkBlock& work, std::int16_t* link_table,
                                   OpenRecord& open, int own_index, CallKind call) {
  // Own index 0 is station 1.
  if (own_index < 0 || own_index >= kLinkStations) return kErrBadArgument;
  const std::vector<RelayRow> rows = relay_rows(relay_table());
  const int registers = data_file().link_registers;
  const int own_station = own_index + 1;
  if (auto scripted = access_->scripted_result(call)) {
    // With no rows, the own station is noted instead.
    note_exchange(work, rows.empty() ? own_station : rows.front().node,
                  command::kReadContactWords);
    return *scripted;
  }

  // The block is filled in a copy and published whole, so that a failed
  // refresh leaves the previous values.
  std::vector<std::int16_t> block(kLinkWordsPerStation, 0);
  for (const RelayRow& row : rows) {
    // A row may run past the block, so it is clipped. A row at offset kLinkWordsPerStation-2 reads
    // 2 words, whatever its count.
    const int words = std::min(row.words, kLinkWordsPerStation - row.offset);
    note_exchange(work, row.node, command::kReadContactWords);
    const int code = access_->read_words(open, row.node, row.kind, row.first, words,
                                         block.data() + row.offset);
    if (code != kOk) return code;
  }
  // The register count comes from the data file, which the data file test caps at 4096. The
  // registers are read from LD 0 of the own station.
  std::vector<std::int16_t> link_registers(static_cast<std::size_t>(registers), 0);
  if (registers > 0) {
    note_exchange(work, own_station, command::kReadWords);
    const int code = access_->read_words(open, own_station, plclink::kDeviceLD, 0, registers,
                                         link_registers.data());
    if (code != kOk) return code;
  }
  // link_table must hold the own station's block at own_index×kLinkWordsPerStation and the
  // registers at kLinkRegisterBase. Nothing is written unless every read succeeded.
  std::copy(block.begin(), block.end(), link_table + own_index * kLinkWordsPerStation);
  std::copy(link_registers.begin(), link_registers.end(), link_table + kLinkRegisterBase);
  return kOk;
}

int ToolsEngine::add_link_word(std::int16_t* link_table, PlcLinkWordList* list, int word) {
  // The word is an offset within the own station's block. A word already listed leaves the count
  // unchanged.
  if (word < 0 || word >= kLinkWordsPerStation) return kErrBadArgument;
  if (list->count < 0 || list->count > kLinkWordsPerStation) return kErrBadArgument;
  list->link_table = link_table;
  const std::int16_t* begin = list->words;
  const std::int16_t* end = begin + list->count;
  if (std::find(begin, end, word) != end) return kOk;
  list->words[list->count++] = static_cast<std::int16_t>(word);
  return kOk;
}

int ToolsEngine::read_link_words(PlcWorkBlock* work, OpenRecord* open, int own_index,
                                 PlcLinkWordList* list) {
  if (own_index < 0 || own_index >= kLinkStations) return kErrBadArgument;
  if (list->count < 0 || list->count > kLinkWordsPerStation) return kErrBadArgument;
  if (list->count > 0 && list->link_table == nullptr) return kErrBadArgument;
  // Sorting and dropping duplicates turns the list into ascending runs. The count is reset first,
  // so the list is used up even when a read fails or a scripted code is returned.
  std::vector<int> wanted(list->words, list->words + list->count);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  list->count = 0;
  if (auto scripted = access_->scripted_result(CallKind::read_link_words)) {
    note_exchange(*work, own_index + 1, command::kReadContactWords);
    return *scripted;
  }

  const std::vector<RelayRow> rows = relay_rows(relay_table());
  // The values are written straight into the caller's table, so a failure keeps the runs already
  // read.
  std::int16_t* block = list->link_table + own_index * kLinkWordsPerStation;
  // Consecutive wanted words of one row are read together.
  for (std::size_t i = 0; i < wanted.size();) {
    // The first row whose offset range covers the wanted word is used.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const RelayRow& r) {
      return wanted[i] >= r.offset && wanted[i] < r.offset + r.words;
    });
    if (row == rows.end()) {
      ++i;  // no relay row names this word: nothing to read
      continue;
    }
    std::size_t end = i + 1;
    // A run grows while the words are consecutive and stay inside the row. Wanted 3, 4, 5, 9 in a
    // row covering 0..7 reads 3..5 together, then looks up 9 again.
    while (end < wanted.size() && wanted[end] == wanted[end - 1] + 1 &&
           wanted[end] < row->offset + row->words) {
      ++end;
    }
    const int first = wanted[i];
    const int count = static_cast<int>(end - i);
    std::vector<std::int16_t> words(static_cast<std::size_t>(count), 0);
    note_exchange(*work, row->node, command::kReadContactWords);
    // The block offset is turned into a device number: a row with first 100 at offset 4 reads word
    // 5 from device word 101.
    const int code = access_->read_words(*open, row->node, row->kind,
                                         row->first + first - row->offset, count, words.data());
    if (code != kOk) return code;
    std::copy(words.begin(), words.end(), block + first);
    i = end;
  }
  return kOk;
}

}  // namespace plctools
