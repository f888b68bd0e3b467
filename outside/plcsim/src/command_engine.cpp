/*
 * Answers one command text for a station of a PlcModel with a CommandResult: either the command's
 * echo and reply data, or an error code. execute_command tries the model's scripted answers first,
 * then a chain of handlers from other files, and only then the commands handled here: status
 * reads, word block reads and writes, contact reads and writes, and run/program mode. Word
 * commands are first parsed into a Block, or the error its fields gave, and only then run against
 * the model. Malformed fields therefore give format or parameter errors, while addresses the model
 * refuses give address errors. Words travel as four hex characters, low byte first.
 */
#include "plcsim/command_engine.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "plcsim/protocol_codes.h"
#include "device_names.h"
#include "station_commands.h"
#include "memory_commands.h"
#include "text_fields.h"
#include "unit_commands.h"
#include "general_memory_commands.h"
#include "command_results.h"

namespace plcsim {

namespace {

using Words = std::vector<std::uint16_t>;

// The reply leads with echo_of(command), the command's leading letters. unit defaults to 1;
// read_block passes 4, the number of characters per word.
CommandResult success(std::string_view command, std::string data = {}, std::size_t unit = 1) {
  return answer(echo_of(command), std::move(data), unit);
}

// Words as the PC sends them: four characters each, low byte first.
std::optional<Words> words_from_text(std::string_view text, int count) {
  // The text must hold exactly count words. For example, count 2 needs 8 characters, and "3412"
  // gives low 0x34 and high 0x12, so the word is 0x1234. A negative count or a wrong length is
  // refused before any parsing.
  if (count < 0 || text.size() != static_cast<std::size_t>(count) * 4) return std::nullopt;
  Words words;
  words.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto low = hexadecimal(text.substr(static_cast<std::size_t>(i) * 4, 2));
    auto high = hexadecimal(text.substr(static_cast<std::size_t>(i) * 4 + 2, 2));
    if (!low || !high) return std::nullopt;
    words.push_back(static_cast<std::uint16_t>(*high << 8 | *low));
  }
  return words;
}

// Inverse of words_from_text: each word becomes four characters through word_to_text.
std::string words_to_text(const Words& words) {
  std::string text;
  text.reserve(words.size() * 4);
  for (auto w : words) text += word_to_text(w);
  return text;
}

// The 16-character buffer holds every format used here; the widest is "%08X" at 8 characters.
std::string printf_text(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A block of words: where it lies and, for a write, what goes there.
struct Block {
  Area area;
  int bank = 0;
  // first is the first word's number; count is the number of words, both ends included.
  int first = 0;
  int count = 0;
};

CommandResult read_block(PlcModel& model, int station, std::string_view command,
                         const Block& b) {
  auto words = model.read_words(station, b.area, b.bank, b.first, b.count);
  // The model gives no words when the block lies outside its memory; that is reported as an
  // address error.
  if (!words) return failure(error_code::kAddress);
  return success(command, words_to_text(*words), 4);
}

CommandResult write_block(PlcModel& model, int station, std::string_view command,
                          const Block& b, std::string_view data) {
  auto words = words_from_text(data, b.count);
  // The write's data is checked for length and hex digits before the model is touched, so a
  // malformed write changes nothing.
  if (!words) return failure(error_code::kFormat);
  if (!model.write_words(station, b.area, b.bank, b.first, *words)) {
    return failure(error_code::kAddress);
  }
  return success(command);
}

// Either a block or the error that the fields gave.
struct BlockOrError {
  std::optional<Block> block;
  // Error code used only when block is empty.
  std::string_view code;
  std::string_view data;  // what follows the fields (the words of a write)
};

BlockOrError fail_fields(std::string_view code) { return {std::nullopt, code, {}}; }

BlockOrError range(Area area, int bank, std::optional<int> first, std::optional<int> last,
                   std::string_view rest) {
  // A field that did not parse as a number is a format error. A last below first is a parameter
  // error. For example, first 10 and last 12 give count 3.
  if (!first || !last) return fail_fields(error_code::kFormat);
  if (*last < *first) return fail_fields(error_code::kParameter);
  return {Block{area, bank, *first, *last - *first + 1}, {}, rest};
}

// Fields of "RD"/"WD" after the command letters: an area letter, then
//   D, L, F: first and last as five decimal digits;
//   I + "X"/"Y"/"D" + nine zeros: IX, IY or both (I0 and I1 of bank 0);
//   I + "0" bank(2 decimal) first(2 hex) "0" bank last: a banked range.
BlockOrError plain_word_fields(std::string_view fields) {
  if (fields.empty()) return fail_fields(error_code::kFormat);
  auto area = word_area_for_letter(fields[0]);
  if (!area) return fail_fields(error_code::kFormat);
  std::string_view f = fields.substr(1);
  // Every area other than IX takes two five-digit decimal numbers. For example, "00001" and
  // "00002" give first 1, last 2, count 2, and whatever follows becomes the write data.
  if (*area != Area::IX) {
    if (f.size() < 10) return fail_fields(error_code::kFormat);
    return range(*area, 0, decimal(f.substr(0, 5)), decimal(f.substr(5, 5)), f.substr(10));
  }
  if (f.size() < 10) return fail_fields(error_code::kFormat);
  // "X" gives words 0..0, "Y" gives 1..1, and "D" gives 0..1, all in bank 0.
  if (f[0] == 'X' || f[0] == 'Y' || f[0] == 'D') {
    if (f.substr(1, 9) != "000000000") return fail_fields(error_code::kFormat);
    int first = f[0] == 'Y' ? 1 : 0;
    int last = f[0] == 'X' ? 0 : 1;
    return {Block{Area::IX, 0, first, last - first + 1}, {}, f.substr(10)};
  }
  // Layout of the banked form: '0', bank in two decimal digits, first in two hex digits, '0', the
  // bank again, last in two hex digits. Both banks must match, or the result is a parameter error.
  if (f[0] != '0' || f[5] != '0') return fail_fields(error_code::kFormat);
  auto bank = decimal(f.substr(1, 2));
  auto last_bank = decimal(f.substr(6, 2));
  if (!bank || !last_bank) return fail_fields(error_code::kFormat);
  if (*bank != *last_bank) return fail_fields(error_code::kParameter);
  return range(Area::IX, *bank, hexadecimal(f.substr(3, 2)), hexadecimal(f.substr(8, 2)),
               f.substr(10));
}

// Fields of "EX00RD00"/"EX00WD00": area letter, bank(2) first(5) bank(2) last(5).
BlockOrError banked_word_fields(std::string_view fields) {
  // Offsets: the area letter at 0, the bank at 1..2, first at 3..7, the bank again at 8..9, last
  // at 10..14, and the write data from 15 on. IX is refused in this form.
  if (fields.size() < 15) return fail_fields(error_code::kFormat);
  auto area = word_area_for_letter(fields[0]);
  if (!area || *area == Area::IX) return fail_fields(error_code::kFormat);
  auto bank = decimal(fields.substr(1, 2));
  auto last_bank = decimal(fields.substr(8, 2));
  if (!bank || !last_bank) return fail_fields(error_code::kFormat);
  if (*bank != *last_bank) return fail_fields(error_code::kParameter);
  return range(*area, *bank, decimal(fields.substr(3, 5)), decimal(fields.substr(10, 5)),
               fields.substr(15));
}

// Fields of "RS"/"RK"/"WS"/"WK" and of "RCC"/"WCC" (after the area letter):
// first and last as four decimal digits.
BlockOrError four_digit_fields(Area area, std::string_view f) {
  if (f.size() < 8) return fail_fields(error_code::kFormat);
  // For example, "00010003" gives first 1, last 3, count 3.
  return range(area, 0, decimal(f.substr(0, 4)), decimal(f.substr(4, 4)), f.substr(8));
}

BlockOrError contact_word_fields(std::string_view fields) {
  if (fields.empty()) return fail_fields(error_code::kFormat);
  auto area = contact_area_for_letter(fields[0]);
  if (!area) return fail_fields(error_code::kFormat);
  return four_digit_fields(*area, fields.substr(1));
}

// A read has nothing after its fields; a write has its words there.
CommandResult run_read(PlcModel& model, int station, std::string_view command,
                       const BlockOrError& fields) {
  if (!fields.block) return failure(fields.code);
  // Any text after a read's fields is a format error, not ignored.
  if (!fields.data.empty()) return failure(error_code::kFormat);
  return read_block(model, station, command, *fields.block);
}

CommandResult run_write(PlcModel& model, int station, std::string_view command,
                        const BlockOrError& fields) {
  if (!fields.block) return failure(fields.code);
  // The write data's length against the block's count is checked in write_block.
  return write_block(model, station, command, *fields.block, fields.data);
}

std::optional<bool> contact_value(char c) {
  if (c == '0') return false;
  if (c == '1') return true;
  return std::nullopt;
}

constexpr int kMaxContactsPerFrame = 8;

CommandResult read_contacts(PlcModel& model, int station, std::string_view command) {
  // After "RCP" comes one digit n from 1 to 8, then n five-character contact names. The reply
  // holds one '0' or '1' per contact, in order. For example, n 2 needs 11 characters.
  std::string_view f = command.substr(3);
  if (f.empty()) return failure(error_code::kFormat);
  auto n = decimal(f.substr(0, 1));
  if (!n) return failure(error_code::kFormat);
  // A digit outside 1..8 (0 or 9) is a parameter error, checked before the length.
  if (*n < 1 || *n > kMaxContactsPerFrame) return failure(error_code::kParameter);
  if (f.size() != 1 + static_cast<std::size_t>(*n) * 5) return failure(error_code::kFormat);
  std::string values;
  for (int i = 0; i < *n; ++i) {
    auto name = contact_name(f.substr(1 + static_cast<std::size_t>(i) * 5, 5));
    if (!name) return failure(error_code::kFormat);
    auto on = model.read_contact(station, name->area, name->number);
    if (!on) return failure(error_code::kAddress);
    values += *on ? '1' : '0';
  }
  return success(command, values, 1);
}

CommandResult write_contacts(PlcModel& model, int station, std::string_view command) {
  std::string_view f = command.substr(3);
  if (f.empty()) return failure(error_code::kFormat);
  auto n = decimal(f.substr(0, 1));
  if (!n) return failure(error_code::kFormat);
  if (*n < 1 || *n > kMaxContactsPerFrame) return failure(error_code::kParameter);
  // Each item is six characters: a five-character name, then '0' or '1'. For example, n 2 needs 13
  // characters after "RCP".
  if (f.size() != 1 + static_cast<std::size_t>(*n) * 6) return failure(error_code::kFormat);
  // All names are checked before anything is written, so that a refused
  // frame leaves the PLC as it was.
  struct Write {
    ContactName name;
    bool on;
  };
  std::vector<Write> writes;
  for (int i = 0; i < *n; ++i) {
    std::string_view item = f.substr(1 + static_cast<std::size_t>(i) * 6, 6);
    auto name = contact_name(item.substr(0, 5));
    auto on = contact_value(item[5]);
    if (!name || !on) return failure(error_code::kFormat);
    // read_contact serves as a probe here, so an unknown contact refuses the whole frame before
    // the write loop runs.
    if (!model.read_contact(station, name->area, name->number)) {
      return failure(error_code::kAddress);
    }
    writes.push_back({*name, *on});
  }
  for (const auto& w : writes) model.write_contact(station, w.name.area, w.name.number, w.on);
  return success(command);
}

CommandResult write_single_contact(PlcModel& model, int station, std::string_view command) {
  // Exactly one six-character item follows "WCS"; unlike write_contacts, there is no count digit.
  std::string_view f = command.substr(3);
  if (f.size() != 6) return failure(error_code::kFormat);
  auto name = contact_name(f.substr(0, 5));
  auto on = contact_value(f[5]);
  if (!name || !on) return failure(error_code::kFormat);
  if (!model.write_contact(station, name->area, name->number, *on)) {
    return failure(error_code::kAddress);
  }
  return success(command);
}

CommandResult set_mode(PlcModel& model, int station, std::string_view command) {
  // Only "RMR" (run) and "RMP" (program) are known; any other text starting with "RM" is a format
  // error.
  if (command == "RMR") {
    model.set_run_mode(station, true);
  } else if (command == "RMP") {
    model.set_run_mode(station, false);
  } else {
    return failure(error_code::kFormat);
  }
  return success(command);
}

CommandResult extended_command(PlcModel& model, int station, std::string_view command,
                               const StationStatus& status) {
  // Every "EX" command is refused with the unsupported code while the station has extended
  // commands turned off.
  if (!status.extended_commands) return failure(error_code::kUnsupported);
  if (command.substr(0, 6) == "EX00RT") {
    // "EX00RT" must be followed by exactly two decimal digits. Sub-code 00 gives the extended
    // status; any other code is looked up in other_status and answered with its stored text.
    if (command.size() != 8) return failure(error_code::kFormat);
    auto sub = decimal(command.substr(6, 2));
    if (!sub) return failure(error_code::kFormat);
    if (*sub == 0) return success(command, extended_status_reply_data(status));
    auto other = status.other_status.find(*sub);
    if (other == status.other_status.end()) return failure(error_code::kUnsupported);
    return success(command, other->second);
  }
  if (command.substr(0, 8) == "EX00RD00") {
    return run_read(model, station, command, banked_word_fields(command.substr(8)));
  }
  if (command.substr(0, 8) == "EX00WD00") {
    return run_write(model, station, command, banked_word_fields(command.substr(8)));
  }
  return failure(error_code::kUnsupported);
}

}  // namespace

std::string echo_of(std::string_view command) {
  // The echo is 8 characters for "EX", 4 for "IC" and "ET", 5 for "PN", and 2 otherwise. For
  // example, "RD..." echoes "RD" and "EX00RD00..." echoes "EX00RD00".
  std::size_t length = 2;
  if (starts_with(command, "EX")) length = 8;
  if (starts_with(command, "IC") || starts_with(command, "ET")) length = 4;
  if (starts_with(command, "PN")) length = 5;
  return std::string(command.substr(0, length));
}

std::string word_to_text(std::uint16_t value) {
  // Low byte first: 0x1234 gives "3412".
  return printf_text("%02X", value & 0xFFu) + printf_text("%02X", value >> 8);
}

std::string status_reply_data(const StationStatus& s) {
  std::string text;
  text += printf_text("%02X", s.model_code);
  // Only the version's upper digits fit, capped at 0xFF; for example, version 0x0123 gives "12".
  // Capacity is printed in decimal, clamped to 0..99.
  text += printf_text("%02X", std::min<unsigned>(s.version / 16u, 0xFFu));
  text += printf_text("%02u", static_cast<unsigned>(std::clamp(s.capacity, 0, 99)));
  text += printf_text("%02X", s.status1);
  text += printf_text("%02X", s.status2);
  text += printf_text("%02X", s.status3);
  // Sixteen characters in all: model 2, version 2, capacity 2, three status bytes 6, status word
  // 4.
  text += word_to_text(s.status_word);
  return text;
}

// The extended status: a length byte (the number of characters that follow
// it: 16, 36 or 50), then the basic block, laid out as in "#RT" but with the
// capacity two characters further on, then the extended blocks. The PC reads
// the version word and the first extended block only when the length is
// above 16, the second block only when it is above 36.
std::string extended_status_reply_data(const StationStatus& s) {
  static constexpr unsigned kLengths[] = {16, 36, 50};
  // The clamp keeps the index into kLengths within bounds.
  int level = std::clamp(s.extended_level, 0, 2);
  // Each length is a character count. Level 1 adds 20 characters (4+2+1+4+4+4+1), giving 36; level
  // 2 adds another 14 (2+8+4), giving 50.
  std::string text = printf_text("%02X", kLengths[level]);
  text += printf_text("%02X", s.model_code);
  text += printf_text("%02X", std::min<unsigned>(s.version / 16u, 0xFFu));
  text += printf_text("%02u", static_cast<unsigned>(std::clamp(s.capacity, 0, 99)));
  text += printf_text("%02X", s.status1);
  text += printf_text("%02X", s.status2);
  text += printf_text("%02X", s.status3);
  text += word_to_text(s.status_word);
  if (level >= 1) {
    text += word_to_text(s.version);
    text += printf_text("%02X", s.ext_byte1);
    text += printf_text("%u", static_cast<unsigned>(std::clamp(s.ext_digit, 0, 9)));
    text += printf_text("%04u", static_cast<unsigned>(std::clamp(s.ext_value1, 0, 9999)));
    text += printf_text("%04u", static_cast<unsigned>(std::clamp(s.ext_value2, 0, 9999)));
    text += printf_text("%04u", static_cast<unsigned>(std::clamp(s.ext_value3, 0, 9999)));
    text += printf_text("%X", static_cast<unsigned>(std::clamp(s.ext_kind, 0, 15)));
  }
  if (level >= 2) {
    text += printf_text("%02X", s.ext_byte2);
    // A negative ext_long prints as its 32-bit pattern: -1 gives "FFFFFFFF".
    text += printf_text("%08X", static_cast<std::uint32_t>(s.ext_long));
    text += printf_text("%04X", s.ext_word);
  }
  return text;
}

CommandResult execute_command(PlcModel& model, int station, std::string_view command) {
  // A scripted answer takes precedence over every handler, built-in commands included.
  if (auto scripted = model.answer(station, command)) {
    CommandResult result = success(command, *scripted);
    // The later parts of a touch panel's text answer repeat its
    // sub-command before their data.
    if (starts_with(command, "PN1")) result.part_lead = std::string(command.substr(3, 2));
    return result;
  }
  // The first handler that returns a result wins, so the order of this chain decides which handler
  // owns shared leading letters.
  if (auto general = execute_general_memory_command(model, station, command)) return *general;
  if (auto unit = execute_unit_command(model, station, command)) return *unit;
  if (auto monitor = execute_monitor_command(model, station, command)) return *monitor;
  if (auto card = execute_card_command(model, station, command)) return *card;
  if (auto ether = execute_ether_unit_command(model, station, command)) return *ether;
  if (auto memory = execute_memory_command(model, station, command)) return *memory;
  // The status is read once and serves both "RT" and the "EX" commands.
  StationStatus status = model.status(station);
  // Only the bare "RT" is answered here; "RT" with more text after it falls through to the
  // unsupported code.
  if (command == "RT") return success(command, status_reply_data(status));
  if (starts_with(command, "EX")) return extended_command(model, station, command, status);
  if (starts_with(command, "RD")) {
    return run_read(model, station, command, plain_word_fields(command.substr(2)));
  }
  if (starts_with(command, "WD")) {
    return run_write(model, station, command, plain_word_fields(command.substr(2)));
  }
  if (starts_with(command, "RS") || starts_with(command, "RK")) {
    // The second letter picks the area: 'S' selects SV and 'K' selects EV.
    Area area = command[1] == 'S' ? Area::SV : Area::EV;
    return run_read(model, station, command, four_digit_fields(area, command.substr(2)));
  }
  if (starts_with(command, "WS") || starts_with(command, "WK")) {
    Area area = command[1] == 'S' ? Area::SV : Area::EV;
    return run_write(model, station, command, four_digit_fields(area, command.substr(2)));
  }
  if (starts_with(command, "RCC")) {
    return run_read(model, station, command, contact_word_fields(command.substr(3)));
  }
  if (starts_with(command, "WCC")) {
    return run_write(model, station, command, contact_word_fields(command.substr(3)));
  }
  if (starts_with(command, "RCP")) return read_contacts(model, station, command);
  if (starts_with(command, "WCP")) return write_contacts(model, station, command);
  if (starts_with(command, "WCS")) return write_single_contact(model, station, command);
  if (starts_with(command, "RM")) return set_mode(model, station, command);
  return failure(error_code::kUnsupported);
}

}  // namespace plcsim
