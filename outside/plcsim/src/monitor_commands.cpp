// The monitor registrations of a station: "#MD" (short word names),
// "#EX00MD00" (long ones) and "#MC" (contacts) add to what is registered,
// in order; "#MDFFFFFF" and "#MCFFFFF" cancel the words or the contacts;
// "#MG" answers the current values of everything registered:
//   "0", the contact data's length (two hexadecimal characters), the
//   contacts, eight to a byte (lowest bit first, each byte two characters),
//   the word data's length and the words (four characters each, low byte
//   first).
// A PLC that has lost its registrations answers "#MG" with both lengths 0.
#include <vector>

#include "device_names.h"
#include "plcsim/protocol_codes.h"
#include "station_commands.h"
#include "text_fields.h"
#include "command_results.h"

namespace plcsim {
namespace {

constexpr std::string_view kCancelWords = "MDFFFFFF";
constexpr std::string_view kCancelContacts = "MCFFFFF";
constexpr std::string_view kRegisterWords = "MD";
constexpr std::string_view kRegisterLongWords = "EX00MD00";
constexpr std::string_view kRegisterContacts = "MC";
constexpr std::string_view kRead = "MG";
constexpr std::string_view kReadStatus = "0";

CommandResult success(std::string_view command, std::string data = {}) {
  return answer(echo_of(command), std::move(data));
}

// Checks that the device is there, so that a registration the PLC takes
// can always be read.
bool word_exists(const PlcModel& model, int station, const WordName& w) {
  return model.read_words(station, w.area, w.bank, w.address, 1).has_value();
}

CommandResult register_words(PlcModel& model, int station, std::string_view command,
                             std::string_view names, bool long_form) {
  const std::size_t width = long_form ? kLongWordName : kShortWordName;
  if (names.empty() || names.size() % width != 0) return failure(error_code::kFormat);
  MonitorRegistration registration = model.monitor_registration(station);
  for (std::size_t at = 0; at < names.size(); at += width) {
    const auto name = word_name(names.substr(at, width), long_form);
    if (!name) return failure(error_code::kFormat);
    if (!word_exists(model, station, *name)) return failure(error_code::kAddress);
    registration.words.push_back({name->area, name->bank, name->address});
  }
  if (registration.words.size() > kMonitorWordsMost) return failure(error_code::kParameter);
  model.set_monitor_registration(station, registration);
  return success(command);
}

CommandResult register_contacts(PlcModel& model, int station, std::string_view command,
                                std::string_view names) {
  if (names.empty() || names.size() % kContactNameChars != 0) {
    return failure(error_code::kFormat);
  }
  MonitorRegistration registration = model.monitor_registration(station);
  for (std::size_t at = 0; at < names.size(); at += kContactNameChars) {
    const auto name = contact_name(names.substr(at, kContactNameChars));
    if (!name) return failure(error_code::kFormat);
    if (!model.read_contact(station, name->area, name->number)) {
      return failure(error_code::kAddress);
    }
    registration.contacts.push_back({name->area, name->number});
  }
  if (registration.contacts.size() > kMonitorContactsMost) return failure(error_code::kParameter);
  model.set_monitor_registration(station, registration);
  return success(command);
}

CommandResult read_registered(const PlcModel& model, int station, std::string_view command) {
  const MonitorRegistration registration = model.monitor_registration(station);
  std::vector<std::uint8_t> bytes((registration.contacts.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < registration.contacts.size(); ++i) {
    const MonitorContact& c = registration.contacts[i];
    if (model.read_contact(station, c.area, c.number).value_or(false)) {
      bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | 1u << (i % 8));
    }
  }
  std::string data(kReadStatus);
  data += hex_byte(static_cast<std::uint8_t>(bytes.size() * 2));
  for (std::uint8_t b : bytes) data += hex_byte(b);
  data += hex_byte(static_cast<std::uint8_t>(registration.words.size() * 4));
  for (const MonitorWord& w : registration.words) {
    data += word_to_text(model.word(station, w.area, w.address, w.bank));
  }
  return success(command, data);
}

}  // namespace

std::optional<CommandResult> execute_monitor_command(PlcModel& model, int station,
                                                     std::string_view command) {
  if (command == kCancelWords || command == kCancelContacts) {
    MonitorRegistration registration = model.monitor_registration(station);
    if (command == kCancelWords) {
      registration.words.clear();
    } else {
      registration.contacts.clear();
    }
    model.set_monitor_registration(station, registration);
    return success(command);
  }
  if (command == kRead) return read_registered(model, station, command);
  if (starts_with(command, kRegisterLongWords)) {
    if (!model.status(station).extended_commands) return failure(error_code::kUnsupported);
    return register_words(model, station, command, command.substr(kRegisterLongWords.size()), true);
  }
  if (starts_with(command, kRegisterWords)) {
    return register_words(model, station, command, command.substr(kRegisterWords.size()), false);
  }
  if (starts_with(command, kRegisterContacts)) {
    return register_contacts(model, station, command, command.substr(kRegisterContacts.size()));
  }
  return std::nullopt;
}

}  // namespace plcsim
