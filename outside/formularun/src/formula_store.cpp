/*
 * Loads the compiled formulas from the bytes of a file. The block starts at kCompiledBlockOffset
 * and opens with two tables of kFormulaCount 16-bit start slots, one for reading and one for
 * writing. After the tables come as many whole token slots as the bytes hold, up to kTokenSlots.
 * start_of turns a 1-based formula number and a direction into a slot index for evaluate, or -1.
 */
#include "formula_store.h"

#include <algorithm>
#include <cstring>

namespace formularun {

namespace {

using settingsfiles::CompiledBlock;
using settingsfiles::FormulaToken;
using settingsfiles::kCompiledBlockOffset;
using settingsfiles::kFormulaCount;

constexpr int kRead = 0;
constexpr int kWrite = 1;

}  // namespace

int FormulaStore::start_of(int formula, int direction) const {
  if (formula < 1 || formula > kFormulaCount) return -1;
  const std::vector<std::int16_t>* starts = nullptr;
  if (direction == kRead) starts = &read_start;
  if (direction == kWrite) starts = &write_start;
  // A direction other than 0 or 1, or a store whose tables could not be loaded, gives -1.
  if (starts == nullptr || starts->empty()) return -1;
  // Formula 1 reads entry 0. The stored value is returned as it is, so evaluate must handle
  // whatever it holds.
  return (*starts)[static_cast<std::size_t>(formula - 1)];
}

FormulaStore store_of(std::span<const char> bytes) {
  FormulaStore store;
  const std::size_t tables = offsetof(CompiledBlock, slots);
  // If the bytes end before both tables, the store stays empty, and start_of then returns -1 for
  // every formula.
  if (bytes.size() < kCompiledBlockOffset + tables) return store;
  const char* block = bytes.data() + kCompiledBlockOffset;
  store.read_start.resize(kFormulaCount);
  store.write_start.resize(kFormulaCount);
  std::memcpy(store.read_start.data(), block + offsetof(CompiledBlock, read_start),
              sizeof(std::int16_t) * kFormulaCount);
  std::memcpy(store.write_start.data(), block + offsetof(CompiledBlock, write_start),
              sizeof(std::int16_t) * kFormulaCount);
  const std::size_t available = bytes.size() - kCompiledBlockOffset - tables;
  // A partial token at the end of the bytes is dropped: if a token were 4 bytes, 10 available
  // bytes would give 2 slots.
  const std::size_t slots =
      std::min<std::size_t>(available / sizeof(FormulaToken), settingsfiles::kTokenSlots);
  store.slots.resize(slots);
  if (slots > 0) std::memcpy(store.slots.data(), block + tables, slots * sizeof(FormulaToken));
  return store;
}

}  // namespace formularun
