/*
 * Records every call made through a tools interface while passing it to an inner implementation
 * unchanged. Each wrapper builds a RecordedCall with the call kind and its scalar arguments. It
 * copies the buffer contents that matter: inputs before the call, outputs after a successful one.
 * It then forwards the call to inner_, stores the result and appends the record through keep().
 * The record list is shared state guarded by mutex_, so calls from several threads land in the
 * order they finish; calls(), count(), summaries() and clear() read or reset that list.
 */
#include "plctools/call_recorder.h"

#include <algorithm>

namespace plctools {

namespace {

// Starts a record with only its kind and arguments; the wrapper fills in result, text, data, bits
// and words.
RecordedCall call(CallKind kind, std::vector<long long> args) {
  RecordedCall c;
  c.kind = kind;
  c.args = std::move(args);
  return c;
}

// Copies a read list's items as (kind, number, value). A null list or a count outside
// 0..kReadListMax gives an empty vector instead of reading the items array.
std::vector<RecordedItem> items_of(const DeviceReadList* list) {
  std::vector<RecordedItem> items;
  if (list == nullptr || list->count < 0 || list->count > kReadListMax) return items;
  for (std::int32_t i = 0; i < list->count; ++i) {
    items.push_back({list->items[i].kind, list->items[i].number, list->items[i].value});
  }
  return items;
}

}  // namespace

// Formats only kind, args and result, so text, data and the item lists never show. Args {1, 2,
// 100} with result 0 give the call name followed by "(1,2,100)=0"; no args give "()".
std::string RecordedCall::summary() const {
  std::string text = call_name(kind);
  text += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(args[i]);
  }
  return text + ")=" + std::to_string(result);
}

// The result is read before the record is moved into the list. Only the push_back runs under the
// lock, so the inner call never runs while mutex_ is held. Returning the inner result lets each
// wrapper end with return keep(...).
int CallRecorder::keep(RecordedCall call) {
  const int result = call.result;
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  return result;
}

// Returns a copy taken under the lock, so callers can walk it while other threads keep recording.
std::vector<RecordedCall> CallRecorder::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int CallRecorder::count(CallKind kind) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const RecordedCall& c) { return c.kind == kind; }));
}

// Formats a snapshot from calls() outside the lock; calls recorded meanwhile are not in the
// result.
std::vector<std::string> CallRecorder::summaries() const {
  std::vector<std::string> out;
  for (const RecordedCall& c : calls()) out.push_back(c.summary());
  return out;
}

std::vector<std::string> CallRecorder::summaries(CallKind kind) const {
  std::vector<std::string> out;
  for (const RecordedCall& c : calls()) {
    if (c.kind == kind) out.push_back(c.summary());
  }
  return out;
}

void CallRecorder::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Only the window is recorded; the work block and open record pointers are passed on but not kept.
int CallRecorder::open(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open) {
  RecordedCall c = call(CallKind::open, {window});
  c.result = inner_.open(window, work, open);
  return keep(std::move(c));
}

int CallRecorder::open_ether(std::uint32_t window, PlcWorkBlock* work, OpenRecord* open,
                             std::int16_t* station_enable) {
  RecordedCall c = call(CallKind::open_ether, {window});
  c.result = inner_.open_ether(window, work, open, station_enable);
  return keep(std::move(c));
}

int CallRecorder::start_link(OpenRecord* open) {
  RecordedCall c = call(CallKind::start_link, {});
  c.result = inner_.start_link(open);
  return keep(std::move(c));
}

int CallRecorder::ether_init() {
  RecordedCall c = call(CallKind::ether_init, {});
  c.result = inner_.ether_init();
  return keep(std::move(c));
}

int CallRecorder::close(OpenRecord* open) {
  RecordedCall c = call(CallKind::close, {});
  c.result = inner_.close(open);
  return keep(std::move(c));
}

int CallRecorder::close_ether(OpenRecord* open, std::int16_t* station_enable) {
  RecordedCall c = call(CallKind::close_ether, {});
  c.result = inner_.close_ether(open, station_enable);
  return keep(std::move(c));
}

int CallRecorder::set_data_file(const char* path) {
  RecordedCall c = call(CallKind::set_data_file, {});
  // The path goes into text, not args, so summary() does not show it.
  c.text = path;
  c.result = inner_.set_data_file(path);
  return keep(std::move(c));
}

int CallRecorder::set_relay_table(int rows, const std::int16_t* table) {
  RecordedCall c = call(CallKind::set_relay_table, {rows});
  // The table is copied before forwarding, rows * kRelayRowWords words, only when it is non-null
  // and rows is within 1..kRelayRowsMax. Otherwise only rows is recorded, and the inner call still
  // gets the original arguments.
  if (table != nullptr && rows > 0 && rows <= kRelayRowsMax) {
    c.data.assign(table, table + rows * kRelayRowWords);
  }
  c.result = inner_.set_relay_table(rows, table);
  return keep(std::move(c));
}

int CallRecorder::check_station(PlcWorkBlock* work, OpenRecord* open, int station) {
  RecordedCall c = call(CallKind::check_station, {station});
  c.result = inner_.check_station(work, open, station);
  return keep(std::move(c));
}

int CallRecorder::select_station(OpenRecord* open, int station) {
  RecordedCall c = call(CallKind::select_station, {station});
  c.result = inner_.select_station(open, station);
  return keep(std::move(c));
}

int CallRecorder::server_attach(OpenRecord* open) {
  RecordedCall c = call(CallKind::server_attach, {});
  c.result = inner_.server_attach(open);
  return keep(std::move(c));
}

int CallRecorder::read_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                           std::int32_t number, std::int16_t* value) {
  RecordedCall c = call(CallKind::read_bit, {station, kind, number});
  c.result = inner_.read_bit(work, open, station, kind, number, value);
  // The value read is kept only on kOk; a failed read leaves the record without data.
  if (c.result == kOk) c.data.push_back(*value);
  return keep(std::move(c));
}

int CallRecorder::write_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                            std::int32_t number, std::int16_t value) {
  RecordedCall c = call(CallKind::write_bit, {station, kind, number, value});
  c.result = inner_.write_bit(work, open, station, kind, number, value);
  return keep(std::move(c));
}

int CallRecorder::read_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                             int number, int count, std::int16_t* words) {
  RecordedCall c = call(CallKind::read_words, {station, kind, number, count});
  c.result = inner_.read_words(work, open, station, kind, number, count, words);
  // Copies count words only after a successful read with a positive count, so data holds what the
  // inner call filled in.
  if (c.result == kOk && count > 0) c.data.assign(words, words + count);
  return keep(std::move(c));
}

int CallRecorder::write_words(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                              int number, int count, const std::int16_t* words) {
  RecordedCall c = call(CallKind::write_words, {station, kind, number, count});
  // Write data is copied before forwarding, so the record shows what was sent whatever the call's
  // result.
  if (count > 0) c.data.assign(words, words + count);
  c.result = inner_.write_words(work, open, station, kind, number, count, words);
  return keep(std::move(c));
}

int CallRecorder::write_bits(PlcWorkBlock* work, OpenRecord* open, int count, int station,
                             const std::int16_t* kinds, const std::int32_t* numbers,
                             const std::int16_t* values) {
  RecordedCall c = call(CallKind::write_bits, {count, station});
  // Each of count (kind, number, value) triples goes into bits; a count of zero or less records
  // none.
  for (int i = 0; i < count; ++i) c.bits.push_back({kinds[i], numbers[i], values[i]});
  c.result = inner_.write_bits(work, open, count, station, kinds, numbers, values);
  return keep(std::move(c));
}

int CallRecorder::pulse_bit(PlcWorkBlock* work, OpenRecord* open, int station, int kind,
                            std::int32_t number, int pulse) {
  RecordedCall c = call(CallKind::pulse_bit, {station, kind, number, pulse});
  c.result = inner_.pulse_bit(work, open, station, kind, number, pulse);
  return keep(std::move(c));
}

int CallRecorder::read_list(PlcWorkBlock* work, OpenRecord* open, int station,
                            DeviceReadList* bits, DeviceReadList* words, bool fewest_frames) {
  RecordedCall c = call(CallKind::read_list, {station, fewest_frames ? 1 : 0});
  c.result = inner_.read_list(work, open, station, bits, words, fewest_frames);
  // Items are taken after the call, so their values are those the inner read left in the lists; a
  // null list records as empty.
  c.bits = items_of(bits);
  c.words = items_of(words);
  return keep(std::move(c));
}

int CallRecorder::read_board_list(OpenRecord* open, PlcWorkBlock* work, int station,
                                  DeviceReadList* list) {
  RecordedCall c = call(CallKind::read_board_list, {station});
  c.result = inner_.read_board_list(open, work, station, list);
  c.words = items_of(list);
  return keep(std::move(c));
}

int CallRecorder::read_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                                 int own_index) {
  RecordedCall c = call(CallKind::read_link_area, {own_index});
  // Only own_index is recorded; the link table contents are not.
  c.result = inner_.read_link_area(work, link_table, open, own_index);
  return keep(std::move(c));
}

int CallRecorder::sync_link_area(PlcWorkBlock* work, std::int16_t* link_table, OpenRecord* open,
                                 int own_index) {
  RecordedCall c = call(CallKind::sync_link_area, {own_index});
  c.result = inner_.sync_link_area(work, link_table, open, own_index);
  return keep(std::move(c));
}

int CallRecorder::add_link_word(std::int16_t* link_table, PlcLinkWordList* list, int word) {
  RecordedCall c = call(CallKind::add_link_word, {word});
  c.result = inner_.add_link_word(link_table, list, word);
  return keep(std::move(c));
}

int CallRecorder::read_link_words(PlcWorkBlock* work, OpenRecord* open, int own_index,
                                  PlcLinkWordList* list) {
  RecordedCall c = call(CallKind::read_link_words, {own_index});
  // The list's words are copied before the call, as passed in, when count is within
  // 1..kLinkWordsPerStation. list itself is dereferenced here, so it must be non-null.
  if (list->count > 0 && list->count <= kLinkWordsPerStation) {
    c.data.assign(list->words, list->words + list->count);
  }
  c.result = inner_.read_link_words(work, open, own_index, list);
  return keep(std::move(c));
}

}  // namespace plctools
