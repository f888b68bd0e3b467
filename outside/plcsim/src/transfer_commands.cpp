// Byte blocks, the program area, system registers, "#3D" and device
// registrations.
#include <algorithm>
#include <cstdio>
#include <set>

#include "memory_commands.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

using namespace memory_fields;

constexpr int kByteChars = 2;
constexpr int kWordChars = 4;

// Fields "first last" of a block command; the code of a bad one.
struct Range {
  int first = 0;
  int last = 0;
  std::string_view rest;  // what follows the fields (the data of a write)
  std::string_view code;  // empty when the range is good
  int count() const { return last - first + 1; }
};

// Reads two fixed-width numbers, each `digits` long, in hexadecimal or decimal. It checks the
// format first, then the order, then the highest allowed value. For example, 5 hexadecimal digits
// "0001000001F" give first 0x10 and last 0x1F, a count of 16, and rest "F". On an error, first and
// last stay 0. rest is still set unless the fields were too short.
Range range_fields(std::string_view fields, std::size_t digits, bool hex, int highest) {
  Range r;
  if (fields.size() < 2 * digits) {
    r.code = error_code::kFormat;
    return r;
  }
  const auto read = [&](std::string_view text) { return hex ? hexadecimal(text) : decimal(text); };
  const auto first = read(fields.substr(0, digits));
  const auto last = read(fields.substr(digits, digits));
  r.rest = fields.substr(2 * digits);
  if (!first || !last) {
    r.code = error_code::kFormat;
  } else if (*last < *first) {
    r.code = error_code::kParameter;
  } else if (*last > highest) {
    r.code = error_code::kAddress;
  } else {
    r.first = *first;
    r.last = *last;
  }
  return r;
}

// "#10"/"#12" read and "#11"/"#13" write the byte memory, with five and
// four hexadecimal digits of address.
CommandResult byte_block(PlcModel& model, int station, std::string_view command) {
  // Only "10" to "13" reach here. "10" and "12" read, "11" and "13" write; '0' and '1' take five
  // address digits, '2' and '3' take four.
  const bool write = command[1] == '1' || command[1] == '3';
  const std::size_t digits = command[1] <= '1' ? 5 : 4;
  const Range r = range_fields(command.substr(2), digits, true, kByteMemoryHighest);
  if (!r.code.empty()) return failure(r.code);
  const std::string_view echo = command.substr(0, 2);
  if (!write) {
    // A read must end right after the range.
    if (!r.rest.empty()) return failure(error_code::kFormat);
    std::string data;
    model.edit_memory(station, [&](StationMemory& memory) {
      for (int address = r.first; address <= r.last; ++address) {
        const auto it = memory.bytes.find(address);
        // A byte never written reads as "00".
        data += hex_byte(it == memory.bytes.end() ? 0 : it->second);
      }
    });
    return success(echo, std::move(data), kByteChars);
  }
  // A write must carry exactly count bytes of two hexadecimal characters each.
  const auto bytes = elements(r.rest, r.count(), kByteChars);
  if (!bytes) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) {
    for (int i = 0; i < r.count(); ++i) {
      memory.bytes[r.first + i] = static_cast<std::uint8_t>((*bytes)[static_cast<std::size_t>(i)]);
    }
  });
  return success(echo);
}

// "#RP" first and last (five decimal digits); "#EX00RP" with a route
// (two hexadecimal digits) before them.
CommandResult program_read(PlcModel& model, int station, std::string_view command, bool routed) {
  // The routed form is refused on stations without extended commands before its text is checked at
  // all.
  if (routed && !model.status(station).extended_commands) return failure(error_code::kUnsupported);
  const std::size_t head = routed ? 8 : 2;
  // "EX00RP" is followed by a route of two hexadecimal characters at 6..7, and the range fields
  // start after it.
  if (routed && (command.size() < head || !hexadecimal(command.substr(6, 2)))) {
    return failure(error_code::kFormat);
  }
  // The min keeps substr in bounds when a plain command is shorter than its head.
  const Range r = range_fields(command.substr(std::min(head, command.size())), 5, false,
                               kProgramHighest);
  if (!r.code.empty()) return failure(r.code);
  if (!r.rest.empty()) return failure(error_code::kFormat);
  std::string data;
  model.edit_memory(station, [&](StationMemory& memory) {
    for (int address = r.first; address <= r.last; ++address) {
      const auto it = memory.program.find(address);
      // A program word never stored reads as zero, as four characters.
      data += word_to_text(it == memory.program.end() ? 0 : it->second);
    }
  });
  // The echo is "RP", or all eight head characters of the routed form, route included.
  return success(command.substr(0, head), std::move(data), kWordChars);
}

// "#RR0"/"#WR0" first and last (three decimal digits).
CommandResult system_registers(PlcModel& model, int station, std::string_view command) {
  // The range starts after "RR0" or "WR0", but the echo is only "RR" or "WR". The highest index is
  // the register count minus one, so every index stays inside the array.
  const bool write = command[0] == 'W';
  const Range r = range_fields(command.substr(3), 3, false, kSystemRegisterCount - 1);
  if (!r.code.empty()) return failure(r.code);
  const std::string_view echo = command.substr(0, 2);
  if (!write) {
    if (!r.rest.empty()) return failure(error_code::kFormat);
    std::string data;
    model.edit_memory(station, [&](StationMemory& memory) {
      for (int i = r.first; i <= r.last; ++i) {
        data += word_to_text(memory.system_registers[static_cast<std::size_t>(i)]);
      }
    });
    return success(echo, std::move(data), kWordChars);
  }
  const auto words = elements(r.rest, r.count(), kWordChars);
  if (!words) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) {
    // Both ends of the range are already checked, so the copy of count words starting at first
    // stays inside the registers.
    std::copy(words->begin(), words->end(),
              memory.system_registers.begin() + r.first);
  });
  return success(echo);
}

// "#3D00": three words; "#3D" and a kind: a number (five decimal digits)
// and the kind's words. The answer repeats the kind.
CommandResult data_3d(PlcModel& model, int station, std::string_view command) {
  // Only exactly four characters are accepted: "3D" and a kind of two hexadecimal digits.
  const auto kind = command.size() == 4 ? hexadecimal(command.substr(2, 2)) : std::nullopt;
  if (!kind) return failure(error_code::kFormat);
  const StationMemory memory = model.memory(station);
  // Kind 0 answers the data_3d00 words and no number.
  if (*kind == 0) {
    std::string data;
    for (const std::uint16_t word : memory.data_3d00) data += word_to_text(word);
    return success(command, std::move(data));
  }
  const auto it = memory.data_3d02.find(*kind);
  // A kind with no entry answers with a default entry.
  const NumberedWords entry = it == memory.data_3d02.end() ? NumberedWords{} : it->second;
  char number[8];
  // The number is clamped to 0..99999, so it is always exactly five digits.
  std::snprintf(number, sizeof number, "%05d", std::clamp(entry.number, 0, 99999));
  std::string data = number;
  const std::size_t lead = data.size();
  for (const std::uint16_t word : entry.words) data += word_to_text(word);
  // lead tells the answer how many characters come before the words, here the five of the number.
  return success(command, std::move(data), kWordChars, lead);
}

// --- Device registrations.

constexpr int kFirstListMost = 16;
constexpr int kSecondListMost = 3;
constexpr std::size_t kHeadChars = 8;  // "%01d%04d%03d"

// The lengths a device name may have by its first letter: short names
// in the lists of "#28" and the first list of "#EX002801", long names in
// "#EX002802". "L" is a contact (5) or a data register (6, or 8 long); "F"
// in the long form has a bank (8) or none (6).
std::vector<std::size_t> name_lengths(char letter, bool long_form) {
  // A letter not listed gets no lengths, so a name starting with it ends no list.
  switch (letter) {
    case 'X': case 'Y': case 'R': case 'P': case 'T': case 'C': case 'E':
      return {5};
    case 'L': return {5, long_form ? 8u : 6u};
    case 'F': return long_form ? std::vector<std::size_t>{6, 8} : std::vector<std::size_t>{6};
    case 'S': case 'K': case 'D': case 'I': case 'W':
      return {long_form ? 8u : 6u};
    default: return {};
  }
}

// Where a list of `count` names that starts at `at` may end.
std::set<std::size_t> name_list_ends(std::string_view text, std::size_t at, int count,
                                     bool long_form) {
  // Follows every way a list could split. Starting from {at}, each name moves each possible end by
  // each length its first letter allows, as long as it stays inside the text. For example, in
  // "X0001L00001" with count 2, the X gives {5}, then the short-form L gives 10 and 11, so the
  // ends are {10, 11}. A count of 0 returns {at}.
  std::set<std::size_t> ends{at};
  for (int i = 0; i < count; ++i) {
    std::set<std::size_t> next;
    for (const std::size_t p : ends) {
      // An end at the text's end cannot start another name, so it is dropped.
      if (p >= text.size()) continue;
      for (const std::size_t length : name_lengths(text[p], long_form)) {
        if (p + length <= text.size()) next.insert(p + length);
      }
    }
    ends = std::move(next);
  }
  return ends;
}

// A list "count names" that fills `text` exactly: "" when good, else the
// error code.
std::string_view check_list(std::string_view text, std::size_t count_digits, int most,
                            bool long_form) {
  // The count comes first, in count_digits decimal digits. More than `most` names is a parameter
  // error, and names that do not fill the text exactly are a format error.
  const auto count = decimal(text.substr(0, count_digits));
  if (!count) return error_code::kFormat;
  if (*count > most) return error_code::kParameter;
  if (!name_list_ends(text, count_digits, *count, long_form).contains(text.size())) {
    return error_code::kFormat;
  }
  return {};
}

// A head is exactly eight decimal digits.
bool head_good(std::string_view head) { return head.size() == kHeadChars && decimal(head); }

CommandResult registration_one_frame(PlcModel& model, int station, std::string_view command) {
  const std::string_view fields = command.substr(2);
  // Beyond the head there must be at least the first list's two count digits and the second list's
  // one.
  if (fields.size() < kHeadChars + 3 || !head_good(fields.substr(0, kHeadChars))) {
    return failure(error_code::kFormat);
  }
  const std::string_view lists = fields.substr(kHeadChars);
  const auto first_count = decimal(lists.substr(0, 2));
  if (!first_count) return failure(error_code::kFormat);
  if (*first_count > kFirstListMost) return failure(error_code::kParameter);
  // The second list's count follows wherever the first list may end.
  for (const std::size_t end : name_list_ends(lists, 2, *first_count, false)) {
    const std::string_view second = lists.substr(end);
    // An end that uses up all the text leaves no count for the second list, so the next end is
    // tried.
    if (second.empty()) continue;
    const std::string_view code = check_list(second, 1, kSecondListMost, false);
    // Too many names in the second list refuses at once. Any other fault only moves on to the next
    // possible end.
    if (code == error_code::kParameter) return failure(code);
    if (!code.empty()) continue;
    DeviceRegistration registration;
    registration.head = std::string(fields.substr(0, kHeadChars));
    registration.first_list = std::string(lists.substr(0, end));
    registration.second_list = std::string(second);
    model.edit_memory(station, [&](StationMemory& memory) {
      memory.registration = registration;
      // A one-frame registration replaces the stored one and drops any multi-frame registration
      // still pending.
      memory.pending_registration.reset();
    });
    return success(command.substr(0, 2));
  }
  // No split of the text gave a good second list.
  return failure(error_code::kFormat);
}

// "#EX002800" head, "#EX002801" first list, "#EX002802" second list (long
// names), in this order.
CommandResult registration_step(PlcModel& model, int station, std::string_view command) {
  if (!model.status(station).extended_commands) return failure(error_code::kUnsupported);
  // The caller passes only commands of at least eight characters, so the step is always two
  // characters.
  const std::string_view step = command.substr(6, 2);
  const std::string_view fields = command.substr(8);
  std::string_view code;
  model.edit_memory(station, [&](StationMemory& memory) {
    auto& pending = memory.pending_registration;
    if (step == "00") {
      if (!head_good(fields)) {
        code = error_code::kFormat;
        return;
      }
      // Step 00 starts a new pending registration, replacing any earlier unfinished one.
      pending = DeviceRegistration{std::string(fields), {}, {}, true};
    } else if (step == "01" || step == "02") {
      const bool first = step == "01";
      // Step 01 needs a pending head with no first list yet, and step 02 needs a first list
      // already given. So a repeated 01, or an 02 before 01, is a sequence error.
      if (!pending || (first ? !pending->first_list.empty() : pending->first_list.empty())) {
        code = error_code::kSequence;
        return;
      }
      // The first list has a two-digit count of up to 16 short names. The second has a one-digit
      // count of up to 3 long names.
      code = first ? check_list(fields, 2, kFirstListMost, false)
                   : check_list(fields, 1, kSecondListMost, true);
      // A bad list leaves the pending registration as it was, so the step can be sent again.
      if (!code.empty()) return;
      (first ? pending->first_list : pending->second_list) = std::string(fields);
      if (!first) {
        // The second list completes the registration: it replaces the stored one and the pending
        // one is cleared.
        memory.registration = pending;
        pending.reset();
      }
    } else {
      // Any step other than 00, 01 and 02 is unsupported.
      code = error_code::kUnsupported;
    }
  });
  if (!code.empty()) return failure(code);
  // The echo is the eight head characters "EX0028" and the step.
  return success(command.substr(0, 8));
}

}  // namespace

std::optional<CommandResult> execute_transfer_command(PlcModel& model, int station,
                                                      std::string_view command) {
  // Any "1" followed by '0' to '3' is a byte-block command.
  if (command.size() >= 2 && command[0] == '1' && command[1] >= '0' && command[1] <= '3') {
    return byte_block(model, station, command);
  }
  if (starts_with(command, "RP")) return program_read(model, station, command, false);
  if (starts_with(command, "EX00RP")) return program_read(model, station, command, true);
  if (starts_with(command, "RR0") || starts_with(command, "WR0")) {
    return system_registers(model, station, command);
  }
  if (starts_with(command, "3D")) return data_3d(model, station, command);
  if (starts_with(command, "28")) return registration_one_frame(model, station, command);
  // An "EX0028" shorter than eight characters matches nothing here and gets nullopt.
  if (starts_with(command, "EX0028") && command.size() >= 8) {
    return registration_step(model, station, command);
  }
  return std::nullopt;
}

}  // namespace plcsim
