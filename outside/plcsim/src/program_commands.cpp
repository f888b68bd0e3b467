// Program upload and download as one multi-part exchange each:
//   01 block(1)                 -> size(4), words        (the program area)
//   EX0001 nn(2) block(1)       -> value1..3(4 each), words (block nn)
//   02 block(1) words           -> the download answer a test set
//   EX0002 nn(2) block(1) words -> the same
// and the link unit's parameter store ("#L00108").
// Words are four hexadecimal characters, low byte first. The header stays
// in the first part of the answer; the channel cuts the rest into parts.
#include <string>

#include "memory_commands.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

using namespace memory_fields;

// Each word on the wire takes four hexadecimal characters.
constexpr std::size_t kWordChars = 4;
constexpr std::size_t kExtendedHead = 8;  // "EX0001nn"
constexpr std::size_t kPlainHead = 2;     // "01"

// data views the command text after the block character, so it stays valid only as long as that
// text does.
struct ProgramCommand {
  bool upload = false;
  int block = 0;            // 0: the program area
  std::size_t head = 0;     // characters of the echo
  char block_character = 0;
  std::string_view data;
};

// Example: "EX000103A" gives upload (character 5 is '1'), block 3, head 8, block character 'A' and
// empty data. Block "00" is refused because 0 stands for the program area. The size check before
// the block is read keeps substr(6, 2) on real digits. Every form needs at least one character
// after the head, which becomes the block character.
std::optional<ProgramCommand> parse(std::string_view command) {
  ProgramCommand parsed;
  if (starts_with(command, "01") || starts_with(command, "02")) {
    parsed.upload = command[1] == '1';
    parsed.head = kPlainHead;
  } else if (starts_with(command, "EX0001") || starts_with(command, "EX0002")) {
    parsed.upload = command[5] == '1';
    parsed.head = kExtendedHead;
    const auto block = command.size() >= kExtendedHead ? decimal(command.substr(6, 2))
                                                       : std::nullopt;
    if (!block || *block < 1) return std::nullopt;
    parsed.block = *block;
  } else {
    return std::nullopt;
  }
  if (command.size() < parsed.head + 1) return std::nullopt;
  parsed.block_character = command[parsed.head];
  parsed.data = command.substr(parsed.head + 1);
  return parsed;
}

// Any data after the block character is a format error. Block 0 answers program_size as one word,
// then that many words from the sparse program, with zero for gaps; for example, a size of 2 gives
// 4 header characters and 8 data characters. A numbered block answers its three values and then
// its words. upload_unit and the header length go to success along with the echo of the head.
CommandResult upload(PlcModel& model, int station, std::string_view command,
                     const ProgramCommand& parsed) {
  if (!parsed.data.empty()) return failure(error_code::kFormat);
  std::string header;
  std::string data;
  std::size_t unit = kWordChars;
  model.edit_memory(station, [&](StationMemory& memory) {
    memory.last_block_character = parsed.block_character;
    unit = memory.upload_unit;
    if (parsed.block == 0) {
      header = word_to_text(static_cast<std::uint16_t>(memory.program_size));
      for (int address = 0; address < memory.program_size; ++address) {
        const auto it = memory.program.find(address);
        data += word_to_text(it == memory.program.end() ? 0 : it->second);
      }
    } else {
      const ProgramBlock& block = memory.program_blocks[parsed.block];
      header = word_to_text(block.value1) + word_to_text(block.value2) + word_to_text(block.value3);
      for (const std::uint16_t word : block.words) data += word_to_text(word);
    }
  });
  return success(command.substr(0, parsed.head), header + data, unit, header.size());
}

// The data must split into whole words; for example, 12 characters give three. Block 0 stores the
// words at addresses 0 to n - 1 and sets program_size to n, so words above n from an earlier
// download stay in the map but are no longer uploaded. A numbered block is replaced whole, with
// value1 holding the word count and value2 and value3 zero. The answer is whatever download_answer
// holds.
CommandResult download(PlcModel& model, int station, std::string_view command,
                       const ProgramCommand& parsed) {
  if (parsed.data.size() % kWordChars != 0) return failure(error_code::kFormat);
  const auto words = elements(parsed.data, static_cast<int>(parsed.data.size() / kWordChars),
                              static_cast<int>(kWordChars));
  if (!words) return failure(error_code::kFormat);
  std::string answer_data;
  model.edit_memory(station, [&](StationMemory& memory) {
    memory.last_block_character = parsed.block_character;
    answer_data = memory.download_answer;
    if (parsed.block == 0) {
      for (std::size_t i = 0; i < words->size(); ++i) {
        memory.program[static_cast<int>(i)] = (*words)[i];
      }
      memory.program_size = static_cast<int>(words->size());
    } else {
      ProgramBlock& block = memory.program_blocks[parsed.block];
      block = {static_cast<std::uint16_t>(words->size()), 0, 0, *words};
    }
  });
  return success(command.substr(0, parsed.head), answer_data);
}

}  // namespace

// Commands outside these four codes return nullopt so another handler can take them. A command
// with one of these codes that fails to parse is a format error. A numbered block needs the
// station's extended_commands flag, and this check comes before any memory changes.
std::optional<CommandResult> execute_program_command(PlcModel& model, int station,
                                                     std::string_view command) {
  const bool ours = starts_with(command, "01") || starts_with(command, "02") ||
                    starts_with(command, "EX0001") || starts_with(command, "EX0002");
  if (!ours) return std::nullopt;
  const auto parsed = parse(command);
  if (!parsed) return failure(error_code::kFormat);
  if (parsed->block != 0 && !model.status(station).extended_commands) {
    return failure(error_code::kUnsupported);
  }
  return parsed->upload ? upload(model, station, command, *parsed)
                        : download(model, station, command, *parsed);
}

// "#L00108", eight header bytes (16 hexadecimal characters) and the
// parameter text: a text with "WDD" is kept, any other reads it back.
std::optional<CommandResult> execute_link_parameter_command(PlcModel& model, int station,
                                                            std::string_view command) {
  // The header is stored on every call. Text containing "WDD" anywhere is kept and answered with
  // empty data; any other text, including none, returns the stored parameters. The echo is only
  // the first two characters of the command.
  constexpr std::string_view kCode = "L00108";
  constexpr std::size_t kHeaderChars = 16;
  if (!starts_with(command, kCode)) return std::nullopt;
  if (command.size() < kCode.size() + kHeaderChars) return failure(error_code::kFormat);
  const std::string_view header = command.substr(kCode.size(), kHeaderChars);
  const std::string_view text = command.substr(kCode.size() + kHeaderChars);
  std::string data;
  model.edit_memory(station, [&](StationMemory& memory) {
    memory.last_link_header = std::string(header);
    if (text.find("WDD") != std::string_view::npos) {
      memory.link_parameters = std::string(text);
    } else {
      data = memory.link_parameters;
    }
  });
  return success(command.substr(0, 2), data);
}

}  // namespace plcsim
