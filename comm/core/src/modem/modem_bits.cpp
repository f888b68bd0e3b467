/*
 * Keeps each task's modem bits in its shared TaskBlock and changes them only by single atomic
 * operations on that byte. Each call looks a task up through open_task_block, which treats an
 * invalid task, or one without a manager, as absent. For such a task the single-task calls answer
 * 0 or false, and the all-task calls skip it.
 */
#include "modem/modem_bits.h"

#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

TaskBlock* open_task_block(int task) {
  // A task counts as open only when it is valid and has a manager.
  if (!valid_task(task) || manager_of_task(task) == 0) return nullptr;
  return task_block(task);
}

template <typename Visit>
void for_each_open_task(Visit visit) {
  for (int task = kTaskFirst; task <= kTaskLast; ++task) {
    if (TaskBlock* block = open_task_block(task)) visit(task, *block);
  }
}

}  // namespace

std::uint8_t modem_bits(int task) {
  TaskBlock* block = open_task_block(task);
  return block == nullptr ? 0 : modem_bits_byte(*block).load();
}

bool set_modem_bits(int task, std::uint8_t bits) {
  TaskBlock* block = open_task_block(task);
  if (block == nullptr) return false;
  modem_bits_byte(*block).fetch_or(bits);
  return true;
}

bool clear_modem_bits(int task, std::uint8_t bits) {
  TaskBlock* block = open_task_block(task);
  if (block == nullptr) return false;
  modem_bits_byte(*block).fetch_and(static_cast<std::uint8_t>(~bits));
  return true;
}

int consume_forced_drop(int task) {
  TaskBlock* block = open_task_block(task);
  if (block == nullptr) return 0;
  auto bits = modem_bits_byte(*block);
  std::uint8_t seen = bits.load();
  // compare_exchange_weak reloads `seen` on failure, so the loop retries until it clears both bits
  // in one step or sees the forced bit gone.
  while ((seen & kModemDropForced) != 0) {
    const auto cleared = static_cast<std::uint8_t>(seen & ~(kModemDropForced | kModemReleased));
    if (bits.compare_exchange_weak(seen, cleared)) return 1;
  }
  // With no forced drop, the result is 1 while the released bit is clear and 0 once it is set.
  return (seen & kModemReleased) == 0 ? 1 : 0;
}

bool ask_watchers_to_let_go(int task) {
  bool none = true;
  for_each_open_task([&](int other, TaskBlock& block) {
    auto bits = modem_bits_byte(block);
    // The asking task and any task that does not watch are left alone.
    if (other == task || (bits.load() & kModemWatching) == 0) return;
    bits.fetch_or(kModemDropAsked);
    none = false;
  });
  return none;
}

bool line_free_of_watchers(int task) {
  bool free = true;
  for_each_open_task([&](int other, TaskBlock& block) {
    const std::uint8_t bits = modem_bits_byte(block).load();
    // Another watcher blocks the drop until it sets its released bit; the asking task's own bits
    // never count.
    if (other != task && (bits & kModemWatching) != 0 && (bits & kModemReleased) == 0) free = false;
  });
  return free;
}

void clear_drop_requests() {
  for_each_open_task([](int, TaskBlock& block) {
    modem_bits_byte(block).fetch_and(static_cast<std::uint8_t>(~(kModemDropAsked | kModemReleased)));
  });
}

void force_drop_for_watchers() {
  for_each_open_task([](int, TaskBlock& block) {
    auto bits = modem_bits_byte(block);
    if ((bits.load() & kModemWatching) != 0) bits.fetch_or(kModemDropForced);
  });
}

}  // namespace plclink
