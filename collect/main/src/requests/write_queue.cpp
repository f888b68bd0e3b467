#include "requests/write_queue.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "plclink/codes.h"

namespace tavro {

namespace {

constexpr int kBitsPerWord = 16;

auto order_of(const QueuedWrite& w) { return std::tuple(w.station, w.kind, w.number); }

// The word form a relay word is written in: L, R and Y only (inputs and
// timer or counter contacts are no words a PLC takes).
int written_word_kind(int kind) {
  switch (kind) {
    case plclink::kDeviceL: return plclink::kDeviceWL;
    case plclink::kDeviceR: return plclink::kDeviceWR;
    case plclink::kDeviceY: return plclink::kDeviceWY;
    default: return -1;
  }
}

// Adds `value` of device `number` to the last write of `writes` when it
// continues that run (same station and kind, the next number), else begins
// a write of its own.
void add_to_runs(std::vector<WordWrite>& writes, std::int16_t station, std::int16_t kind, std::int32_t number,
                 std::int16_t value) {
  if (!writes.empty()) {
    WordWrite& run = writes.back();
    if (run.station == station && run.kind == kind &&
        run.first + static_cast<std::int32_t>(run.values.size()) == number) {
      run.values.push_back(value);
      return;
    }
  }
  writes.push_back({station, kind, number, {value}});
}

}  // namespace

void WriteQueue::put(const QueuedWrite& write) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), write,
                             [](const QueuedWrite& a, const QueuedWrite& b) { return order_of(a) < order_of(b); });
  if (at != entries_.end() && order_of(*at) == order_of(write)) {
    at->value = write.value;
    return;
  }
  entries_.insert(at, write);
}

std::vector<QueuedWrite> WriteQueue::take() { return std::exchange(entries_, {}); }

std::vector<WordWrite> plan_word_writes(std::span<const QueuedWrite> queue) {
  std::vector<WordWrite> writes;
  for (const QueuedWrite& w : queue) add_to_runs(writes, w.station, w.kind, w.number, w.value);
  return writes;
}

ContactWrites plan_contact_writes(std::span<const QueuedWrite> queue) {
  // The bits of each relay word, by station, kind and word.
  std::map<std::tuple<int, int, int>, std::uint32_t> masks;
  std::map<std::tuple<int, int, int>, std::uint16_t> values;
  for (const QueuedWrite& w : queue) {
    const auto word = std::tuple(int{w.station}, int{w.kind}, w.number / kBitsPerWord);
    const int bit = w.number % kBitsPerWord;
    masks[word] |= 1u << bit;
    if (w.value != 0) values[word] = static_cast<std::uint16_t>(values[word] | (1u << bit));
  }
  auto whole = [&](const QueuedWrite& w) {
    return written_word_kind(w.kind) >= 0 && w.number >= 0 &&
           masks[std::tuple(int{w.station}, int{w.kind}, w.number / kBitsPerWord)] == 0xFFFF;
  };

  ContactWrites plan;
  for (const auto& [word, mask] : masks) {
    const auto [station, kind, number] = word;
    const int word_kind = written_word_kind(kind);
    if (mask != 0xFFFF || word_kind < 0 || number < 0) continue;
    add_to_runs(plan.words, static_cast<std::int16_t>(station), static_cast<std::int16_t>(word_kind), number,
                static_cast<std::int16_t>(values[word]));
  }
  for (const QueuedWrite& w : queue) {
    if (whole(w)) continue;
    if (plan.bits.empty() || plan.bits.back().station != w.station) plan.bits.push_back({w.station, {}, {}, {}});
    BitWrite& run = plan.bits.back();
    run.kinds.push_back(w.kind);
    run.numbers.push_back(w.number);
    run.values.push_back(w.value);
  }
  return plan;
}

}  // namespace tavro
