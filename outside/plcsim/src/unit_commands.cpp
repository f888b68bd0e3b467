#include "unit_commands.h"
#include "general_memory_commands.h"

#include <algorithm>

#include "plcsim/protocol_codes.h"
#include "text_fields.h"
#include "command_results.h"

namespace plcsim {
namespace {

CommandResult success(std::string_view command, std::string data = {}, std::size_t unit = 1,
                      std::size_t lead = 0) {
  return answer(echo_of(command), std::move(data), unit, lead);
}

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool all_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return hex_value(c).has_value(); });
}

// "#LC": a head of ten characters (two decimal, three hexadecimal pairs,
// the count of stations in each list as two decimal digits), then the two
// lists, each station as decimal digits. A head of zeros clears the route.
CommandResult link_configuration(PlcModel& model, std::string_view command) {
  constexpr std::size_t kHeadChars = 10;
  const std::string_view fields = command.substr(2);
  if (fields.size() < kHeadChars) return failure(error_code::kFormat);
  const std::string_view head = fields.substr(0, kHeadChars);
  const std::string_view lists = fields.substr(kHeadChars);
  const auto count = decimal(head.substr(8, 2));
  if (!decimal(head.substr(0, 2)) || !all_hex(head.substr(2, 6)) || !count ||
      !all_digits(lists)) {
    return failure(error_code::kFormat);
  }
  // Each station takes two digits, three for the numbers above 99.
  const auto stations = static_cast<std::size_t>(*count) * 2;
  if (lists.size() < stations * 2 || lists.size() > stations * 3) {
    return failure(error_code::kFormat);
  }
  model.set_route(head == "0000000000" ? std::string() : std::string(command));
  return success(command);
}

// "#0C" and a route of two hexadecimal digits, 0 to 16; 0 and 16 clear it.
CommandResult route_select(PlcModel& model, std::string_view command) {
  const auto route = command.size() == 4 ? hexadecimal(command.substr(2, 2)) : std::nullopt;
  if (!route) return failure(error_code::kFormat);
  if (*route > 16) return failure(error_code::kParameter);
  model.set_route(*route == 0 || *route == 16 ? std::string() : std::string(command));
  return success(command);
}

// "#SC" + contact area letter + first and last word (four decimal digits)
// + value; "#SD" + data area letter + first and last (five digits) + value.
// The value is four hexadecimal digits, high byte first.
CommandResult fill(PlcModel& model, int station, std::string_view command) {
  const bool contacts = command[1] == 'C';
  const std::size_t digits = contacts ? 4 : 5;
  const std::string_view fields = command.substr(2);
  if (fields.size() != 1 + 2 * digits + 4) return failure(error_code::kFormat);
  std::optional<Area> area =
      contacts ? contact_area_for_letter(fields[0]) : word_area_for_letter(fields[0]);
  if (area == Area::IX) area.reset();
  const auto first = decimal(fields.substr(1, digits));
  const auto last = decimal(fields.substr(1 + digits, digits));
  const auto value = hexadecimal(fields.substr(1 + 2 * digits, 4));
  if (!area || !first || !last || !value) return failure(error_code::kFormat);
  if (*last < *first) return failure(error_code::kParameter);
  if (!model.fill_words(station, *area, *first, *last, static_cast<std::uint16_t>(*value))) {
    return failure(error_code::kAddress);
  }
  return success(command);
}

constexpr std::size_t kMostUnits = 255;  // the count is one byte

// "#34": count, header value, then kind (one character) and value per
// unit. "#EX0034" + sub-code: count, header value, then kind, second value
// and value per unit; its echo carries the sub-code.
CommandResult network_table(PlcModel& model, int station, std::string_view command,
                            bool extended) {
  if (extended) {
    if (!model.status(station).extended_commands) return failure(error_code::kUnsupported);
    if (command.size() != 8 || !hexadecimal(command.substr(6, 2))) {
      return failure(error_code::kFormat);
    }
  } else if (command.size() != 2) {
    return failure(error_code::kFormat);
  }
  const NetworkTable table = model.network_table(station);
  const std::size_t count = std::min(table.units.size(), kMostUnits);
  std::string data = hex_byte(static_cast<std::uint8_t>(count)) + hex_byte(table.header);
  const std::size_t lead = data.size();
  for (std::size_t i = 0; i < count; ++i) {
    const NetworkUnit& unit = table.units[i];
    data += "0123456789ABCDEF"[unit.kind & 0xF];
    if (extended) data += hex_byte(unit.second);
    data += hex_byte(unit.value);
  }
  return success(command, std::move(data), extended ? 5 : 3, lead);
}

// Bytes of the link unit's memory; nullopt when they run past its end.
std::optional<std::string> memory_bytes(const LinkUnit& unit, int first, int count) {
  if (first < 0 || count < 0 || static_cast<std::size_t>(first + count) > unit.memory.size()) {
    return std::nullopt;
  }
  std::string text;
  for (int i = first; i < first + count; ++i) text += hex_byte(unit.memory[static_cast<std::size_t>(i)]);
  return text;
}

// A setting command: its fields must be `chars` hexadecimal characters.
CommandResult setting(PlcModel& model, int station, std::string_view command,
                      std::string_view name, std::size_t chars) {
  const std::string_view fields = command.substr(name.size());
  if (fields.size() != chars || !all_hex(fields)) return failure(error_code::kFormat);
  model.set_link_setting(station, std::string(name), std::string(fields));
  return success(command);
}

CommandResult network_h_command(PlcModel& model, int station, std::string_view command) {
  const std::string_view sub = command.substr(0, 4);
  const LinkUnit unit = model.link_unit(station);
  auto field = [&](std::size_t at) { return hexadecimal(command.substr(at, 2)); };
  if (sub == "MH00" || sub == "MH08") {
    const auto a = command.size() == 8 ? field(4) : std::nullopt;
    const auto b = command.size() == 8 ? field(6) : std::nullopt;
    if (!a || !b) return failure(error_code::kFormat);
    if (sub == "MH08" && *b < *a) return failure(error_code::kParameter);
    const auto bytes = sub == "MH00" ? memory_bytes(unit, *a, 8) : memory_bytes(unit, *a, *b - *a + 1);
    if (!bytes) return failure(error_code::kAddress);
    return success(command, (sub == "MH00" ? hex_byte(unit.state) : std::string()) + *bytes);
  }
  if (sub == "MH06") {
    const auto a = command.size() == 6 ? field(4) : std::nullopt;
    if (!a) return failure(error_code::kFormat);
    const auto bytes = memory_bytes(unit, *a, 16);
    if (!bytes) return failure(error_code::kAddress);
    return success(command, *bytes);
  }
  if (sub == "MH01") return setting(model, station, command, sub, 4);
  if (sub == "MH02" || sub == "MH04" || sub == "MH05" || sub == "MH07") {
    return setting(model, station, command, sub, 2);
  }
  return failure(error_code::kUnsupported);
}

}  // namespace

std::optional<CommandResult> execute_unit_command(PlcModel& model, int station,
                                                  std::string_view command) {
  if (starts_with(command, "LC")) return link_configuration(model, command);
  if (starts_with(command, "0C")) return route_select(model, command);
  if (starts_with(command, "SC") || starts_with(command, "SD")) {
    return fill(model, station, command);
  }
  if (starts_with(command, "34")) return network_table(model, station, command, false);
  if (starts_with(command, "EX0034")) return network_table(model, station, command, true);
  if (command == "LA") {
    const LinkUnit unit = model.link_unit(station);
    std::string data = hex_byte(unit.state);
    for (const std::uint8_t byte : unit.address) data += hex_byte(byte);
    return success(command, std::move(data));
  }
  if (starts_with(command, "L8")) return setting(model, station, command, "L8", 2);
  if (starts_with(command, "MH")) return network_h_command(model, station, command);
  if (starts_with(command, "4300")) {
    CommandResult result = setting(model, station, command, "4300", 8);
    // The value is also the end of the used general memory.
    if (result.ok) record_general_area_end(model, station, command.substr(4));
    return result;
  }
  if (starts_with(command, "39")) {
    const auto unit_number = command.size() == 6 ? hexadecimal(command.substr(2, 2)) : std::nullopt;
    if (!unit_number || !hexadecimal(command.substr(4, 2))) return failure(error_code::kFormat);
    std::string data = hex_byte(static_cast<std::uint8_t>(*unit_number));
    for (const std::uint8_t byte : model.link_unit(station).link_info) data += hex_byte(byte);
    return success(command, std::move(data));
  }
  return std::nullopt;
}

}  // namespace plcsim
