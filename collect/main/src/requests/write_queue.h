// The device writes of spreadsheet requests, queued until the flush that
// writes them in as few exchanges as possible: a queue kept sorted by
// station, kind and number, where a second write to a device replaces the
// first; and the plan of the exchanges a flush makes of a queue.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro {

struct QueuedWrite {
  std::int16_t station;
  std::int16_t kind;
  std::int32_t number;
  std::int16_t value;
  friend bool operator==(const QueuedWrite&, const QueuedWrite&) = default;
};

class WriteQueue {
 public:
  void put(const QueuedWrite& write);
  // The entries in order; the queue is empty afterwards.
  std::vector<QueuedWrite> take();
  const std::vector<QueuedWrite>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<QueuedWrite> entries_;
};

// One PlcWriteWords.
struct WordWrite {
  std::int16_t station;
  std::int16_t kind;
  std::int32_t first;
  std::vector<std::int16_t> values;
  friend bool operator==(const WordWrite&, const WordWrite&) = default;
};

// One PlcWriteBits: contacts of one station.
struct BitWrite {
  std::int16_t station;
  std::vector<std::int16_t> kinds;
  std::vector<std::int32_t> numbers;
  std::vector<std::int16_t> values;
  friend bool operator==(const BitWrite&, const BitWrite&) = default;
};

struct ContactWrites {
  std::vector<WordWrite> words;  // whole relay words, in their word form
  std::vector<BitWrite> bits;
};

// Runs of one station and kind with numbers rising by 1, one write each.
std::vector<WordWrite> plan_word_writes(std::span<const QueuedWrite> queue);

// Relay words of L, R or Y whose 16 bits are all queued become words (bit b
// the value of contact word x 16 + b), consecutive words of one station and
// kind one write; the other contacts one write per run of one station.
ContactWrites plan_contact_writes(std::span<const QueuedWrite> queue);

}  // namespace tavro
