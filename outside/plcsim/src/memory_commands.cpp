/*
 * Routes a station's memory commands through a fixed chain of handlers. The first one that returns
 * a result wins, and the configuration handler has the final answer. The memory_fields helpers
 * convert between hex text and 8- or 16-bit elements, with words sent low byte first.
 */
#include "memory_commands.h"

#include <cstdio>

#include "text_fields.h"

namespace plcsim {

std::optional<int> shared_bank_size(int type) {
  switch (type) {
    // Types 0 and 15 use the word bank, types 1 and 14 the byte bank, and any other type has no
    // shared bank.
    case 0: case 15: return kSharedWordBank;
    case 1: case 14: return kSharedByteBank;
    default: return std::nullopt;
  }
}

// The byte types 1 and 14 use two characters per element; every other type uses four.
int shared_element_chars(int type) { return type == 1 || type == 14 ? 2 : 4; }

std::optional<CommandResult> execute_memory_command(PlcModel& model, int station,
                                                    std::string_view command) {
  if (auto r = execute_transfer_command(model, station, command)) return r;
  if (auto r = execute_program_command(model, station, command)) return r;
  if (auto r = execute_link_parameter_command(model, station, command)) return r;
  if (auto r = execute_shared_memory_command(model, station, command)) return r;
  if (auto r = execute_running_command(model, station, command)) return r;
  return execute_configuration_command(model, station, command);
}

namespace memory_fields {

// "3412" gives 0x1234.
std::optional<std::uint16_t> low_first_word(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  const auto low = hexadecimal(text.substr(0, 2));
  const auto high = hexadecimal(text.substr(2, 2));
  if (!low || !high) return std::nullopt;
  return static_cast<std::uint16_t>(*high << 8 | *low);
}

std::optional<std::vector<std::uint16_t>> elements(std::string_view text, int count, int chars) {
  // The text must be exactly count elements long, so a count of 0 with empty text gives an empty
  // vector. Four-character fields are read low byte first.
  if (count < 0 || text.size() != static_cast<std::size_t>(count) * static_cast<std::size_t>(chars)) {
    return std::nullopt;
  }
  std::vector<std::uint16_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(chars)) {
    const std::string_view field = text.substr(at, static_cast<std::size_t>(chars));
    std::optional<int> value = hexadecimal(field);
    if (chars == 4) value = low_first_word(field);
    if (!value) return std::nullopt;
    values.push_back(static_cast<std::uint16_t>(*value));
  }
  return values;
}

std::string element_text(std::uint16_t value, int chars) {
  return chars == 4 ? word_to_text(value) : hex_byte(static_cast<std::uint8_t>(value));
}

// The output is zero-padded uppercase, and longer values are not cut, so hex_text(0x1F, 4) gives
// "001F".
std::string hex_text(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace memory_fields
}  // namespace plcsim
