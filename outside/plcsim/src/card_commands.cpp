// The memory card of a station ("#IC"). Every answer repeats the four
// command characters and carries the card's status (two decimal digits)
// before its data; a status a test gave the command replaces the card's
// own. Card names travel as 24 hexadecimal characters (12 bytes).
//   IC00 value(7), IC03 (kind(1) address(6)) x 3, IC0E kind(1) name: taken
//   IC04 name: deletes the file (no such file: status 13)
//   IC05 name name: renames it (no such file: status 13)
//   IC06 name: "1" and the file's 32-byte information blocks (64
//     characters each, one per answer part), or "0" when there is no file
//   IC07: empties the card
//   IC08 first(6) last(6): one hexadecimal digit (also with another status)
//   IC0B: digit(1) number(6) x 3 and a number(6); IC0C: two numbers(7)
//   IC01 first(6) last(6) name: the file's bytes first to last as words
//     (last FFFFFF: to the end of the file; no such file: status 13)
//   IC02 name size(6) words: makes or replaces the file with size bytes
//   IC10 name offset(6) count(6) words: overwrites count bytes of the file
//     from offset on (no such file: status 13)
//   IC0D first(6) last(6) words, IC0F first(6) last(6): the card's byte
//     image written and read by absolute address
//   IC09 address(6) count(6) words, IC0A address(6) count(6): the extended
//     memory, words by address
// The writes come in continued frames when they are long; a file write
// (IC02) holds the card's scratch files from its first frame to its last.
// A read answers words of four digits in as many parts as it needs; a
// word may be split between two parts.
#include <algorithm>
#include <cstdio>

#include <span>

#include "plcsim/protocol_codes.h"
#include "station_commands.h"
#include "text_fields.h"
#include "command_results.h"

namespace plcsim {
namespace {

constexpr std::size_t kCodeChars = 4;
constexpr std::size_t kNameChars = 24;
constexpr std::size_t kInfoChars = 2 * std::tuple_size_v<CardInfoBlock>;
constexpr std::size_t kStatusAndMode = 3;
constexpr std::size_t kStatusChars = 2;
constexpr std::size_t kAddressChars = 6;
constexpr std::size_t kWordChars = 4;
constexpr std::size_t kByteChars = 2;
constexpr unsigned kToEndOfFile = 0xFFFFFF;
// The longest write a card takes (a 2048-KB card), as text.
constexpr std::size_t kCardWriteLimit = 2 * 2048 * 1024 + 64;

// Characters of the fields before a write's words.
constexpr std::size_t kIc02Head = kNameChars + kAddressChars;
constexpr std::size_t kIc10Head = kNameChars + 2 * kAddressChars;
constexpr std::size_t kAddressPairHead = 2 * kAddressChars;

CommandResult answer(std::string_view command, int status, std::string data = {}) {
  CommandResult r;
  r.ok = true;
  r.echo = echo_of(command);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", status % 100);
  r.data = digits + data;
  return r;
}

std::string fixed_hex(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", width, value);
  return text;
}

std::string fixed_decimal(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// 24 hexadecimal characters as the 12 bytes of a card name.
std::optional<std::string> name_field(std::string_view text) {
  if (text.size() != kNameChars) return std::nullopt;
  std::string name;
  for (std::size_t at = 0; at < kNameChars; at += 2) {
    const auto byte = hexadecimal(text.substr(at, 2));
    if (!byte) return std::nullopt;
    name += static_cast<char>(*byte);
  }
  return name;
}

bool all_hex(std::string_view text) {
  for (char c : text) {
    if (!hex_value(c)) return false;
  }
  return true;
}

std::optional<unsigned> address_field(std::string_view text) {
  if (text.size() != kAddressChars || !all_hex(text)) return std::nullopt;
  return static_cast<unsigned>(*hexadecimal(text));
}

// Words of four digits (high byte first) as bytes, low byte first.
std::optional<std::vector<std::uint8_t>> word_bytes(std::string_view text) {
  if (text.size() % kWordChars != 0 || !all_hex(text)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t at = 0; at < text.size(); at += kWordChars) {
    bytes.push_back(static_cast<std::uint8_t>(*hexadecimal(text.substr(at + 2, 2))));
    bytes.push_back(static_cast<std::uint8_t>(*hexadecimal(text.substr(at, 2))));
  }
  return bytes;
}

// Bytes as words (an odd last byte gets 0 as its high byte).
std::string words_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 1) / 2 * kWordChars);
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    text += hex_byte(at + 1 < bytes.size() ? bytes[at + 1] : 0);
    text += hex_byte(bytes[at]);
  }
  return text;
}

std::string word_text(std::uint16_t word) {
  return hex_byte(static_cast<std::uint8_t>(word >> 8)) + hex_byte(static_cast<std::uint8_t>(word));
}

// The characters of a command's fields before its data words.
std::size_t head_chars(std::string_view code) {
  if (code == "IC02") return kIc02Head;
  if (code == "IC10") return kIc10Head;
  if (code == "IC0D" || code == "IC09") return kAddressPairHead;
  return 0;
}

bool is_write(std::string_view code) { return head_chars(code) != 0; }

// A read's answer: the status and the data words, cut into parts between
// bytes (a word may end in the next part).
CommandResult data_answer(std::string_view command, std::string data) {
  CommandResult r = answer(command, kCardOk, std::move(data));
  r.lead = kStatusChars;
  r.unit = kByteChars;
  return r;
}

bool well_formed(std::string_view code, std::string_view fields) {
  if (code == "IC01") {
    return fields.size() == kAddressPairHead + kNameChars &&
           all_hex(fields.substr(0, kAddressPairHead)) &&
           name_field(fields.substr(kAddressPairHead));
  }
  if (code == "IC0F" || code == "IC0A") {
    return fields.size() == kAddressPairHead && all_hex(fields);
  }
  if (is_write(code)) {
    const std::size_t head = head_chars(code);
    if (fields.size() < head || !word_bytes(fields.substr(head))) return false;
    if (code == "IC02" || code == "IC10") {
      return name_field(fields.substr(0, kNameChars)) &&
             all_hex(fields.substr(kNameChars, head - kNameChars));
    }
    return all_hex(fields.substr(0, head));
  }
  if (code == "IC00") return fields.size() == 7 && decimal(fields).has_value();
  if (code == "IC03") return fields.size() == 21 && all_hex(fields);
  if (code == "IC04" || code == "IC06") return name_field(fields).has_value();
  if (code == "IC05") {
    return fields.size() == 2 * kNameChars && name_field(fields.substr(0, kNameChars)) &&
           name_field(fields.substr(kNameChars));
  }
  if (code == "IC07" || code == "IC0B" || code == "IC0C") return fields.empty();
  if (code == "IC08") return fields.size() == 12 && all_hex(fields);
  if (code == "IC0E") {
    return fields.size() == 1 + kNameChars && hex_value(fields[0]) &&
           name_field(fields.substr(1));
  }
  return false;
}

// The commands that move data; nullopt for the others.
std::optional<CommandResult> run_card_data(MemoryCard& card, std::string_view command,
                                           std::string_view code, std::string_view fields) {
  if (code == "IC01") {
    const unsigned first = *address_field(fields.substr(0, kAddressChars));
    unsigned last = *address_field(fields.substr(kAddressChars, kAddressChars));
    const auto file = card.files.find(*name_field(fields.substr(kAddressPairHead)));
    if (file == card.files.end()) return answer(command, kCardNoFile);
    const std::vector<std::uint8_t>& data = file->second.data;
    if (last == kToEndOfFile) last = data.empty() ? 0 : static_cast<unsigned>(data.size() - 1);
    if (last < first) return failure(error_code::kParameter);
    if (first >= data.size()) return data_answer(command, {});
    last = std::min<unsigned>(last, static_cast<unsigned>(data.size() - 1));
    return data_answer(command, words_text(std::span(data).subspan(first, last - first + 1)));
  }
  if (code == "IC0F") {
    const unsigned first = *address_field(fields.substr(0, kAddressChars));
    const unsigned last = *address_field(fields.substr(kAddressChars));
    if (last < first) return failure(error_code::kParameter);
    if (last >= card.image.size()) return failure(error_code::kAddress);
    return data_answer(command, words_text(std::span(card.image).subspan(first, last - first + 1)));
  }
  if (code == "IC0A") {
    const unsigned address = *address_field(fields.substr(0, kAddressChars));
    const unsigned count = *address_field(fields.substr(kAddressChars));
    if (address + count > kToEndOfFile + 1) return failure(error_code::kAddress);
    std::string data;
    data.reserve(count * kWordChars);
    for (unsigned i = 0; i < count; ++i) {
      const auto word = card.extended.find(address + i);
      data += word_text(word == card.extended.end() ? 0 : word->second);
    }
    return data_answer(command, std::move(data));
  }
  if (!is_write(code)) return std::nullopt;

  const std::size_t head = head_chars(code);
  const std::vector<std::uint8_t> bytes = *word_bytes(fields.substr(head));
  // The words must carry exactly the bytes the command announces (an odd
  // count: the last word's high byte is not kept).
  const auto carries = [&](std::size_t announced) {
    return (announced + 1) / 2 * 2 == bytes.size();
  };
  if (code == "IC02") {
    const unsigned size = *address_field(fields.substr(kNameChars, kAddressChars));
    if (!carries(size)) return failure(error_code::kFormat);
    CardFile& file = card.files[*name_field(fields.substr(0, kNameChars))];
    file.data.assign(bytes.begin(), bytes.begin() + size);
    return answer(command, kCardOk);
  }
  if (code == "IC10") {
    const unsigned offset = *address_field(fields.substr(kNameChars, kAddressChars));
    const unsigned count = *address_field(fields.substr(kNameChars + kAddressChars, kAddressChars));
    if (!carries(count)) return failure(error_code::kFormat);
    const auto file = card.files.find(*name_field(fields.substr(0, kNameChars)));
    if (file == card.files.end()) return answer(command, kCardNoFile);
    std::vector<std::uint8_t>& data = file->second.data;
    if (data.size() < offset + count) data.resize(offset + count);
    std::copy_n(bytes.begin(), count, data.begin() + offset);
    return answer(command, kCardOk);
  }
  const unsigned first = *address_field(fields.substr(0, kAddressChars));
  const unsigned second = *address_field(fields.substr(kAddressChars, kAddressChars));
  if (code == "IC0D") {
    if (second < first) return failure(error_code::kParameter);
    if (!carries(second - first + 1)) return failure(error_code::kFormat);
    if (second >= card.image.size()) return failure(error_code::kAddress);
    std::copy_n(bytes.begin(), second - first + 1, card.image.begin() + first);
    return answer(command, kCardOk);
  }
  // IC09: address and word count.
  if (bytes.size() != 2 * static_cast<std::size_t>(second)) return failure(error_code::kFormat);
  if (first + second > kToEndOfFile + 1) return failure(error_code::kAddress);
  for (unsigned i = 0; i < second; ++i) {
    card.extended[first + i] =
        static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return answer(command, kCardOk);
}

CommandResult run_card(MemoryCard& card, std::string_view command, std::string_view code,
                       std::string_view fields) {
  const auto injected = card.statuses.find(std::string(code));
  const int given = injected == card.statuses.end() ? kCardOk : injected->second;
  if (code == "IC08") return answer(command, given, fixed_hex(card.ic08_digit & 0xF, 1));
  // The last frame of a file write ends its hold on the scratch files,
  // whatever the card answers.
  if (code == "IC02") {
    for (int i = 0; i < kCardScratchFiles; ++i) card.files.erase(card_scratch_name(i));
  }
  if (given != kCardOk) return answer(command, given);
  if (auto result = run_card_data(card, command, code, fields)) return *result;

  if (code == "IC04") {
    return answer(command, card.files.erase(*name_field(fields)) != 0 ? kCardOk : kCardNoFile);
  }
  if (code == "IC05") {
    auto file = card.files.extract(*name_field(fields.substr(0, kNameChars)));
    if (file.empty()) return answer(command, kCardNoFile);
    file.key() = *name_field(fields.substr(kNameChars));
    card.files.insert(std::move(file));
    return answer(command, kCardOk);
  }
  if (code == "IC06") {
    const auto file = card.files.find(*name_field(fields));
    if (file == card.files.end()) return answer(command, kCardOk, "0");
    std::string data = "1";
    std::vector<CardInfoBlock> blocks = file->second.info;
    if (blocks.empty()) blocks.emplace_back();  // a file has its information
    for (const CardInfoBlock& block : blocks) {
      for (std::uint8_t b : block) data += hex_byte(b);
    }
    CommandResult r = answer(command, kCardOk, data);
    r.lead = kStatusAndMode;  // status and mode go with the first block
    r.unit = kInfoChars;      // one block per answer part
    return r;
  }
  if (code == "IC07") {
    card.files.clear();
    return answer(command, kCardOk);
  }
  if (code == "IC0B") {
    std::string data;
    for (int i = 0; i < 3; ++i) {
      data += fixed_hex(static_cast<unsigned>(card.ic0b_digits[i]) & 0xF, 1);
      data += fixed_hex(static_cast<unsigned>(card.ic0b_numbers[i]) & 0xFFFFFF, 6);
    }
    data += fixed_hex(static_cast<unsigned>(card.ic0b_numbers[3]) & 0xFFFFFF, 6);
    return answer(command, kCardOk, data);
  }
  if (code == "IC0C") {
    return answer(command, kCardOk,
                  fixed_decimal(card.ic0c_numbers[0] % 10000000, 7) +
                      fixed_decimal(card.ic0c_numbers[1] % 10000000, 7));
  }
  return answer(command, kCardOk);  // IC00, IC03, IC0E: taken
}

}  // namespace

std::optional<CommandResult> execute_card_command(PlcModel& model, int station,
                                                  std::string_view command) {
  if (command.substr(0, 2) != "IC" || command.size() < kCodeChars) return std::nullopt;
  const std::string_view code = command.substr(0, kCodeChars);
  const std::string_view fields = command.substr(kCodeChars);
  static constexpr std::string_view kCodes[] = {"IC00", "IC01", "IC02", "IC03", "IC04",
                                                "IC05", "IC06", "IC07", "IC08", "IC09",
                                                "IC0A", "IC0B", "IC0C", "IC0D", "IC0E",
                                                "IC0F", "IC10"};
  bool known = false;
  for (std::string_view c : kCodes) known = known || c == code;
  if (!known) return std::nullopt;
  if (!well_formed(code, fields)) return failure(error_code::kFormat);
  MemoryCard card = model.memory_card(station);
  // A write is noted without its words.
  card.commands.emplace_back(command.substr(0, kCodeChars + head_chars(code) +
                                                  (is_write(code) ? 0 : fields.size())));
  CommandResult result = run_card(card, command, code, fields);
  model.set_memory_card(station, card);
  return result;
}

bool is_card_write(std::string_view command) {
  return command.size() >= kCodeChars && is_write(command.substr(0, kCodeChars));
}

void begin_card_write(PlcModel& model, int station, std::string_view command) {
  if (command.substr(0, kCodeChars) != "IC02") return;
  const auto name = name_field(command.substr(kCodeChars, kNameChars));
  if (!name) return;
  MemoryCard card = model.memory_card(station);
  // The file being written is there, empty, until its last frame.
  card.files[*name].data.clear();
  const int scratch = std::clamp(card.scratch_files_per_write, 0, kCardScratchFiles);
  for (int i = 0; i < scratch; ++i) card.files[card_scratch_name(i)];
  model.set_memory_card(station, card);
}

std::size_t card_write_limit() { return kCardWriteLimit; }

}  // namespace plcsim
