// Commands on the program and the records of a running PLC:
//   31 first(5) second(5) count(4) words       the words first..second replaced by the block
//   32 position(5) count(4) words              the block inserted before position
//   EX0031nn / EX0032nn and the same fields    the same in numbered program block nn
//   2D                                         the sample trace: header, values, samples
// Program words are four hexadecimal characters, low byte first. A ladder
// write answers "$" and its echo, or, with a program check armed, "1",
// the code and the position, and leaves the program as it was.
#include <algorithm>
#include <cstdio>

#include "memory_commands.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

using namespace memory_fields;

constexpr int kWordChars = 4;
constexpr std::size_t kNumberedHead = 8;  // "EX0031nn"
constexpr std::size_t kPlainHead = 2;     // "31"
constexpr std::size_t kNumberChars = 5;
constexpr std::size_t kCountChars = 4;
constexpr char kCheckFailed = '1';

struct LadderWrite {
  bool insert = false;
  int block = 0;  // 0: the program area
  std::size_t head = 0;
  int first = 0;
  int second = 0;
  std::vector<std::uint16_t> words;
};

std::optional<LadderWrite> parse_ladder(std::string_view command) {
  LadderWrite w;
  if (starts_with(command, "31") || starts_with(command, "32")) {
    w.insert = command[1] == '2';
    w.head = kPlainHead;
  } else {
    w.insert = command[5] == '2';
    w.head = kNumberedHead;
    const auto block = command.size() >= kNumberedHead ? decimal(command.substr(6, 2))
                                                       : std::nullopt;
    if (!block || *block < 1) return std::nullopt;
    w.block = *block;
  }
  std::string_view fields = command.substr(std::min(command.size(), w.head));
  const std::size_t numbers = w.insert ? 1 : 2;
  if (fields.size() < numbers * kNumberChars + kCountChars) return std::nullopt;
  const auto first = decimal(fields.substr(0, kNumberChars));
  const auto second = w.insert ? first : decimal(fields.substr(kNumberChars, kNumberChars));
  const auto count = decimal(fields.substr(numbers * kNumberChars, kCountChars));
  if (!first || !second || !count) return std::nullopt;
  const auto words =
      elements(fields.substr(numbers * kNumberChars + kCountChars), *count, kWordChars);
  if (!words) return std::nullopt;
  w.first = *first;
  w.second = *second;
  w.words = *words;
  return w;
}

// The program words as a list: the program area's first program_size
// words, or the numbered block's.
std::vector<std::uint16_t> program_words(const StationMemory& memory, int block) {
  if (block != 0) {
    const auto it = memory.program_blocks.find(block);
    return it == memory.program_blocks.end() ? std::vector<std::uint16_t>{} : it->second.words;
  }
  std::vector<std::uint16_t> words;
  for (int address = 0; address < memory.program_size; ++address) {
    const auto it = memory.program.find(address);
    words.push_back(it == memory.program.end() ? 0 : it->second);
  }
  return words;
}

void store_program(StationMemory& memory, int block, const std::vector<std::uint16_t>& words) {
  if (block != 0) {
    ProgramBlock& stored = memory.program_blocks[block];
    stored.value1 = static_cast<std::uint16_t>(words.size());
    stored.words = words;
    return;
  }
  memory.program.clear();
  for (std::size_t i = 0; i < words.size(); ++i) memory.program[static_cast<int>(i)] = words[i];
  memory.program_size = static_cast<int>(words.size());
}

CommandResult ladder_write(PlcModel& model, int station, std::string_view command) {
  const auto write = parse_ladder(command);
  if (!write) return failure(error_code::kFormat);
  if (write->block != 0 && !model.status(station).extended_commands) {
    return failure(error_code::kUnsupported);
  }
  std::optional<CommandResult> refused;
  std::string check;
  model.edit_memory(station, [&](StationMemory& memory) {
    std::vector<std::uint16_t> words = program_words(memory, write->block);
    const auto size = static_cast<int>(words.size());
    const bool fits = write->insert ? write->first <= size
                                    : write->first <= write->second && write->second < size;
    if (!fits) {
      refused = failure(error_code::kAddress);
      return;
    }
    if (memory.ladder_check_failure) {
      char text[16];
      std::snprintf(text, sizeof text, "%c%02X%05d", kCheckFailed,
                    static_cast<unsigned>(memory.ladder_check_failure->code) & 0xFFu,
                    std::clamp(memory.ladder_check_failure->position, 0, 99999));
      check = text;
      memory.ladder_check_failure.reset();
      return;
    }
    const auto at = words.begin() + write->first;
    const auto end = write->insert ? at : words.begin() + write->second + 1;
    words.insert(words.erase(at, end), write->words.begin(), write->words.end());
    store_program(memory, write->block, words);
  });
  if (refused) return *refused;
  return success(command.substr(0, write->head), check);
}

CommandResult sample_trace(PlcModel& model, int station) {
  const SampleTrace trace = model.memory(station).sample_trace;
  std::string data = trace.header;
  for (const std::uint16_t value : trace.values) data += word_to_text(value);
  for (int sample = 0; sample < trace.samples; ++sample) {
    for (int word = 0; word < 4; ++word) data += word_to_text(sample_trace_word(sample, word));
  }
  CommandResult result = success("2D", std::move(data));
  result.part_sizes = trace.cuts;
  // Without cuts the header's last character goes to the second part at
  // the earliest: the first part holds header characters only.
  if (result.part_sizes.empty() && !trace.header.empty()) {
    result.part_sizes = {std::min<std::size_t>(trace.header.size() - 1, kNormalFrameLimit - 10)};
  }
  return result;
}

}  // namespace

std::optional<CommandResult> execute_running_command(PlcModel& model, int station,
                                                     std::string_view command) {
  if (starts_with(command, "31") || starts_with(command, "32") ||
      starts_with(command, "EX0031") || starts_with(command, "EX0032")) {
    return ladder_write(model, station, command);
  }
  if (command == "2D") return sample_trace(model, station);
  return std::nullopt;
}

}  // namespace plcsim
