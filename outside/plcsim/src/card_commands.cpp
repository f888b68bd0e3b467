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
#include <cstdio>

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

bool well_formed(std::string_view code, std::string_view fields) {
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

CommandResult run_card(MemoryCard& card, std::string_view command, std::string_view code,
                       std::string_view fields) {
  const auto injected = card.statuses.find(std::string(code));
  const int given = injected == card.statuses.end() ? kCardOk : injected->second;
  if (code == "IC08") return answer(command, given, fixed_hex(card.ic08_digit & 0xF, 1));
  if (given != kCardOk) return answer(command, given);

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
  static constexpr std::string_view kCodes[] = {"IC00", "IC03", "IC04", "IC05", "IC06",
                                                "IC07", "IC08", "IC0B", "IC0C", "IC0E"};
  bool known = false;
  for (std::string_view c : kCodes) known = known || c == code;
  if (!known) return std::nullopt;
  if (!well_formed(code, fields)) return failure(error_code::kFormat);
  MemoryCard card = model.memory_card(station);
  card.commands.emplace_back(command);
  CommandResult result = run_card(card, command, code, fields);
  model.set_memory_card(station, card);
  return result;
}

}  // namespace plcsim
