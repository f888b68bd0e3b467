/*
 * Maps the two shared-memory tables that callers and simulators share. One holds the PLC model
 * names, filled once from the models file under a named mutex. The other holds the slots, each
 * with a simulator's window, two keys and a text buffer that carries both request and answer. Each
 * mapping is opened on first use under a process-wide mutex and kept for the rest of the process.
 * start_simulator launches the simulator program detached and waits for the slot's named ready
 * event. send_to_simulator writes the request into the slot text, messages the window and reads
 * the answer back from the same buffer.
 */
#include "simulator_link/simulator_tables.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "tasks/install_paths.h"

namespace plclink {
namespace {

constexpr std::uint32_t kReadyPollMs = 50;
constexpr std::string_view kNameFillMutex = "KELMqornetSmlNameFill";

// Holds the mappings in a function-local static, so the table pointers handed out stay valid while
// the process runs.
struct LinkTables {
  std::mutex mutex;
  std::optional<platform::SharedMemory> names;
  std::optional<platform::SharedMemory> slots;
};

LinkTables& tables() {
  static LinkTables instance;
  return instance;
}

// At most nine digits, so the value cannot overflow int; "0012" gives 12, while "", "-1" or "1a"
// give nullopt.
std::optional<int> read_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Carriage returns are trimmed too, so files with CRLF line ends parse the same.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Fills the name table from the models file while it is empty; a missing
// file leaves it empty (and it is looked for again next time).
void fill_names(PlcNameBlock& block) {
  // A quick look without the mutex; it is checked again under the mutex because another process
  // may fill the table meanwhile.
  if (std::atomic_ref<std::uint32_t>(block.filled).load() != 0) return;
  auto lock = platform::NamedMutex::open_or_create(kNameFillMutex);
  // If the mutex cannot be had within the answer wait, the table is left as it is.
  if (!lock || lock->wait(simulator_limits().answer_wait_ms) == platform::WaitResult::timed_out) {
    return;
  }
  if (std::atomic_ref<std::uint32_t>(block.filled).load() == 0) {
    // The end mark goes in first, so the table reads as empty if the file is missing or
    // unreadable.
    block.entries[0].first_key = kPlcNameEnd;
    const auto file = platform::find_file_ci(install_folder(), kSimulatorModelsFile);
    const auto content = file ? read_file(*file) : std::nullopt;
    if (content) {
      const std::vector<PlcNameEntry> models = parse_models_file(*content);
      std::copy(models.begin(), models.end(), block.entries);
      // Ends the table behind the last model.
      block.entries[models.size()] = PlcNameEntry{{}, kPlcNameEnd, kPlcNameEnd};
      std::atomic_ref<std::uint32_t>(block.filled).store(1);
    }
  }
  lock->release();
}

}  // namespace

SimulatorLimits& simulator_limits() {
  static SimulatorLimits limits;
  return limits;
}

std::vector<PlcNameEntry> parse_models_file(std::string_view content) {
  std::vector<PlcNameEntry> models;
  // Stops once kPlcNameCapacity models are read; further lines are ignored.
  while (!content.empty() && models.size() < static_cast<std::size_t>(kPlcNameCapacity)) {
    const std::size_t end = content.find('\n');
    const std::string_view line = trimmed(content.substr(0, end));
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // A line needs a name, a tab, a code, a tab and a version. For example, "X\t12\t3" gives name
    // X with keys 12 and 3; lines with fewer tabs or non-numeric keys are skipped.
    if (tab2 == std::string_view::npos) continue;
    const std::string_view name = trimmed(line.substr(0, tab1));
    const auto code = read_number(trimmed(line.substr(tab1 + 1, tab2 - tab1 - 1)));
    const auto version = read_number(trimmed(line.substr(tab2 + 1)));
    if (name.empty() || !code || !version) continue;
    PlcNameEntry entry{};
    // The name is cut to fit with its terminating NUL.
    std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name - 1));
    entry.first_key = *code;
    entry.second_key = *version;
    models.push_back(entry);
  }
  return models;
}

PlcNameBlock* name_block() {
  LinkTables& t = tables();
  std::lock_guard lock(t.mutex);
  if (!t.names) {
    auto mapped = platform::SharedMemory::open_or_create(kPlcNameTableName, sizeof(PlcNameBlock));
    // A failed mapping returns null and is tried again on the next call.
    if (!mapped) return nullptr;
    t.names.emplace(std::move(*mapped));
  }
  PlcNameBlock* block = t.names->as<PlcNameBlock>();
  fill_names(*block);
  return block;
}

SimulatorSlot* slot_table() {
  LinkTables& t = tables();
  std::lock_guard lock(t.mutex);
  if (!t.slots) {
    auto mapped = platform::SharedMemory::open_or_create(kSlotTableName, kSlotTableBytes);
    if (!mapped) return nullptr;
    t.slots.emplace(std::move(*mapped));
  }
  return t.slots->as<SimulatorSlot>();
}

SimulatorSlot* slot_record(int slot) {
  // Slots 0 to kSimulatorSlotCount are accepted; 0 and 1 both give the first record.
  if (slot < 0 || slot > kSimulatorSlotCount) return nullptr;
  SimulatorSlot* table = slot_table();
  return table == nullptr ? nullptr : &table[std::max(slot, 1) - 1];
}

std::uint32_t live_simulator(SimulatorSlot& slot) {
  std::atomic_ref<std::uint32_t> window(slot.window);
  std::uint32_t seen = window.load();
  // A window of 0 means the slot is free; a window that still answers is returned.
  if (seen == 0 || platform::endpoint_alive(seen)) return seen;
  // Cleared only if it still holds the dead window, so one written meanwhile by a new simulator
  // stays.
  window.compare_exchange_strong(seen, 0);
  return 0;
}

std::vector<std::string> simulator_arguments(int slot, std::uint16_t start_value, int first_key,
                                             int second_key) {
  // Example: slot 2, start value 1 and keys 12 and 3 give "-L1", "-C12", "-S3" and "-N2".
  return {"-L" + std::to_string(start_value), "-C" + std::to_string(first_key),
          "-S" + std::to_string(second_key), "-N" + std::to_string(slot)};
}

namespace {

enum class StartOutcome { ready, ended, unready };

// The simulator is ready once it has set its slot's event; one that ends
// first, or takes too long, is not.
StartOutcome wait_until_ready(platform::NamedEvent& ready, platform::Process& process) {
  const std::uint32_t start = platform::tick_count();
  for (;;) {
    // Short waits let a simulator that exits early be noticed without waiting out the whole ready
    // time.
    if (ready.wait(kReadyPollMs) == platform::WaitResult::signalled) return StartOutcome::ready;
    if (!process.alive()) {
      // A simulator that set its event and then ended still counts as ready.
      return ready.is_set() ? StartOutcome::ready : StartOutcome::ended;
    }
    if (platform::ticks_since(start) >= simulator_limits().ready_wait_ms) {
      return StartOutcome::unready;
    }
  }
}

}  // namespace

int start_simulator(int slot, std::uint16_t start_value, int first_key, int second_key) {
  // Slot 0 is taken as 1, so the event name and the -N argument agree with the record slot_record
  // picks.
  slot = std::max(slot, 1);
  SimulatorSlot* record = slot_record(slot);
  if (record == nullptr) return kErrBadArgument;
  // A slot whose window still answers is refused, so two simulators never share it.
  if (live_simulator(*record) != 0) return kErrSimulatorSlotBusy;

  auto ready = platform::NamedEvent::open_or_create(simulator_event_name(slot),
                                                    /*manual_reset=*/true,
                                                    /*initially_set=*/false);
  if (!ready) return kErrSimulatorStart;
  ready->reset();  // only the new simulator's signal counts
  const std::filesystem::path folder = install_folder();
  if (folder.empty()) return kErrSimulatorStart;
  const std::filesystem::path program = folder / std::string(kSimulatorProgramName);
  platform::StartOptions options;
  options.detached = true;  // it outlives the caller, who keeps no handle of it
  const auto arguments = simulator_arguments(slot, start_value, first_key, second_key);
  // A start that fails, or a simulator that ends before it is ready, is tried again after a pause,
  // up to kSimulatorStartTries times.
  for (int attempt = 1; attempt <= kSimulatorStartTries; ++attempt) {
    if (attempt > 1) platform::sleep_ms(simulator_limits().start_retry_pause_ms);
    auto process = platform::Process::start(program, arguments, options);
    if (!process) continue;
    switch (wait_until_ready(*ready, *process)) {
      case StartOutcome::ready: return kOk;
      case StartOutcome::ended: continue;
      case StartOutcome::unready:
        // A simulator that never got ready is not left running half-started.
        process->terminate();
        return kErrSimulatorStart;
    }
  }
  return kErrSimulatorStart;
}

int send_to_simulator(int slot, const char* request, char* answer,
                      std::uint16_t* answer_length) {
  SimulatorSlot* record = slot_record(slot);
  if (record == nullptr || request == nullptr) return kErrBadArgument;
  const std::size_t length = ::strnlen(request, kSlotTextSize);
  // The request must fit in the slot text together with its NUL.
  if (length >= kSlotTextSize) return kErrBadArgument;
  const std::uint32_t window = live_simulator(*record);
  if (window == 0) return kErrSimulatorAbsent;
  std::memcpy(record->text, request, length + 1);
  // The simulator reads the request from the slot text and writes its answer into the same text;
  // the send waits at most answer_wait_ms.
  const auto answered = platform::send_message(window, kSimulatorRequestMessage, 0, 0,
                                               simulator_limits().answer_wait_ms);
  if (!answered) return kErrSimulatorAbsent;
  // The simulator's answer ends at its NUL, or at the end of the text.
  const std::size_t answer_size = ::strnlen(record->text, kSlotTextSize - 1);
  if (answer != nullptr) {
    std::memcpy(answer, record->text, answer_size);
    answer[answer_size] = '\0';
  }
  // The length does not count the NUL.
  if (answer_length != nullptr) *answer_length = static_cast<std::uint16_t>(answer_size);
  return kOk;
}

}  // namespace plclink
