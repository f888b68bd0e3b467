#include "lh5_encoder.h"

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

namespace lha {
namespace {

constexpr int kDictionaryBits = 13;
constexpr std::uint64_t kDictionarySize = 1u << kDictionaryBits;
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kCharCodes = 256 + kMaxMatch - kMinMatch + 1;  // literals and lengths: 510
constexpr int kCharCountBits = 9;
constexpr int kLengthCodes = 19;  // code lengths 0..16 and three kinds of zero runs
constexpr int kLengthCountBits = 5;
constexpr int kPositionCodes = kDictionaryBits + 1;
constexpr int kPositionCountBits = 4;
constexpr int kMaxCodeLength = 16;
// Codes per block; the block head counts them in 16 bits.
constexpr std::size_t kBlockCodes = 16384;

constexpr std::size_t kRingSize = 1u << 16;
constexpr std::size_t kRingMask = kRingSize - 1;
constexpr std::size_t kHashSize = 1u << 15;
constexpr int kChainLimit = 96;
constexpr std::int64_t kNone = -1;

struct Code {
  std::uint16_t c;         // literal byte, or 256 + length - 3
  std::uint16_t distance;  // distance - 1, for a match
};

class BitWriter {
 public:
  explicit BitWriter(Lh5Encoder::Sink& sink) : sink_(sink) {}

  void put(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<std::uint8_t>(acc_ << 1 | ((value >> i) & 1));
      if (++bits_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        bits_ = 0;
        if (out_.size() >= 4096) flush();
      }
    }
  }
  void pad_and_flush() {
    if (bits_ != 0) put(8 - bits_, 0);
    flush();
  }
  void flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

 private:
  Lh5Encoder::Sink& sink_;
  std::vector<std::uint8_t> out_;
  std::uint8_t acc_ = 0;
  int bits_ = 0;
};

// Canonical codes: shorter codes first, symbols in order within a length.
std::vector<std::uint16_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
  std::vector<std::uint16_t> codes(lengths.size());
  std::uint32_t next = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == length) codes[s] = static_cast<std::uint16_t>(next++);
    }
    next <<= 1;
  }
  return codes;
}

// A table of code lengths: the number of used symbols, or the single
// symbol that stands for every code when fewer than two are used.
struct Table {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  int single = -1;  // the only symbol, when the table codes with zero bits

  void put(BitWriter& bits, int symbol) const {
    if (single < 0) bits.put(lengths[symbol], codes[symbol]);
  }
};

Table make_table(std::span<const std::uint32_t> freq) {
  Table table;
  int used = 0;
  int last = 0;
  for (std::size_t s = 0; s < freq.size(); ++s) {
    if (freq[s] != 0) {
      ++used;
      last = static_cast<int>(s);
    }
  }
  if (used < 2) {
    table.single = last;
    table.lengths.assign(freq.size(), 0);
    return table;
  }
  table.lengths = limited_code_lengths(freq, kMaxCodeLength);
  table.codes = canonical_codes(table.lengths);
  return table;
}

// Lengths of the length table (and of the position table): three bits up
// to 6, longer ones as ones ended by a zero; after the third length of the
// length table, two bits tell how many of the next three are zero.
void write_small_table(BitWriter& bits, const Table& table, int count_bits, int special) {
  if (table.single >= 0) {
    bits.put(count_bits, 0);
    bits.put(count_bits, static_cast<std::uint32_t>(table.single));
    return;
  }
  int n = static_cast<int>(table.lengths.size());
  while (n > 0 && table.lengths[n - 1] == 0) --n;
  bits.put(count_bits, static_cast<std::uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = table.lengths[i++];
    if (k <= 6) bits.put(3, static_cast<std::uint32_t>(k));
    else bits.put(k - 3, ((1u << (k - 4)) - 1) << 1);
    if (i == special) {
      while (i < 6 && table.lengths[i] == 0) ++i;
      bits.put(2, static_cast<std::uint32_t>(i - 3));
    }
  }
}

// The run-length form of the char table's lengths: symbol k + 2 for a
// length k, 0 for one zero, 1 with 4 bits for 3 to 18 zeros, 2 with 9 bits
// for 20 and more (19 is one zero and a run of 18).
template <typename Emit>
void walk_char_lengths(const std::vector<std::uint8_t>& lengths, int n, Emit emit) {
  int i = 0;
  while (i < n) {
    const int k = lengths[i++];
    if (k != 0) {
      emit(k + 2, -1, 0);
      continue;
    }
    int count = 1;
    while (i < n && lengths[i] == 0) {
      ++i;
      ++count;
    }
    if (count <= 2) {
      for (int j = 0; j < count; ++j) emit(0, -1, 0);
    } else if (count <= 18) {
      emit(1, 4, count - 3);
    } else if (count == 19) {
      emit(0, -1, 0);
      emit(1, 4, 15);
    } else {
      emit(2, kCharCountBits, count - 20);
    }
  }
}

int used_char_count(const Table& table) {
  int n = static_cast<int>(table.lengths.size());
  while (n > 0 && table.lengths[n - 1] == 0) --n;
  return n;
}

int bit_length(std::uint32_t v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

std::vector<std::uint8_t> limited_code_lengths(std::span<const std::uint32_t> freq, int max_length) {
  const std::size_t n = freq.size();
  std::vector<std::uint8_t> lengths(n, 0);
  // A Huffman tree over the used symbols; nodes n.. are inner nodes.
  struct Node {
    std::uint64_t weight;
    int id;
    bool operator>(const Node& o) const { return weight != o.weight ? weight > o.weight : id > o.id; }
  };
  std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
  std::vector<int> parent(2 * n, -1);
  std::vector<int> leaves;
  for (std::size_t s = 0; s < n; ++s) {
    if (freq[s] != 0) {
      heap.push({freq[s], static_cast<int>(s)});
      leaves.push_back(static_cast<int>(s));
    }
  }
  if (leaves.size() < 2) {
    for (int s : leaves) lengths[s] = 1;
    return lengths;
  }
  int next = static_cast<int>(n);
  while (heap.size() > 1) {
    const Node a = heap.top();
    heap.pop();
    const Node b = heap.top();
    heap.pop();
    parent[a.id] = next;
    parent[b.id] = next;
    heap.push({a.weight + b.weight, next++});
  }
  std::vector<int> depth(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    int d = 0;
    for (int node = leaves[i]; parent[node] >= 0; node = parent[node]) ++d;
    depth[i] = d;
  }
  // Too long codes: count them at the longest allowed length, then take
  // leaves from shorter lengths until the code is complete again.
  std::vector<int> count(max_length + 1, 0);
  for (int d : depth) ++count[std::min(d, max_length)];
  std::uint64_t sum = 0;
  for (int len = 1; len <= max_length; ++len) sum += static_cast<std::uint64_t>(count[len]) << (max_length - len);
  const std::uint64_t full = std::uint64_t{1} << max_length;
  while (sum > full) {
    --count[max_length];
    for (int len = max_length - 1; len > 0; --len) {
      if (count[len] != 0) {
        --count[len];
        count[len + 1] += 2;
        break;
      }
    }
    --sum;
  }
  // The most frequent symbols get the shortest codes.
  std::vector<int> order = leaves;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
  std::size_t at = 0;
  for (int len = 1; len <= max_length; ++len) {
    for (int k = 0; k < count[len]; ++k) lengths[order[at++]] = static_cast<std::uint8_t>(len);
  }
  return lengths;
}

struct Lh5Encoder::State {
  explicit State(Sink s) : sink(std::move(s)), bits(sink) {
    head.fill(kNone);
    prev.assign(kRingSize, kNone);
    codes.reserve(kBlockCodes);
  }

  Sink sink;
  BitWriter bits;
  std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(kRingSize);
  std::array<std::int64_t, kHashSize> head{};
  std::vector<std::int64_t> prev;
  std::uint64_t fill = 0;  // bytes taken in
  std::uint64_t pos = 0;   // bytes coded
  std::uint64_t hashed = 0;  // positions entered into the chains
  std::vector<Code> codes;

  std::uint8_t at(std::uint64_t p) const { return ring[p & kRingMask]; }

  std::size_t hash_at(std::uint64_t p) const {
    return ((static_cast<std::size_t>(at(p)) << 10) ^ (static_cast<std::size_t>(at(p + 1)) << 5) ^
            at(p + 2)) & (kHashSize - 1);
  }

  void insert_up_to(std::uint64_t end) {
    for (; hashed < end && hashed + kMinMatch <= fill; ++hashed) {
      const std::size_t h = hash_at(hashed);
      prev[hashed & kRingMask] = head[h];
      head[h] = static_cast<std::int64_t>(hashed);
    }
  }

  // The longest match for the bytes at `pos`: its length and distance.
  std::pair<int, std::uint64_t> longest_match() const {
    const std::uint64_t available = fill - pos;
    if (available < kMinMatch) return {0, 0};
    const int limit = static_cast<int>(std::min<std::uint64_t>(kMaxMatch, available));
    int best = 0;
    std::uint64_t best_distance = 0;
    std::int64_t candidate = head[hash_at(pos)];
    for (int steps = 0; candidate != kNone && steps < kChainLimit; ++steps) {
      const auto cand = static_cast<std::uint64_t>(candidate);
      if (cand >= pos || pos - cand > kDictionarySize) break;
      if (at(cand + best) == at(pos + best)) {
        int len = 0;
        while (len < limit && at(cand + len) == at(pos + len)) ++len;
        if (len > best) {
          best = len;
          best_distance = pos - cand;
          if (len == limit) break;
        }
      }
      const std::int64_t older = prev[cand & kRingMask];
      if (older >= candidate) break;
      candidate = older;
    }
    if (best < kMinMatch) return {0, 0};
    return {best, best_distance};
  }

  void code_up_to(std::uint64_t keep_ahead) {
    while (fill - pos > keep_ahead) {
      insert_up_to(pos);
      const auto [length, distance] = longest_match();
      if (length >= kMinMatch) {
        codes.push_back({static_cast<std::uint16_t>(256 + length - kMinMatch),
                         static_cast<std::uint16_t>(distance - 1)});
        pos += static_cast<std::uint64_t>(length);
      } else {
        codes.push_back({at(pos), 0});
        ++pos;
      }
      if (codes.size() == kBlockCodes) send_block();
    }
  }

  void send_block() {
    if (codes.empty()) return;
    std::vector<std::uint32_t> char_freq(kCharCodes, 0);
    std::vector<std::uint32_t> position_freq(kPositionCodes, 0);
    for (const Code& code : codes) {
      ++char_freq[code.c];
      if (code.c >= 256) ++position_freq[static_cast<std::size_t>(bit_length(code.distance))];
    }
    const Table chars = make_table(char_freq);
    bits.put(16, static_cast<std::uint32_t>(codes.size()));
    if (chars.single >= 0) {
      bits.put(kLengthCountBits, 0);
      bits.put(kLengthCountBits, 0);
      bits.put(kCharCountBits, 0);
      bits.put(kCharCountBits, static_cast<std::uint32_t>(chars.single));
    } else {
      const int n = used_char_count(chars);
      std::vector<std::uint32_t> length_freq(kLengthCodes, 0);
      walk_char_lengths(chars.lengths, n, [&](int symbol, int, int) { ++length_freq[symbol]; });
      const Table lengths = make_table(length_freq);
      write_small_table(bits, lengths, kLengthCountBits, 3);
      bits.put(kCharCountBits, static_cast<std::uint32_t>(n));
      walk_char_lengths(chars.lengths, n, [&](int symbol, int extra_bits, int extra) {
        lengths.put(bits, symbol);
        if (extra_bits > 0) bits.put(extra_bits, static_cast<std::uint32_t>(extra));
      });
    }
    const Table positions = make_table(position_freq);
    write_small_table(bits, positions, kPositionCountBits, -1);
    for (const Code& code : codes) {
      chars.put(bits, code.c);
      if (code.c < 256) continue;
      const int n = bit_length(code.distance);
      positions.put(bits, n);
      if (n > 1) bits.put(n - 1, code.distance & ((1u << (n - 1)) - 1));
    }
    codes.clear();
  }
};

Lh5Encoder::Lh5Encoder(Sink sink) : state_(std::make_unique<State>(std::move(sink))) {}
Lh5Encoder::~Lh5Encoder() = default;

void Lh5Encoder::write(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    // Room in the ring: what is still to be coded and the dictionary
    // behind it must stay.
    const std::uint64_t keep_from = s.pos > kDictionarySize ? s.pos - kDictionarySize : 0;
    const std::size_t room = kRingSize - static_cast<std::size_t>(s.fill - keep_from);
    const std::size_t take = std::min(room, bytes.size());
    for (std::size_t i = 0; i < take; ++i) s.ring[(s.fill + i) & kRingMask] = bytes[i];
    s.fill += take;
    bytes = bytes.subspan(take);
    s.code_up_to(kMaxMatch);
  }
}

void Lh5Encoder::finish() {
  State& s = *state_;
  s.code_up_to(0);
  s.send_block();
  s.bits.pad_and_flush();
}

}  // namespace lha
