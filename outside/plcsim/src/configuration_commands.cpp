// The configuration of a station's unit ("#CG" and a sub-code): settings
// kept as they came, the configuration table ("#CG020"), its records
// ("#CG021"), the unit's fields ("#CG022") and word ranges written by
// "#CG09" and read by "#CG0D".
#include <algorithm>

#include "memory_commands.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

using namespace memory_fields;

// Words are four characters each, the width word_range and config_area use to split incoming data.
constexpr int kWordChars = 4;
constexpr std::size_t kFieldChars = 6;   // addresses, counts and values: "%06X"
// An entry is two words and three fields: 4 + 4 + 3 * 6 = 26 characters, passed as the unit of the
// table answer.
constexpr std::size_t kEntryChars = 4 + 4 + 3 * kFieldChars;
// The table head is the entry count word, header1, then header2 and header3 as fields: 4 + 4 + 12
// = 20 characters, passed as the lead.
constexpr std::size_t kTableHeadChars = 4 + 4 + 2 * kFieldChars;
// The stored fields are padded with '0' or cut to this length before they are answered.
constexpr std::size_t kFieldsChars = 14;  // "#CG022"
// The largest value six hexadecimal characters hold; field_text masks values to it, and word_range
// refuses ranges that end past it.
constexpr int kMostAddress = 0xFFFFFF;

// Empty text counts as all hexadecimal, so callers check length separately.
bool all_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return hex_value(c).has_value(); });
}

// Bits above 24 are dropped, so a value like 0x1234567 is written as 234567 and never takes more
// than six characters.
std::string field_text(std::uint32_t value) {
  return hex_text(value & static_cast<std::uint32_t>(kMostAddress), static_cast<int>(kFieldChars));
}

std::string entry_text(const ConfigEntry& entry) {
  return word_to_text(entry.first) + word_to_text(entry.second) + field_text(entry.value1) +
         field_text(entry.value2) + field_text(entry.value3);
}

// A setting: its fields must be `chars` hexadecimal characters.
CommandResult setting(PlcModel& model, int station, std::string_view name,
                      std::string_view fields, std::size_t chars) {
  // A wrong length or any non-hexadecimal character refuses the command before memory is touched.
  // A stored setting replaces any earlier one under the same name.
  if (fields.size() != chars || !all_hex(fields)) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) {
    memory.config_settings[std::string(name)] = std::string(fields);
  });
  return success(name);
}

// "#CG01": "1" and fourteen characters of fields, or "0" and zeros (four
// or fourteen of them) to release.
CommandResult release_or_secure(PlcModel& model, int station, std::string_view fields) {
  // A release is '0' followed by only zeros, five or fifteen characters in all, because
  // find_first_not_of scans the leading '0' as well.
  const bool release = !fields.empty() && fields[0] == '0' &&
                       (fields.size() == 5 || fields.size() == 15) &&
                       fields.find_first_not_of('0') == std::string_view::npos;
  // Anything that is not a release must start with '1', and setting then demands exactly fifteen
  // hexadecimal characters. A release passes its own length, so "00000" is stored as it came.
  if (!release && (fields.empty() || fields[0] != '1')) return failure(error_code::kFormat);
  return setting(model, station, "CG01", fields, release ? fields.size() : 15);
}

CommandResult table(PlcModel& model, int station) {
  // The table is read from a copy of the station memory, and the count word comes from the number
  // of entries.
  const ConfigTable t = model.memory(station).config_table;
  std::string data = word_to_text(static_cast<std::uint16_t>(t.entries.size())) +
                     word_to_text(t.header1) + field_text(t.header2) + field_text(t.header3);
  for (const ConfigEntry& entry : t.entries) data += entry_text(entry);
  return success("CG020", std::move(data), kEntryChars, kTableHeadChars);
}

CommandResult record(PlcModel& model, int station, std::string_view fields) {
  // A key that cannot be read is a format error, while a key with no record is an address error.
  const auto key = low_first_word(fields);
  if (!key) return failure(error_code::kFormat);
  const StationMemory memory = model.memory(station);
  const auto it = memory.config_records.find(*key);
  if (it == memory.config_records.end()) return failure(error_code::kAddress);
  return success("CG021", entry_text(it->second));
}

// "#CG09" area (word), first address, count, then the words; "#CG0D"
// area, first address, count: the count and the words.
CommandResult word_range(PlcModel& model, int station, std::string_view command) {
  // The caller only sends commands whose first four characters are "CG09" or "CG0D", so index 3 is
  // always present and '9' means write.
  const bool write = command[3] == '9';
  const std::string_view fields = command.substr(4);
  // The head is area word, first address and count: 4 + 6 + 6 = 16 characters.
  constexpr std::size_t kHead = 4 + 2 * kFieldChars;
  if (fields.size() < kHead) return failure(error_code::kFormat);
  const auto area = low_first_word(fields.substr(0, 4));
  const auto first = hexadecimal(fields.substr(4, kFieldChars));
  const auto count = hexadecimal(fields.substr(4 + kFieldChars, kFieldChars));
  if (!area || !first || !count) return failure(error_code::kFormat);
  // For example first 0xFFFFFE with count 2 ends at 0xFFFFFF and passes, while count 3 is an
  // address error.
  if (*first + *count - 1 > kMostAddress) return failure(error_code::kAddress);
  const std::string_view data = fields.substr(kHead);
  // Words are keyed by area and address, so the same address in two areas holds two words.
  const auto key = [&](int i) { return std::make_pair(*area, *first + i); };
  if (write) {
    // The data after the head must split into the counted four-character words, or the write is
    // refused unchanged.
    const auto words = elements(data, *count, kWordChars);
    if (!words) return failure(error_code::kFormat);
    model.edit_memory(station, [&](StationMemory& memory) {
      for (int i = 0; i < *count; ++i) memory.config_words[key(i)] = (*words)[static_cast<std::size_t>(i)];
    });
    return success("CG09");
  }
  // A read carries nothing after its head.
  if (!data.empty()) return failure(error_code::kFormat);
  // The answer is the count as a six-character field, kept whole in the first part by the lead,
  // then one word per address. An address never written reads as 0 and is not added.
  std::string text = field_text(static_cast<std::uint32_t>(*count));
  model.edit_memory(station, [&](StationMemory& memory) {
    for (int i = 0; i < *count; ++i) {
      const auto it = memory.config_words.find(key(i));
      text += word_to_text(it == memory.config_words.end() ? 0 : it->second);
    }
  });
  return success("CG0D", std::move(text), kWordChars, kFieldChars);
}

// "#CG100": the whole area, its word count ahead of the words (the answer
// repeats "CG10"); "#CG110" and words: the area replaced by them.
CommandResult config_area(PlcModel& model, int station, std::string_view command) {
  // Only exactly "CG100" reads the area, and its answer repeats "CG10".
  if (command == "CG100") {
    const std::vector<std::uint16_t> area = model.memory(station).config_area;
    std::string data = word_to_text(static_cast<std::uint16_t>(area.size()));
    for (const std::uint16_t word : area) data += word_to_text(word);
    return success("CG10", std::move(data), kWordChars, kWordChars);
  }
  const std::string_view data = command.substr(5);
  // Words after "CG110" must come in whole groups of four characters.
  if (data.size() % kWordChars != 0) return failure(error_code::kFormat);
  const auto words = elements(data, static_cast<int>(data.size() / kWordChars), kWordChars);
  // More than 0xFFFF words are refused, so a later read's count word can hold the area size.
  if (!words || words->size() > 0xFFFF) return failure(error_code::kFormat);
  // The write replaces the whole area, dropping any earlier words beyond the new length.
  model.edit_memory(station, [&](StationMemory& memory) { memory.config_area = *words; });
  return success("CG11");
}

}  // namespace

// Commands without "CG" give nullopt, so other handlers can take them, while any unmatched "CG"
// command is unsupported. "CG020" and "CG022" must match exactly, whereas "CG021" takes the record
// key after it.
std::optional<CommandResult> execute_configuration_command(PlcModel& model, int station,
                                                           std::string_view command) {
  if (!starts_with(command, "CG")) return std::nullopt;
  // sub is at most four characters, so a short command like "CG0" compares without reading past
  // its end.
  const std::string_view sub = command.substr(0, std::min<std::size_t>(command.size(), 4));
  // A "CG00" setting is 2 + 6 = 8 hexadecimal characters.
  if (sub == "CG00") return setting(model, station, sub, command.substr(4), 2 + kFieldChars);
  if (command == "CG020") return table(model, station);
  if (starts_with(command, "CG021")) return record(model, station, command.substr(5));
  if (command == "CG022") {
    std::string fields = model.memory(station).config_fields;
    fields.resize(kFieldsChars, '0');
    return success("CG022", std::move(fields));
  }
  if (sub == "CG01") return release_or_secure(model, station, command.substr(4));
  if (sub == "CG03" || sub == "CG04") return setting(model, station, sub, command.substr(4), 8);
  if (sub == "CG05" || sub == "CG06") return setting(model, station, sub, command.substr(4), 4);
  if (sub == "CG09" || sub == "CG0D") return word_range(model, station, command);
  if (command == "CG100" || starts_with(command, "CG110")) {
    return config_area(model, station, command);
  }
  return failure(error_code::kUnsupported);
}

}  // namespace plcsim
